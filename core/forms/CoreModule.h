#pragma once
// The registration unit of the application core: its windows, menu targets and the hooks its
// rules call into windows through. The program bodies call it once at start; repeated calls are
// harmless.
void RegisterCore();
