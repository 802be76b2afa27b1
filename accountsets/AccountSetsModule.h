#pragma once
// Registers the account-set windows (backup, restore, enabling, year-end) with the window registry.
void RegisterAccountSets();
