#pragma once
// Registers the account-set windows (backup, restore, enabling, year-end, clearing, import and export, options, upgrade) with the window registry.
void RegisterAccountSets();
// The upgrade window behind the account-set administration's "升级数据库" (the counter program
// registers it alone).
void RegisterUpgradeWindow();
