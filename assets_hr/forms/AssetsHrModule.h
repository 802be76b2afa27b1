#pragma once
// Registers the payroll and attendance windows and menu targets with the window registry.
void RegisterAssetsHr();
