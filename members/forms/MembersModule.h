#pragma once
// Registers the members' windows, menu targets and pickers with the window registry.
void RegisterMembers();
