/*
 * Defines the purchasing module's registration function, whose body is empty.
 */
#include "purchasing/PurchasingModule.h"

void RegisterPurchasing()
{
}
