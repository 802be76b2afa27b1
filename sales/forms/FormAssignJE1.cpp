/*
 * Lets the operator divide the amount to settle over the settlement methods, one line per method.
 * A typed amount is written to its line and a recompute is scheduled, which brings the header's
 * XJS and WJS up to date and shows them in the footer. SettlementLinesDialog drives the overrides
 * here.
 */
#include "sales/forms/FormAssignJE1.h"

#include "core/Rounding.h"
#include "core/TextFormat.h"
#include "platform/grid/DataGrid.h"

TFormAssignJE1::TFormAssignJE1(QWidget *owner, db::Dataset &header, db::Dataset &lines, db::Dataset &methods,
                               const QString &docKind)
    : SettlementLinesDialog(owner, header, lines, methods), m_docKind(docKind)
{
    setObjectName(QStringLiteral("FormAssignJE1"));
    addLineColumn(QStringLiteral("XH"), QStringLiteral("序号"), 40, false);
    addLineColumn(QStringLiteral("MC"), QStringLiteral("结算方式"), 140, false);
    addLineColumn(QStringLiteral("JSJE"), QStringLiteral("结算金额"), 120, true);
    addLineColumn(QStringLiteral("PH"), QStringLiteral("票据号码"), 160, true);
    DBGridEh1->setFooterLines(2);
    DBGridEh1->setFooterVisible(true);
    // The two captions stand beside the two figures showFooters writes: XJS above, WJS below.
    setFooterTexts({{QStringLiteral("MC"), QStringLiteral("合计\n余款")}});
}

void TFormAssignJE1::createLines()
{
    // The flag is true for "XTD" and for "XTD_POS", as both contain the text.
    AppendMethodLines(m_methods, m_lines, m_id, m_docKind.contains(QLatin1String("XTD")));
}

void TFormAssignJE1::computeTotals()
{
    RecomputeSplit(m_header, m_lines);
    showFooters();
}

void TFormAssignJE1::showFooters()
{
    setFooterTexts({{QStringLiteral("JSJE"), FormatNumber(2, false, m_header[QStringLiteral("XJS")].asFloat()) + QLatin1Char('\n') +
                                                 FormatNumber(2, false, m_header[QStringLiteral("WJS")].asFloat())}});
}

void TFormAssignJE1::showApproved()
{
    showFooters();
}

void TFormAssignJE1::showEditable()
{
    hookText(QStringLiteral("JSJE"), [this](db::Field &field, const QString &text) {
        SetDecimalFieldText(field, text);
        scheduleRecompute();
    });
}

QString TFormAssignJE1::okRefusal() const
{
    // With 100 to settle and 120 entered, WJS is -20 and the counter return is refused; the other
    // document kinds pass.
    if (counter() && m_header[QStringLiteral("WJS")].asFloat() < 0)
        return QStringLiteral("[结算金额]合计不能大于[应付]！");
    return {};
}

std::optional<Confirmed> RunSettlementSplit(QWidget *owner, const SettlementSplitQuery &query)
{
    TFormAssignJE1 dialog(owner, *query.header, *query.settlement, *query.methods, query.docKind);
    dialog.setShowOnly(query.readOnly);
    return RunModal(dialog);
}
