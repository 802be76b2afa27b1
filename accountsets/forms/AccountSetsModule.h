#pragma once
// Registers the account-set windows (backup, restore, enabling, year-end, clearing, import and export, options) with the window registry.
void RegisterAccountSets();
