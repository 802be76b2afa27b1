/*
 * Runs the sign-in window: a ticking server clock, a shift box, the work number and the absence or
 * leave options. Typing a number leads to an employee lookup whose result is kept in m_employee
 * until the text is edited or the entry is finished. Pressing the sign-in button runs the checks
 * in signInRefused, takes a fresh server time and records the entry. The shift box and m_shifts
 * share one row order, and the clock members must be set before a shift can be preselected.
 */
#include "assets_hr/forms/FormKQ_Main.h"

#include "assets_hr/forms/FormKQ_BC.h"
#include "assets_hr/forms/FormKQ_Query.h"
#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/Fingerprints.h"
#include "core/Numbering.h"
#include "core/Rights.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示：");
// Longest run of the local clock between two server readings: 60 * 1000 ms, so about one query a
// minute although the display ticks each second.
constexpr qint64 ServerClockMs = 60 * 1000;

// Makes a combo box that drops down a four-column table but shows the name (column 1) when closed.
// loadShifts casts the model back to QStandardItemModel, so the two must change together.
QComboBox *shiftBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("DBLookupComboboxEh_BC"));
    auto *model = new QStandardItemModel(0, 4, box);
    model->setHorizontalHeaderLabels({QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("上班时间"), QStringLiteral("下班时间")});
    auto *view = new QTableView(box);
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    box->setModel(model);
    box->setView(view);
    box->setModelColumn(1);
    return box;
}

} // namespace

TFormKQ_Main::TFormKQ_Main(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormKQ_Main"));
    setWindowTitle(QStringLiteral("考勤管理"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildSignInGroup());
    layout->addWidget(buildButtons());
    InstallEnterToTab(this);
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TFormKQ_Main::Timer1Timer);
    timer->start(1000);
    // The clock is read before the shifts load, because loadShifts ends by preselecting a shift
    // from m_serverClock and m_sinceRead.
    readServerClock();
    loadShifts();
}

QWidget *TFormKQ_Main::buildSignInGroup()
{
    auto *group = new QGroupBox(QStringLiteral("员工签到"), this);
    auto *form = new QFormLayout(group);
    Edit_SJ = new QLineEdit(group);
    Edit_SJ->setObjectName(QStringLiteral("Edit_SJ"));
    Edit_SJ->setReadOnly(true);
    RB_SB = new QRadioButton(QStringLiteral("上班签到"), group);
    RB_SB->setObjectName(QStringLiteral("RB_SB"));
    RB_SB->setChecked(true);
    RB_XB = new QRadioButton(QStringLiteral("下班签到"), group);
    RB_XB->setObjectName(QStringLiteral("RB_XB"));
    auto *types = new QHBoxLayout;
    types->addWidget(RB_SB);
    types->addWidget(RB_XB);
    DBLookupComboboxEh_BC = shiftBox(group);
    Edit_BM = new QLineEdit(group);
    Edit_BM->setObjectName(QStringLiteral("Edit_BM"));
    Edit_MC = new QLineEdit(group);
    Edit_MC->setObjectName(QStringLiteral("Edit_MC"));
    Edit_MC->setReadOnly(true);
    CheckBox_KG = new QCheckBox(QStringLiteral("旷工(F4)"), group);
    CheckBox_KG->setObjectName(QStringLiteral("CheckBox_KG"));
    CheckBox_QJ = new QCheckBox(QStringLiteral("请假(F5)"), group);
    CheckBox_QJ->setObjectName(QStringLiteral("CheckBox_QJ"));
    auto *absence = new QHBoxLayout;
    absence->addWidget(CheckBox_KG);
    absence->addWidget(CheckBox_QJ);
    ComboBox_SY = new QComboBox(group);
    ComboBox_SY->setObjectName(QStringLiteral("ComboBox_SY"));
    ComboBox_SY->setEditable(true);
    ComboBox_SY->addItems({QStringLiteral("看病"), QStringLiteral("住院"), QStringLiteral("送礼"), QStringLiteral("家里来客人"),
                           QStringLiteral("小孩过生日")});
    // Adding items to an empty combo box selects the first one; going back to -1 makes the user
    // give a reason instead of inheriting 看病.
    ComboBox_SY->setCurrentIndex(-1);
    ComboBox_SY->setEnabled(false);
    Edit_BZ = new QLineEdit(group);
    Edit_BZ->setObjectName(QStringLiteral("Edit_BZ"));
    form->addRow(QStringLiteral("签到时间："), Edit_SJ);
    form->addRow(QStringLiteral("签到类型："), types);
    form->addRow(QStringLiteral("签到班次："), DBLookupComboboxEh_BC);
    form->addRow(QStringLiteral("工    号："), Edit_BM);
    form->addRow(QStringLiteral("姓    名："), Edit_MC);
    form->addRow(absence);
    form->addRow(QStringLiteral("请假事由："), ComboBox_SY);
    form->addRow(QStringLiteral("备    注："), Edit_BZ);
    // One connection is enough: the two radio buttons exclude each other, so either click toggles
    // RB_SB. It is made after the initial setChecked, when no shifts are loaded yet.
    connect(RB_SB, &QRadioButton::toggled, this, &TFormKQ_Main::RB_SBClick);
    // textEdited reports typing but not setText, so a new number drops the old employee while
    // Edit_BMExit can write the stored code back without losing its result.
    connect(Edit_BM, &QLineEdit::textEdited, this, [this] {
        m_employee.reset();
        Edit_MC->clear();
    });
    // editingFinished comes on Enter and again on loss of focus; the test for an employee already
    // found avoids a second lookup.
    connect(Edit_BM, &QLineEdit::editingFinished, this, [this] {
        if (!m_employee)
            Edit_BMExit();
    });
    connect(CheckBox_QJ, &QCheckBox::toggled, this, &TFormKQ_Main::takeLeave);
    // Unticking 请假 here runs takeLeave(false), which also clears the reason. The two boxes cannot
    // loop, since this handler ignores being unticked.
    connect(CheckBox_KG, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked)
            CheckBox_QJ->setChecked(false);
    });
    return group;
}

