/*
 * Holds one empty function; calling it changes no state.
 */
#include "accounting/AccountingModule.h"

void RegisterAccounting()
{
}
