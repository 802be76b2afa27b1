#pragma once
// The counter sale's printout: the print format of the short name "XSD_POS" (a receipt format
// printed on the receipt printer, or a report template), its copies and rows per page, the
// template variables of the counter, and the print count CS of the sale.
//
// CS counts the prints that reached the printer: a receipt whose port refused it, a template
// print that failed or a preview (which may be closed without printing) leave CS as it was, so
// that a cashier without the right to reprint can still print the sale once.
#include "platform/db/Dataset.h"
#include "platform/report/ReportEngine.h"

#include <QList>
#include <QString>
#include <memory>

class IniFile;
class QWidget;

inline const QString CounterPrintKind = QStringLiteral("XSD_POS");

// "CurrentXJ": the amount subtotal of the page that holds the line (0-based) when the pages hold
// rowsPerPage lines each (1 when below 1).
double PageSubtotal(const QList<double> &amounts, int rowsPerPage, int line);

// What a printout of the sale reads.
struct CounterPrintData {
    db::Dataset &header;
    db::Dataset &lines;
    db::Dataset &settlement;
    QString enteredCard; // the card read for the sale
};

class CounterReceipt {
public:
    CounterReceipt();
    ~CounterReceipt();

    // The format of "XSD_POS" (GetDocPrintFormat), at creation and after the format setup; the
    // copies (AllCopies, 1 when 0) and rows per page (AllRows, 7 when 0) of its GG_PZ row.
    void LoadPrintFormat();
    bool hasFormat() const { return !m_file.isEmpty(); }
    QString formatFile() const { return m_file; }
    int copies() const { return m_copies; }
    int rowsPerPage() const { return m_rows; }

    // The variables of the counter's templates: "AllRows", "CurrentXJ", "HYKH" (the card read,
    // else the member's first card), "JSFS#" + method code (that method's JSJE, else 0), then
    // those of every document (GetPrintVariable) with YJS and the title "销售出库单".
    report::ValueCallback variables(const CounterPrintData &sale) const;

    // Prints the open sale with the loaded format, as many copies as the format asks; nothing
    // without a format. A sale printed before (CS > 0) needs POS_RepeatPrint
    // ("该销售单已经打印过,您无权重复打印！"). Once a copy reached the printer CS grows by 1 and
    // the header is written at once. True when something was printed.
    bool PrintSale(QWidget *parent, const CounterPrintData &sale);

private:
    bool printCopies(QWidget *parent, const CounterPrintData &sale);
    bool printTemplate(QWidget *parent, const CounterPrintData &sale);

    QString m_file;
    bool m_preview = false;
    int m_copies = 1;
    int m_rows = 7;
    std::unique_ptr<IniFile> m_receiptFormat; // a receipt format, opened as a settings file
    report::ReportEngine m_report;
};