QWidget *TFormKQ_Main::buildButtons()
{
    btSignIn = ui::ToolButton("btSignIn", QStringLiteral("签到(&Q)"), this);
    auto *btMX = ui::ToolButton("btMX", QStringLiteral("考勤记录"), this);
    auto *btHZ = ui::ToolButton("btHZ", QStringLiteral("考勤汇总"), this);
    auto *btBC = ui::ToolButton("btBC", QStringLiteral("班次设置"), this);
    auto *btExit = ui::ToolButton("btExit", QStringLiteral("退    出"), this);
    connect(btSignIn, &QToolButton::clicked, this, &TFormKQ_Main::btSignInClick);
    connect(btMX, &QToolButton::clicked, this, [this] { ExecAndFree(new TFormKQ_MXB(this)); });
    connect(btHZ, &QToolButton::clicked, this, [this] { ExecAndFree(new TFormKQ_HZB(this)); });
    connect(btBC, &QToolButton::clicked, this, [this] {
        // The dialog may have changed the shifts, so the box is refilled and a shift preselected
        // again once it closes.
        ExecAndFree(new TFormKQ_BC(this));
        loadShifts();
    });
    connect(btExit, &QToolButton::clicked, this, &QDialog::reject);
    return ui::ToolBarRow(this, {btSignIn, btMX, btHZ, btBC, btExit});
}

