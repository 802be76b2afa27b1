/*
 * Generates vouchers from the ticked kinds of source documents for a compile date, or reverses
 * those of the last compile date. The constructor builds the controls, reads the accounting period
 * and fills m_kinds, whose ticks both actions read through tickedKinds. Each action checks its
 * date against the period, locks the buttons and handles the kinds one at a time, so a failing
 * kind is reported and the next still runs. Both then read the last compile date again, which is
 * the date a reversal works on.
 */
#include "accounting/forms/FormZW_MakeJzpz.h"

#include "core/DataModule.h"
#include "core/Rights.h"
#include "core/WindowControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The minimum is the zero date so that a box can hold it. QDateEdit shows its special text only at
// the minimum, and the box of the last run relies on that to look empty.
QDateEdit *DateBox(const char *name, QWidget *parent)
{
    auto *box = new QDateEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    box->setMinimumDate(ZeroDate);
    return box;
}

} // namespace

// buildControls comes first because the later steps write to its widgets. The account codes are
// looked up once here and shared by every run of the dialog.
TFormZW_MakeJzpz::TFormZW_MakeJzpz(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZW_MakeJzpz"));
    setWindowTitle(QStringLiteral("编制记帐凭证"));
    buildControls();
    InstallEnterToTab(this);
    m_codes = LookUpVoucherAccountCodes();
    lbTS->clear();
    // Starts from the server's date rather than the workstation's clock and fits it into the
    // current period. When there is no period the date is taken as it is.
    QDate compileDate = ServerToday;
    m_period = CurrentAccountingPeriod();
    if (m_period)
        compileDate = m_period->clamp(compileDate);
    DateTimePicker_rq1->setDate(compileDate);
    ShowLastCompileDate();
    openKindList();
}

