/*
 * Prints a sale in the format set up for its document kind. LoadPrintFormat chooses one of two
 * paths, a receipt format read as a settings file or a template loaded into the report engine, and
 * PrintCopies follows whichever was loaded. A template fetches its values through a callback that
 * answers the names special to a sale and leaves the others to the general document variables.
 * Print adds the count, and only after PrintCopies reported success. A format has to be loaded
 * first, since without a file name nothing is printed.
 */
#include "sales/SalePrintout.h"

#include "core/DataModule.h"
#include "core/PrintFormats.h"
#include "core/PrintVariables.h"
#include "core/Receipts.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "sales/SalesDelivery.h"

namespace {

const QString MethodPrefix = QStringLiteral("JSFS#");

// Rows are addressed by index instead of stepping the current record, because CurrentXJ takes its
// page from recNo of this same dataset.
QList<double> lineAmounts(db::Dataset &lines, const QString &field)
{
    QList<double> amounts;
    const int amount = lines.fieldIndex(field);
    for (int row = 0; row < lines.recordCount(); ++row)
        amounts << lines.numberAt(row, amount);
    return amounts;
}

// A card read for the sale wins without a query. Otherwise the order by CARD makes the choice
// repeatable for a customer with several cards.
QString memberCard(db::Dataset &header, const QString &enteredCard)
{
    if (!enteredCard.isEmpty())
        return enteredCard;
    return FormDM->MainConnection
        .scalar(QStringLiteral("select CARD from HY_CARD where KHBM=:code order by CARD"),
                {{QStringLiteral("code"), header[QStringLiteral("DWBM")].asString()}})
        .toString();
}

// Gives the amount of the first row with the code; further rows with the same code are not added
// to it.
double methodAmount(db::Dataset &settlement, const QString &code)
{
    const int method = settlement.fieldIndex(QStringLiteral("BM"));
    const int amount = settlement.fieldIndex(QStringLiteral("JSJE"));
    for (int row = 0; row < settlement.recordCount(); ++row)
        if (settlement.valueAt(row, method).toString() == code)
            return settlement.numberAt(row, amount);
    return 0;
}

} // namespace

double PageSubtotal(const QList<double> &amounts, int rowsPerPage, int line)
{
    // A row count of 0 would otherwise divide by zero in the next statement.
    const int rows = std::max(rowsPerPage, 1);
    const int first = line / rows * rows;
    double sum = 0;
    for (int row = first; row < std::min<int>(first + rows, amounts.size()); ++row)
        sum += amounts[row];
    return sum;
}

SalePrintKind DeliveryPrintKind()
{
    return {DeliveryKind, QStringLiteral("HJ"), DeliveryHeaderTable};
}

SalePrintout::SalePrintout(SalePrintKind kind) : m_kind(std::move(kind)) {}
SalePrintout::~SalePrintout() = default;

void SalePrintout::LoadPrintFormat()
{
    // Dropped before the new lookup, because PrintCopies takes the receipt path whenever this
    // pointer is set, even if the new format is a template.
    m_receiptFormat.reset();
    m_file = GetDocPrintFormat(m_kind.shortName, m_preview);
    // The counts come from the shared SQL_1 right after the lookup, before another query can reuse
    // that dataset.
    db::Dataset &row = FormDM->SQL_1;
    const bool counts = !m_file.isEmpty() && row.isActive() && !row.isEmpty();
    const int copies = counts ? row[QStringLiteral("AllCopies")].asInteger() : 0;
    const int rows = counts ? row[QStringLiteral("AllRows")].asInteger() : 0;
    // Negative counts fall back as zero does: AllCopies 0 gives 1 copy, AllRows -3 gives 7 rows.
    m_copies = copies > 0 ? copies : 1;
    m_rows = rows > 0 ? rows : 7;
    if (m_file.isEmpty())
        return;
    if (!IsReportTemplate(m_file)) {
        m_receiptFormat = std::make_unique<IniFile>(m_file);
        return;
    }
    if (const Outcome loaded = m_report.loadFromFile(m_file); !loaded) {
        ui::ShowError(nullptr, QStringLiteral("打印格式装入失败！"), loaded.message());
        // With the name cleared hasFormat() turns false, so a template that failed to load is not
        // printed.
        m_file.clear();
    }
}