void TFormKQ_Main::readServerClock()
{
    const QDateTime now = ServerDate();
    // The local time is a fallback for the display and the preselection; btSignInClick asks the
    // server again and records nothing without a valid answer.
    m_serverClock = now.isValid() ? now : QDateTime::currentDateTime();
    m_sinceRead.start();
    Edit_SJ->setText(m_serverClock.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// Moves the shown time on without a query: read at 08:00:00 and 12000 ms ago gives 08:00:12. From
// 60000 ms on, the server is asked again, which corrects any drift.
void TFormKQ_Main::Timer1Timer()
{
    if (m_sinceRead.elapsed() >= ServerClockMs) {
        readServerClock();
        return;
    }
    Edit_SJ->setText(m_serverClock.addMSecs(m_sinceRead.elapsed()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void TFormKQ_Main::loadShifts()
{
    Result<Shifts> shifts = LoadShifts(FormDM->MainConnection);
    if (!shifts) {
        // On failure the old rows stay in both the box and m_shifts, so their indexes still match.
        ui::ShowError(this, QStringLiteral("读取数据失败！"), shifts.message());
        return;
    }
    m_shifts = shifts.value();
    auto *model = static_cast<QStandardItemModel *>(DBLookupComboboxEh_BC->model());
    // Setting the row count to 0 keeps the column headers, which clear() on the model would
    // remove.
    model->setRowCount(0);
    for (const Shift &shift : m_shifts)
        model->appendRow({new QStandardItem(shift.code), new QStandardItem(shift.name), new QStandardItem(shift.start),
                          new QStandardItem(shift.end)});
    RB_SBClick();
}

void TFormKQ_Main::RB_SBClick()
{
    // Uses the same running server time as the display, plus the direction, so switching between
    // 上班 and 下班 replaces a shift picked by hand.
    DBLookupComboboxEh_BC->setCurrentIndex(
        PreselectShift(m_shifts, m_serverClock.addMSecs(m_sinceRead.elapsed()), RB_SB->isChecked()));
}

// Looks up the typed number and returns true only with m_employee set. An empty number fails
// silently; an unknown one is reported and cleared.
bool TFormKQ_Main::Edit_BMExit()
{
    if (Edit_BM->text().trimmed().isEmpty())
        return false;
    const Result<AttendanceEmployee> found = FindAttendanceEmployee(FormDM->MainConnection, Edit_BM->text());
    if (!found) {
        ui::ShowMsg(this, found.message(), QStringLiteral("提示"), ui::IconWarning);
        emptyWorkNumber();
        return false;
    }
    m_employee = found.value();
    // Shows the code as the lookup returned it, which may differ from what was typed.
    Edit_BM->setText(m_employee->code);
    Edit_MC->setText(m_employee->name);
    return true;
}

// Keeps the reason box in step with 请假. Unticking removes both the chosen entry and free text,
// which belongs to no entry.
void TFormKQ_Main::takeLeave(bool ticked)
{
    if (ticked) {
        CheckBox_KG->setChecked(false);
    } else {
        ComboBox_SY->setCurrentIndex(-1);
        ComboBox_SY->clearEditText();
    }
    ComboBox_SY->setEnabled(ticked);
}

void TFormKQ_Main::emptyWorkNumber()
{
    Edit_BM->clear();
    Edit_MC->clear();
    // Clearing the edit from code does not emit textEdited, so the employee has to be dropped
    // explicitly or the next sign-in could use the previous person.
    m_employee.reset();
    Edit_BM->setFocus();
}

// The checks before the record, each after its message.
bool TFormKQ_Main::signInRefused()
{
    // RequireField tests a text, so a selected shift is passed as the non-empty "T" and a missing
    // one as an empty string.
    if (RequireField(this, DBLookupComboboxEh_BC->currentIndex() < 0 ? QString() : QStringLiteral("T"), QStringLiteral("班次"))) {
        DBLookupComboboxEh_BC->setFocus();
        return true;
    }
    if (RequireField(this, Edit_BM->text().trimmed(), QStringLiteral("工号"))) {
        Edit_BM->setFocus();
        return true;
    }
    if (CheckBox_QJ->isChecked() && ComboBox_SY->currentText().trimmed().isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("还没有填写[事由]呢！"), Caption, ui::IconWarning);
        ComboBox_SY->setFocus();
        return true;
    }
    // The button can be reached before a lookup has succeeded, so it is made up for here. After
    // this line m_employee holds a value, which the fingerprint check and btSignInClick
    // dereference.
    if (!m_employee && !Edit_BMExit())
        return true;
    // For absence and leave the operator's right takes the place of the employee's finger.
    if (CheckBox_KG->isChecked() || CheckBox_QJ->isChecked())
        return OtherRightDenied(this, AbsenceLeaveRight);
    return !VerifyFingerprint(m_employee->fingerprint, this);
}

void TFormKQ_Main::btSignInClick()
{
    if (signInRefused())
        return;
    const QDateTime clock = ServerDate();
    if (!clock.isValid()) {
        ui::ShowError(this, QStringLiteral("签到失败！"), FormDM->MainConnection.lastError(), ui::IconError, Caption);
        return;
    }
    // The index is not negative here, because signInRefused turned away a missing shift. Absence
    // is tested before leave, and with neither ticked the kind is Fingerprint; a reason is passed
    // on for leave alone.
    SignIn entry{*m_employee, m_shifts.value(DBLookupComboboxEh_BC->currentIndex()), RB_SB->isChecked(),
                 CheckBox_KG->isChecked() ? SignKind::Absence : CheckBox_QJ->isChecked() ? SignKind::Leave : SignKind::Fingerprint,
                 CheckBox_QJ->isChecked() ? ComboBox_SY->currentText().trimmed() : QString(), Edit_BZ->text(), clock};
    const Result<QString> recorded = RecordSignIn(FormDM->MainConnection, entry);
    if (recorded)
        ui::ShowMsg(this, recorded.value(), Caption);
    else if (IsRepeatedSignIn(recorded.outcome()))
        ui::ShowMsg(this, recorded.message(), Caption, ui::IconWarning);
    else
        ui::ShowError(this, QStringLiteral("签到失败！"), recorded.message(), ui::IconError, Caption);
    // Runs after success, repetition and failure alike, ready for the next number; shift, ticks
    // and remark stay. The earlier returns do not come here.
    emptyWorkNumber();
}

void TFormKQ_Main::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // Checking the opposite button toggles RB_SB, so F1 also preselects the shift for the new
    // direction.
    case Qt::Key_F1:
        (RB_SB->isChecked() ? RB_XB : RB_SB)->setChecked(true);
        return;
    case Qt::Key_F2:
        DBLookupComboboxEh_BC->setFocus();
        return;
    case Qt::Key_F3:
        Edit_BM->setFocus();
        return;
    case Qt::Key_F4:
        CheckBox_KG->setChecked(true);
        btSignIn->setFocus();
        return;
    case Qt::Key_F5:
        CheckBox_QJ->setChecked(true);
        ComboBox_SY->setFocus();
        return;
    case Qt::Key_F6:
        Edit_BZ->setFocus();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
