#include "settlement/SettlementModule.h"

void RegisterSettlement()
{
    // Each kind's window registers here (RegisterChildWindowClass, RegisterMenuChild,
    // RegisterDocumentKind) as it is added to the frame.
}
