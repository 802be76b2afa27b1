#pragma once
// The registration unit of the settlement documents: the windows, menu targets and document kinds
// of the kinds built on the settlement document frame (settlement/forms/SettlementDocWindow.h).
// The back-office program body calls it once at start; repeated calls are harmless.
void RegisterSettlement();
