#pragma once
// Registers the payroll windows and menu targets with the window registry.
void RegisterAssetsHr();
