#pragma once
// The counter sale's printout: the sale printout (sales/SalePrintout.h) of the short name
// "XSD_POS", whose page subtotal sums the line amounts JE, with the counter's own rule: a sale
// printed before needs the right to reprint.
#include "sales/SalePrintout.h"

inline const QString CounterPrintKind = QStringLiteral("XSD_POS");

using CounterPrintData = SalePrintData;

class CounterReceipt : public SalePrintout {
public:
    CounterReceipt();

    // Prints the open sale with the loaded format, as many copies as the format asks; nothing
    // without a format. A sale printed before (CS > 0) needs POS_RepeatPrint
    // ("该销售单已经打印过,您无权重复打印！"). Once a copy reached the printer CS grows by 1 and
    // the header is written at once. True when something was printed.
    bool PrintSale(QWidget *parent, const CounterPrintData &sale);
};
