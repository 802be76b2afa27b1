#pragma once
// The printout of a sale (the delivery "XSD", the counter sale "XSD_POS", and the returns after
// them): the kind's print format (a receipt format printed on the receipt printer, or a report
// template), its copies and rows per page, the template variables of a sale, and the print count
// CS of the header.
//
// CS counts the prints that reached the printer: a receipt whose port refused it, a template
// print that failed or a preview (which may be closed without printing) leave CS as it was, so
// that an operator without the right to reprint can still print the sale once. The count grows
// on the stored row (CS+1 in one statement), so two workstations printing one sale count twice.
#include "platform/db/Dataset.h"
#include "platform/report/ReportEngine.h"

#include <QList>
#include <QString>
#include <memory>

class IniFile;
class QWidget;

// "CurrentXJ": the amount subtotal of the page that holds the line (0-based) when the pages hold
// rowsPerPage lines each (1 when below 1).
double PageSubtotal(const QList<double> &amounts, int rowsPerPage, int line);

// What a printout of the sale reads.
struct SalePrintData {
    db::Dataset &header;
    db::Dataset &lines;
    db::Dataset &settlement;
    QString enteredCard; // the card read for the sale
};

// The print-format short name of the kind, the line amount its page subtotal sums ("HJ" on the
// delivery, "JE" at the counter), the header table that keeps CS (none: prints are not counted)
// and the title the templates print.
struct SalePrintKind {
    QString shortName;
    QString amountField;
    QString headerTable;
    QString title = QStringLiteral("销售出库单");
};
// The sales delivery's: "XSD", HJ, XSD_ZB.
SalePrintKind DeliveryPrintKind();

class SalePrintout {
public:
    explicit SalePrintout(SalePrintKind kind);
    ~SalePrintout();

    // The kind's format (GetDocPrintFormat), at creation and after the format setup; the copies
    // (AllCopies, 1 when 0) and rows per page (AllRows, 7 when 0) of its GG_PZ row.
    void LoadPrintFormat();
    bool hasFormat() const { return !m_file.isEmpty(); }
    QString formatFile() const { return m_file; }
    int copies() const { return m_copies; }
    int rowsPerPage() const { return m_rows; }

    // The variables of a sale's templates: "AllRows", "CurrentXJ" (the page subtotal of the line
    // the report stands on), "HYKH" (the card read, else the customer's first card), "JSFS#" +
    // method code (that method's JSJE, else 0), then those of every document (GetPrintVariable)
    // with YJS and the title "销售出库单".
    report::ValueCallback variables(const SalePrintData &sale) const;

    // The copies through the loaded format: a receipt format printed copies times, a template
    // printed in one job of copies, or previewed. True when a copy reached the printer (never
    // for a preview); a failed template print is shown.
    bool PrintCopies(QWidget *parent, const SalePrintData &sale);
    // CS grows by one on the stored row, and the header shows it as stored.
    void CountPrint(db::Dataset &header) const;
    // PrintCopies, then CountPrint once a copy reached the printer. True when it did.
    bool Print(QWidget *parent, const SalePrintData &sale);

private:
    bool printTemplate(QWidget *parent, const SalePrintData &sale);

    SalePrintKind m_kind;
    QString m_file;
    bool m_preview = false;
    int m_copies = 1;
    int m_rows = 7;
    std::unique_ptr<IniFile> m_receiptFormat; // a receipt format, opened as a settings file
    report::ReportEngine m_report;
};
