#pragma once
// Registers the counter's windows (the counter sale and return, held sales, the shift handover) with the
// window registry and as counter windows.
void RegisterCheckout();
