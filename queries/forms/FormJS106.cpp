/*
 * Shows one partner's statement on the report frame and opens the documents behind its rows. A
 * partner reaches the box by typing, by the picker button or through ShowForPartner, and the label
 * beside it holds the name. That label also marks a resolved code: typing clears it, and leaving
 * the box looks the text up only while it is blank. A run checks the period's start first, then
 * fills ClientDataSet1 and keeps the net balance for the print template.
 */
#include "queries/forms/FormJS106.h"

#include "masterdata/PartnerRules.h"

#include "core/DataModule.h"
#include "core/DocumentOpener.h"
#include "core/Periods.h"
#include "core/Pickers.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "queries/PartnerStatement.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Must equal the class name given in RegisterQueries, because ShowForPartner finds and opens the
// window by this string.
const QString WindowClass = QStringLiteral("TFormJS106");
const QString OpeningKind = QStringLiteral("期初往来单");
const QString ThisMonth = QStringLiteral("本月");

ReportDesign statementDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormJS106");
    design.caption = QStringLiteral("应收应付账款分析表");
    design.printCode = QStringLiteral("JS106");
    design.departments = false;
    design.rangeWithTimes = false;
    design.landscape = true;
    design.paperSize = 8; // A3
    return design;
}

// The opening row, the closing rows and the opening documents open nothing.
bool opensDocument(db::Dataset &rows)
{
    // SORT tells the row's place: 0 is the opening row and 88 and up are closing rows, so a row
    // with SORT 87 can open its document and one with 88 cannot. A row without an ID has nothing
    // to open either.
    const int sort = rows["SORT"].asInteger();
    return sort != 0 && sort < 88 && rows["LX"].asString() != OpeningKind && !rows["ID"].asString().isEmpty();
}

} // namespace

TFormJS106::TFormJS106(QWidget *owner) : ReportFrame(owner, statementDesign())
{
    Edit_WLDW = new QLineEdit(Panel1);
    Edit_WLDW->setObjectName(QStringLiteral("Edit_WLDW"));
    stWLDW = new QLabel(Panel1);
    stWLDW->setObjectName(QStringLiteral("stWLDW"));
    btWLDW = ui::ToolButton("btWLDW", QStringLiteral("..."), Panel1);
    filterGrid()->addWidget(new QLabel(QStringLiteral("往来单位："), Panel1), 1, 0);
    filterGrid()->addWidget(Edit_WLDW, 1, 1);
    filterGrid()->addWidget(btWLDW, 1, 2);
    filterGrid()->addWidget(stWLDW, 1, 3, 1, 2);
    // Any typed change drops the old name, so a code never stands beside another partner's name
    // and Edit_WLDWExit knows it has to look the text up again.
    connect(Edit_WLDW, &QLineEdit::textChanged, stWLDW, &QLabel::clear);
    connect(Edit_WLDW, &QLineEdit::editingFinished, this, &TFormJS106::Edit_WLDWExit);
    connect(btWLDW, &QToolButton::clicked, this, &TFormJS106::btWLDWClick);

    DeclareStatementFields(ClientDataSet1);
    finishSetup();
    DBGridEh1->setToolTip(QStringLiteral("双击－打开单据"));
    DBGridEh1->setRowForeground([this](int row) {
        return StatementRowOpen(ClientDataSet1, row) ? QColor(Qt::red) : QColor();
    });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TFormJS106::DBGridEh1DblClick);
}

TFormJS106 *TFormJS106::ShowForPartner(const QString &code, const QString &name)
{
    // Asked before ShowChildWindow, since afterwards an instance exists in either case. Only a new
    // window gets 本月; one already open keeps the period chosen in it.
    const bool created = !ChildWindowInstance(WindowClass);
    auto *window = qobject_cast<TFormJS106 *>(ShowChildWindow(WindowClass));
    if (!window)
        return nullptr;
    if (created)
        ApplyPeriod(ThisMonth, window->DateTimePicker1, window->DateTimePicker2);
    ProcessPendingMessages();
    window->setPartner(code, name);
    window->tbHZClick();
    return window;
}

// Sets code and name as a pair. The box's signals are blocked so that textChanged does not clear
// the label, and the name goes in after the code. Two empty strings empty both.
void TFormJS106::setPartner(const QString &code, const QString &name)
{
    const QSignalBlocker quiet(Edit_WLDW);
    Edit_WLDW->setText(code);
    stWLDW->setText(name);
}

// Runs when editing ends, by Enter or by leaving the box. An empty box or a name already in the
// label means there is nothing to look up, so going through the box again costs no query.
void TFormJS106::Edit_WLDWExit()
{
    const QString text = Edit_WLDW->text().trimmed();
    if (text.isEmpty() || !stWLDW->text().isEmpty())
        return;
    db::Dataset partners(&FormDM->MainConnection);
    if (!OpenTypedPartners(partners, text, PartnerTextMatch::CodeOrInitials, false)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), partners.lastError());
        return;
    }
    if (partners.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("无符合条件的往来单位！"), ui::DefaultCaption, ui::IconWarning);
        // Emptying the box as well makes the next exit return at once instead of reporting the
        // same text again.
        setPartner({}, {});
        return;
    }
    if (PickPartnerFromList(partners, this)) {
        setPartner({}, {});
        return;
    }
    setPartner(partners["BM"].asString(), partners["MC"].asString());
}

void TFormJS106::btWLDWClick()
{
    QString code, name;
    if (ChoosePartner(code, name, QStringLiteral("GHS"), this))
        setPartner(code, name);
}

// Only the outcome of finding the statement's start matters here; the date itself is not kept, and
// fillReport passes the period on again.
Outcome TFormJS106::runAccepted(const ReportRun &run)
{
    const Result<QDate> start = StatementStart(FormDM->MainConnection, run.period);
    if (!start)
        StartReportFill(ClientDataSet1);
    return start.outcome();
}

Outcome TFormJS106::fillReport(const ReportRun &run)
{
    // Reset first, so that a fill that ends before setting the balance leaves 0 for the template
    // and not the previous partner's figure.
    m_netBalance = 0;
    return FillPartnerStatement(FormDM->MainConnection, ClientDataSet1, Edit_WLDW->text().trimmed(), run.period,
                                &m_netBalance);
}

QString TFormJS106::memberVariable(const QString &name) const
{
    // Fixed notation with two decimals: 1234.5 is printed as 1234.50, and large sums get no
    // exponent.
    if (name == QStringLiteral("往来余额"))
        return QString::number(m_netBalance, 'f', 2);
    if (name == QStringLiteral("往来单位"))
        return stWLDW->text();
    return ReportFrame::memberVariable(name);
}

void TFormJS106::DBGridEh1DblClick()
{
    if (!ClientDataSet1.isEmpty() && opensDocument(ClientDataSet1))
        OpenDocument(ClientDataSet1["LX"].asString(), ClientDataSet1["ID"].asString());
}
