#include "posapp/PosAppModule.h"

// The front desk opens its own windows directly; the windows it reaches in other subsystems are
// registered by those subsystems (posapp/CounterWindows.h).
void RegisterPosApp()
{
}
