#pragma once
// Registers the counter's windows (the counter sale and return, held sales, the shift handover and
// its lists, the handover's detail as the opener of JBD_ZB) with the window registry and as
// counter windows.
void RegisterCheckout();
