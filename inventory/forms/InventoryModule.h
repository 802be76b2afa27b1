#pragma once
// The registration unit of inventory: its stock-document windows, menu targets and document kinds.
// The back-office program body calls it once at start; repeated calls are harmless.
void RegisterInventory();