report::ValueCallback SalePrintout::variables(const SalePrintData &sale) const
{
    const int rows = m_rows;
    const QString amountField = m_kind.amountField;
    // The captured copy of sale still refers to the caller's datasets, so the callback must not
    // outlive them.
    const auto own = [rows, amountField, sale](const QString &name) -> QString {
        if (name == QLatin1String("AllRows"))
            return QString::number(rows);
        // recNo counts from 1 and PageSubtotal from 0; the floor keeps a recNo of 0 on the first
        // page.
        if (name == QLatin1String("CurrentXJ"))
            return QString::number(PageSubtotal(lineAmounts(sale.lines, amountField), rows, std::max(sale.lines.recNo() - 1, 0)),
                                   'f', 2);
        if (name == QLatin1String("HYKH"))
            return memberCard(sale.header, sale.enteredCard);
        // The two characters after the prefix are the method code: "JSFS#01" asks for method 01.
        if (name.startsWith(MethodPrefix))
            return QString::number(methodAmount(sale.settlement, name.mid(MethodPrefix.size(), 2)), 'f', 2);
        return report::NoValue;
    };
    // YJS is passed with the value it has now, while the names answered above are worked out at
    // each request.
    return PrintVariableCallback(&sale.header, &sale.lines, sale.header[QStringLiteral("YJS")].asFloat(), m_kind.title, own);
}

bool SalePrintout::PrintCopies(QWidget *parent, const SalePrintData &sale)
{
    if (!hasFormat() || !sale.header.isActive() || sale.header.isEmpty())
        return false;
    if (m_receiptFormat) {
        bool reached = false;
        for (int copy = 0; copy < m_copies; ++copy)
            reached = PrintReceipt(sale.header, sale.lines, *m_receiptFormat) || reached;
        return reached;
    }
    return printTemplate(parent, sale);
}

bool SalePrintout::printTemplate(QWidget *parent, const SalePrintData &sale)
{
    m_report.clearDatasets();
    m_report.setDataset(QStringLiteral("SQL_ZB"), &sale.header);
    m_report.setDataset(QStringLiteral("SQL_MX"), &sale.lines);
    m_report.setValueCallback(variables(sale));
    // A preview prints nothing here and keeps a default outcome, which is why the return value
    // tests m_preview as well.
    const Outcome printed = m_preview ? Outcome() : m_report.print(m_copies, parent);
    if (m_preview)
        m_report.preview(parent);
    else if (!printed && !printed.message().isEmpty())
        ui::ShowError(parent, QStringLiteral("打印失败！"), printed.message());
    // The report is a member and outlives this call, while the callback and the datasets belong to
    // the caller's sale, so both are detached.
    m_report.setValueCallback({});
    m_report.clearDatasets();
    return !m_preview && printed.ok();
}

// Outside any transaction; a new sale's header may hold no count of its own (the column's default).
void SalePrintout::CountPrint(db::Dataset &header) const
{
    const QString id = header[QStringLiteral("ID")].asString();
    db::Connection &connection = *header.connection();
    const db::Params key{{QStringLiteral("id"), id}};
    // the table is the kind's own constant, never input
    if (!connection.exec(QStringLiteral("update %1 set CS=coalesce(CS,0)+1 where ID=:id").arg(m_kind.headerTable), key)) {
        // A count that fails is only logged: the paper is already out, and Print still returns
        // true.
        qWarning("the print count of %s was not written: %s", qPrintable(id), qPrintable(connection.lastError()));
        return;
    }
    // The stored count is read back instead of adding one to the shown value, since another
    // workstation may have raised it meanwhile.
    header.setCalculatedValue(header.recNo() - 1, header.fieldIndex(QStringLiteral("CS")),
                              connection.scalar(QStringLiteral("select CS from %1 where ID=:id").arg(m_kind.headerTable), key));
}

bool SalePrintout::Print(QWidget *parent, const SalePrintData &sale)
{
    if (!PrintCopies(parent, sale))
        return false;
    // A kind without a header table, such as the sales order, has no count to update.
    if (!m_kind.headerTable.isEmpty())
        CountPrint(sale.header);
    return true;
}
