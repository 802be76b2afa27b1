#pragma once
// Registers the account-set windows (backup, restore, enabling, year-end, clearing) with the window registry.
void RegisterAccountSets();
