#pragma once
// Registers the books' windows, menu targets and document kinds with the window registry.
void RegisterAccounting();
