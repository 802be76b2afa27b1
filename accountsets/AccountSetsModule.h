#pragma once
// Registers the account-set windows (backup, restore, enabling, year-end, clearing, import and export) with the window registry.
void RegisterAccountSets();
