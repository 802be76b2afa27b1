#pragma once
// The registration unit of sales: the sales delivery window, its menu item XS_XSD and the
// document kind XSD_ZB. The back-office program body calls it once at start; repeated calls are
// harmless.
void RegisterSales();
