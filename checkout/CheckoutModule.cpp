#include "checkout/CheckoutModule.h"

void RegisterCheckout()
{
}