void TFormZW_MakeJzpz::buildControls()
{
    DateTimePicker_rq1 = DateBox("DateTimePicker_rq1", this);
    DateTimePicker_rq2 = DateBox("DateTimePicker_rq2", this);
    // Only displays the last run, yet btFJGClick takes its date from here, so the box must always
    // be refreshed after a run.
    DateTimePicker_rq2->setEnabled(false);
    DateTimePicker_rq2->setSpecialValueText(QStringLiteral(" ")); // no run yet: the zero date reads empty
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    lbTS = new QLabel(this);
    lbTS->setObjectName(QStringLiteral("lbTS"));
    QPushButton *all = ui::PushButton("BitBtn1", QStringLiteral("全选"), this);
    QPushButton *none = ui::PushButton("BitBtn2", QStringLiteral("全撤"), this);
    QPushButton *run = ui::PushButton("btJG", QStringLiteral("编制[&B]"), this);
    QPushButton *reverse = ui::PushButton("btFJG", QStringLiteral("反编制[&F]"), this);
    QPushButton *exit = ui::PushButton("btExit", QStringLiteral("退出[&E]"), this);
    // Collected so that setBusy can lock them together, the exit button included.
    m_buttons = {all, none, run, reverse, exit};
    connect(all, &QPushButton::clicked, this, [this] { setAllTicks(true); });
    connect(none, &QPushButton::clicked, this, [this] { setAllTicks(false); });
    connect(run, &QPushButton::clicked, this, &TFormZW_MakeJzpz::btJGClick);
    connect(reverse, &QPushButton::clicked, this, &TFormZW_MakeJzpz::btFJGClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto *dates = new QGridLayout;
    dates->addWidget(new QLabel(QStringLiteral("编制日期："), this), 0, 0);
    dates->addWidget(DateTimePicker_rq1, 0, 1);
    dates->addWidget(new QLabel(QStringLiteral("上次编制日期："), this), 1, 0);
    dates->addWidget(DateTimePicker_rq2, 1, 1);
    auto *ticks = new QHBoxLayout;
    ticks->addWidget(all);
    ticks->addWidget(none);
    ticks->addStretch();
    auto *actions = new QHBoxLayout;
    actions->addWidget(lbTS, 1);
    actions->addWidget(run);
    actions->addWidget(reverse);
    actions->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(ticks);
    layout->addLayout(actions);
    resize(420, 520);
}

// Fills an in-memory dataset with the document kinds and binds it to the grid. The fields must be
// declared before createDataset. If the kinds cannot be read, the error is shown and the list
// stays empty, so both actions then find nothing to do.
void TFormZW_MakeJzpz::openKindList()
{
    m_kinds.addField(QStringLiteral("ShortName"), db::FieldType::String, 10);
    m_kinds.addField(QStringLiteral("FullName"), db::FieldType::String, 50);
    m_kinds.addField(QStringLiteral("IsMake"), db::FieldType::String, 1);
    m_kinds.createDataset();
    const Result<QList<VoucherKindRow>> kinds = LoadVoucherKinds(FormDM->MainConnection);
    if (!kinds)
        ui::ShowError(this, QStringLiteral("读取单据类型失败！"), kinds.message());
    for (const VoucherKindRow &kind : kinds ? kinds.value() : QList<VoucherKindRow>{}) {
        m_kinds.append();
        m_kinds[QStringLiteral("ShortName")].setValue(kind.code);
        m_kinds[QStringLiteral("FullName")].setValue(kind.name);
        m_kinds[QStringLiteral("IsMake")].setValue(kind.ticked ? QStringLiteral("T") : QStringLiteral("F"));
        m_kinds.post();
    }
    // Appending leaves the cursor on the last row; the list should open at its top.
    m_kinds.first();
    grid::GridColumn name;
    name.fieldName = QStringLiteral("FullName");
    name.title = QStringLiteral("单据名称");
    name.width = 240;
    // Leaves the tick as the only column the user can change.
    name.readOnly = true;
    grid::GridColumn tick;
    tick.fieldName = QStringLiteral("IsMake");
    tick.title = QStringLiteral("选择");
    tick.width = 60;
    tick.kind = grid::CellKind::CheckBox;
    tick.titleColor = grid::DataGrid::editableTitleColor();
    DBGridEh1->addColumn(name);
    DBGridEh1->addColumn(tick);
    DBGridEh1->setDataset(&m_kinds);
}

// Writes by row index instead of moving the cursor, so the user's current row stays selected.
void TFormZW_MakeJzpz::setAllTicks(bool ticked)
{
    const int field = m_kinds.fieldIndex(QStringLiteral("IsMake"));
    for (int row = m_kinds.recordCount() - 1; row >= 0; --row)
        m_kinds.setValueAt(row, field, ticked ? QStringLiteral("T") : QStringLiteral("F"));
}

// Returns the ticked rows as a list of its own, in grid order. The runs loop over that copy, so
// nothing that happens to m_kinds during a run can change which kinds are handled.
QList<VoucherKindRow> TFormZW_MakeJzpz::tickedKinds()
{
    // A tick just clicked may still sit in an unposted edit; posting it first makes the row reads
    // below see it.
    if (m_kinds.state() != db::DatasetState::Browse)
        m_kinds.post();
    QList<VoucherKindRow> kinds;
    const int code = m_kinds.fieldIndex(QStringLiteral("ShortName"));
    const int name = m_kinds.fieldIndex(QStringLiteral("FullName"));
    const int tick = m_kinds.fieldIndex(QStringLiteral("IsMake"));
    for (int row = 0; row < m_kinds.recordCount(); ++row)
        if (m_kinds.valueAt(row, tick).toString() == QLatin1String("T"))
            kinds.append({m_kinds.valueAt(row, code).toString(), m_kinds.valueAt(row, name).toString(), true});
    return kinds;
}

void TFormZW_MakeJzpz::ShowLastCompileDate()
{
    const Result<QDate> last = LastCompileDate(FormDM->MainConnection);
    if (!last)
        ui::ShowError(this, QStringLiteral("读取上次编制日期失败！"), last.message());
    // A failed read is shown and treated like no run at all: the zero date, which the box displays
    // as blank.
    DateTimePicker_rq2->setDate(last ? last.value() : ZeroDate);
}

// Without a current period every date passes. Otherwise a date outside it is refused with a
// message that names the date in question.
bool TFormZW_MakeJzpz::insidePeriod(const QDate &date, const QString &dateName)
{
    if (!m_period || m_period->contains(date))
        return true;
    ui::ShowMsg(this, m_period->message(dateName), ui::DefaultCaption, ui::IconWarning);
    return false;
}

// The runs call processEvents between kinds, so clicks are delivered while they are still working.
// Locked buttons keep such a click from starting a second run inside the first.
void TFormZW_MakeJzpz::setBusy(bool busy)
{
    for (QPushButton *button : m_buttons)
        button->setEnabled(!busy);
}

// Creates the vouchers kind by kind and sums up the result in lbTS. If the first kind makes 2
// vouchers, the second fails and the third makes none, the line lists the first with 2 张 and the
// third with 0 张; the failed one appears only in its error message.
void TFormZW_MakeJzpz::btJGClick()
{
    const QDate compileDate = DateTimePicker_rq1->date();
    if (!insidePeriod(compileDate, QStringLiteral("编制日期")))
        return;
    setBusy(true);
    QStringList made; // "采购入库单 2 张" per kind run
    {
        // The inner block ends the wait cursor before the closing text is set and the buttons are
        // released.
        ui::WaitCursor wait;
        // One VoucherRun serves all kinds of this click, with the same date and account codes.
        VoucherRun run(FormDM->MainConnection, compileDate, m_codes);
        for (const VoucherKindRow &kind : tickedKinds()) {
            lbTS->setText(QStringLiteral("正在编制") + kind.name + QStringLiteral("..."));
            // Two things can go wrong separately: the kind fails as a whole, or it succeeds but
            // refuses some documents. Refused ones are listed to the user while the kind still
            // counts as done.
            const KindRunResult result = run.runKind(kind);
            if (result.outcome)
                made << kind.name + QStringLiteral(" %1 张").arg(result.vouchers);
            if (!result.outcome)
                ui::ShowError(this, QStringLiteral("根据[") + kind.name + QStringLiteral("]编制记帐凭证失败！"),
                              result.outcome.message(), ui::IconWarning);
            else if (!result.refused.isEmpty())
                ui::ShowMsg(this, QStringLiteral("根据[") + kind.name + QStringLiteral("]编制记帐凭证时，以下单据没有生成凭证：\n\n")
                                      + result.refused.join(u'\n'),
                            ui::DefaultCaption, ui::IconWarning);
            // Lets the window repaint, since the loop would otherwise hold back the progress text
            // until the end.
            QCoreApplication::processEvents();
        }
        ShowLastCompileDate();
    }
    // Nothing is listed when no kind was ticked or every kind failed, so only the bare closing
    // word appears.
    lbTS->setText(made.isEmpty() ? QStringLiteral("完成！！")
                                 : QStringLiteral("完成！！生成记帐凭证：") + made.join(QStringLiteral("，")));
    setBusy(false);
}

// Takes back the vouchers of the last compile date for the ticked kinds, not those of the date in
// the upper box. The period, the operator's right and the user's confirmation are checked in that
// order, and each refusal leaves everything unchanged.
void TFormZW_MakeJzpz::btFJGClick()
{
    const QDate lastDate = DateTimePicker_rq2->date();
    if (!insidePeriod(lastDate, QStringLiteral("上次编制日期")))
        return;
    if (DocRightDenied(QStringLiteral("JZPZ"), QStringLiteral("Not OK")))
        return;
    if (!ui::AskYesNo(this, QStringLiteral("您确信要反编制[") + lastDate.toString(Qt::ISODate) + QStringLiteral("]的记帐凭证吗？")))
        return;
    setBusy(true);
    {
        ui::WaitCursor wait;
        for (const VoucherKindRow &kind : tickedKinds()) {
            lbTS->setText(QStringLiteral("正在反编制") + kind.name + QStringLiteral("..."));
            // Each kind is reversed by its own call with the same date, read before the loop. A
            // failure is shown and the loop goes on.
            if (const Outcome reversed = ReverseKind(FormDM->MainConnection, kind, lastDate); !reversed)
                ui::ShowError(this, kind.name + QStringLiteral("反制作记帐凭证失败！"), reversed.message(), ui::IconWarning);
            QCoreApplication::processEvents();
        }
        // The reversal may have changed which date is the last one, and the next reversal starts
        // from what this box shows.
        ShowLastCompileDate();
    }
    lbTS->setText(QStringLiteral("完成！！"));
    setBusy(false);
}
