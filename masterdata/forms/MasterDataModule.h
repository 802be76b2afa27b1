#pragma once
// The registration unit of the master data: the pickers every window reaches through the
// selection routines of core/Pickers.h. The program bodies call it once at start beside
// RegisterCore(); repeated calls are harmless.
void registerMasterData();
