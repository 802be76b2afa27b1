#pragma once
// Registers the point-of-sale program's own windows with the window registry.
void RegisterPosApp();
