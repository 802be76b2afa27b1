/*
 * Edits the counter's device choices and five on/off switches, and stores them when the user
 * saves. The constructor builds and connects the controls, then loads the settlement methods, and
 * then shows the current values, because a settlement code can be matched with its name only once
 * the list is filled. Saving and the drawer test both collect the fields through shownDevices;
 * showDevices is its counterpart for loading, except that it leaves the two card keys blank.
 * Closing by any button reads the settings again, since a drawer test works with typed values that
 * may not have been saved.
 */
#include "posapp/forms/FormSetupPosCS.h"

#include "members/devices/CardReader.h"
#include "posapp/CounterSettings.h"

#include "core/CashDrawer.h"
#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "platform/ui/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The box is editable, so a value outside the list can be typed and read back by currentText.
// NoInsert keeps such text from being added to the list when Enter is pressed.
QComboBox *typedCombo(const char *name, const QStringList &items, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    return combo;
}

QCheckBox *switchBox(const char *name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

// Starts blank and masked, so a stored key is never displayed; the placeholder tells the user to
// leave it blank for no change. The digits argument is an upper limit on the length, not a check
// of the characters. The box is enabled for administrators alone.
QLineEdit *CardKeyBox(const char *name, int digits, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(digits);
    box->setPlaceholderText(QStringLiteral("不修改请留空"));
    box->setEnabled(IsAdministrator());
    return box;
}

// The dataset takes the address of the main connection, so FormDM must exist before this window is
// created.
TFormSetupPosCS::TFormSetupPosCS(QWidget *parent) : QDialog(parent), SQL_JSFS(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormSetupPosCS"));
    setWindowTitle(QStringLiteral("参数配置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *devices = new QHBoxLayout;
    // createDevice returns the group and sets the two combo pointers through its reference
    // parameters, so they may be used only after the call.
    devices->addWidget(createDevice(QStringLiteral("顾显配置"), "ComboBox_GX_XH", "ComboBox_GX_DK", ComboBox_GX_XH,
                                    ComboBox_GX_DK));
    QWidget *cardReader = createDevice(QStringLiteral("磁卡.IC卡读写器配置"), "ComboBox_Card_XH", "ComboBox_Card_DK",
                                       ComboBox_Card_XH, ComboBox_Card_DK);
    Edit_CardChipKey = CardKeyBox("Edit_CardChipKey", 6, cardReader);
    Edit_CardRfKey = CardKeyBox("Edit_CardRfKey", 12, cardReader);
    // The cast relies on createDevice giving the group a QFormLayout. With another layout type
    // there it would yield null, and the rows below could not be added.
    auto *cardForm = qobject_cast<QFormLayout *>(cardReader->layout());
    cardForm->addRow(QStringLiteral("IC卡密码(6位)："), Edit_CardChipKey);
    cardForm->addRow(QStringLiteral("非接触卡密码(12位)："), Edit_CardRfKey);
    devices->addWidget(cardReader);
    // The lists are filled here because createDevice makes both of its boxes empty.
    ComboBox_GX_XH->addItems(DisplayModels());
    ComboBox_GX_DK->addItems(DisplayPorts());
    ComboBox_Card_XH->addItems(CardReaderModels());
    ComboBox_Card_DK->addItems(CardReaderPorts());

    DBLookupComboboxEh_JSFS = typedCombo("DBLookupComboboxEh_JSFS", {}, this);
    st_jsfsmc = new QLabel(this);
    st_jsfsmc->setObjectName(QStringLiteral("st_jsfsmc"));
    ComboBox_srf = typedCombo("ComboBox_srf", InstalledInputMethods(), this);
    auto *choices = new QFormLayout;
    auto *settlement = new QHBoxLayout;
    settlement->addWidget(DBLookupComboboxEh_JSFS, 1);
    settlement->addWidget(st_jsfsmc, 1);
    choices->addRow(QStringLiteral("结算方式："), settlement);
    choices->addRow(QStringLiteral("汉字输入法："), ComboBox_srf);

    BitBtn1 = new QPushButton(QStringLiteral("保存[&O]"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出[&E]"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton *button : {BitBtn1, BitBtn2})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto *top = new QHBoxLayout;
    // These two calls create the check boxes and BitBtn_Test, so they must come before the
    // connections and the setChecked calls further down.
    top->addWidget(createSwitches());
    top->addWidget(createDrawer());
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(devices);
    layout->addLayout(choices);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormSetupPosCS::save);
    // reject ends in done, so leaving this way stores nothing but still reloads the settings.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn_Test, &QPushButton::clicked, this, &TFormSetupPosCS::testDrawer);
    // The signal fires for typing as well as for picking from the list, so the name beside the box
    // follows every keystroke.
    connect(DBLookupComboboxEh_JSFS, &QComboBox::currentTextChanged, this, &TFormSetupPosCS::showSettlementName);
    InstallEnterToTab(this);

    // Must precede showDevices: replacing the combo's model afterwards would disturb the text just
    // set, and the name lookup needs the rows.
    fillSettlements();
    showDevices(LoadedCounterDevices());
    const CounterSwitches switches = ReadCounterSwitches();
    CheckBox1->setChecked(switches.newNumber);
    CheckBox2->setChecked(switches.openDrawer);
    CheckBox3->setChecked(switches.printReceipt);
    CheckBox4->setChecked(switches.addUpSame);
    CheckBox5->setChecked(switches.needSalesman);
}

TFormSetupPosCS::~TFormSetupPosCS() = default;

QWidget *TFormSetupPosCS::createSwitches()
{
    auto *group = new QGroupBox(QStringLiteral("个性配置"), this);
    auto *column = new QVBoxLayout(group);
    CheckBox1 = switchBox("CheckBox1", QStringLiteral("自动新增单号"), group);
    CheckBox2 = switchBox("CheckBox2", QStringLiteral("自动弹出钱箱"), group);
    CheckBox3 = switchBox("CheckBox3", QStringLiteral("自动打印小票"), group);
    CheckBox4 = switchBox("CheckBox4", QStringLiteral("相同商品自动累加"), group);
    CheckBox5 = switchBox("CheckBox5", QStringLiteral("营业员必选"), group);
    for (QCheckBox *box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        column->addWidget(box);
    return group;
}

QWidget *TFormSetupPosCS::createDrawer()
{
    auto *group = new QGroupBox(QStringLiteral("钱箱配置"), this);
    auto *form = new QFormLayout(group);
    ComboBox_QX_FS = typedCombo("ComboBox_QX_FS", DrawerPorts(), group);
    ComboBox_QX_BTL = typedCombo("ComboBox_QX_BTL", DrawerBauds(), group);
    ComboBox_QX_KZF = typedCombo("ComboBox_QX_KZF", DrawerCommands(), group);
    BitBtn_Test = new QPushButton(QStringLiteral("测试钱箱"), group);
    BitBtn_Test->setObjectName(QStringLiteral("BitBtn_Test"));
    BitBtn_Test->setAutoDefault(false);
    form->addRow(QStringLiteral("弹出方式(端口)："), ComboBox_QX_FS);
    form->addRow(QStringLiteral("波特率："), ComboBox_QX_BTL);
    form->addRow(QStringLiteral("控 制 符(指令)："), ComboBox_QX_KZF);
    form->addRow(QString(), BitBtn_Test);
    return group;
}

// Creates a titled group with a model and a port box. The boxes are handed back through the
// references, and the caller may append rows to the group's form layout.
QWidget *TFormSetupPosCS::createDevice(const QString &title, const char *modelName, const char *portName,
                                       QComboBox *&model, QComboBox *&port)
{
    auto *group = new QGroupBox(title, this);
    auto *form = new QFormLayout(group);
    model = typedCombo(modelName, {}, group);
    port = typedCombo(portName, {}, group);
    form->addRow(QStringLiteral("型号："), model);
    form->addRow(QStringLiteral("端口："), port);
    return group;
}

void TFormSetupPosCS::fillSettlements()
{
    // Only rows whose QY_FLAG is 'T' are offered. If the query fails, the box keeps its empty
    // list, but a code can still be typed and saved.
    if (!SQL_JSFS.open(QStringLiteral("select * from BM_JSFS where QY_FLAG='T' order by BM")))
        return;
    // The drop-down lists code and name; the box shows and stores the code.
    auto *methods = new QStandardItemModel(0, 2, DBLookupComboboxEh_JSFS);
    // The column positions are looked up once, ahead of the row loop.
    const int code = SQL_JSFS.fieldIndex(QStringLiteral("BM"));
    const int name = SQL_JSFS.fieldIndex(QStringLiteral("MC"));
    for (int row = 0; row < SQL_JSFS.recordCount(); ++row)
        methods->appendRow({new QStandardItem(SQL_JSFS.valueAt(row, code).toString()),
                            new QStandardItem(SQL_JSFS.valueAt(row, name).toString())});
    // The standard drop-down shows a single column; a table view is needed to show code and name
    // side by side.
    auto *view = new QTableView(DBLookupComboboxEh_JSFS);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // setModel does not take ownership. The model is freed because the combo was given as its
    // parent.
    DBLookupComboboxEh_JSFS->setModel(methods);
    DBLookupComboboxEh_JSFS->setView(view);
    // Column 0 supplies the text of the box, so currentText returns the code and not the name.
    DBLookupComboboxEh_JSFS->setModelColumn(0);
}

// setCurrentText on an editable combo accepts text that is not in its list, so a stored model or
// port that is no longer offered still appears and survives the next save.
void TFormSetupPosCS::showDevices(const CounterDevices &devices)
{
    const std::pair<QComboBox *, QString> shown[] = {
        {ComboBox_QX_FS, devices.drawerPort},           {ComboBox_QX_BTL, devices.drawerBaud},
        {ComboBox_QX_KZF, devices.drawerCommand},       {ComboBox_GX_XH, devices.displayModel},
        {ComboBox_GX_DK, devices.displayPort},          {ComboBox_Card_XH, devices.cardReaderModel},
        {ComboBox_Card_DK, devices.cardReaderPort},     {DBLookupComboboxEh_JSFS, devices.settlement},
        {ComboBox_srf, devices.inputMethod}};
    for (const auto &[combo, text] : shown)
        combo->setCurrentText(text);
    // Called directly because the change signal stays silent when the text does not change, as
    // with an empty stored code.
    showSettlementName();
}

// The values are matched to the members of CounterDevices by position. They are all strings, so a
// swapped pair would compile without complaint; keep this order in step with the struct. The last
// two are the card keys, empty unless typed in this session.
CounterDevices TFormSetupPosCS::shownDevices() const
{
    return {ComboBox_QX_FS->currentText(),   ComboBox_QX_BTL->currentText(),  ComboBox_QX_KZF->currentText(),
            ComboBox_GX_XH->currentText(),   ComboBox_GX_DK->currentText(),   ComboBox_Card_XH->currentText(),
            ComboBox_Card_DK->currentText(), DBLookupComboboxEh_JSFS->currentText(), ComboBox_srf->currentText(),
            Edit_CardChipKey->text(),        Edit_CardRfKey->text()};
}

void TFormSetupPosCS::showSettlementName()
{
    // findText compares the whole text, with case. A half-typed or unknown code gives -1 and
    // clears the name; a code found in row 2 takes the name from row 2, column 1.
    const int at = DBLookupComboboxEh_JSFS->findText(DBLookupComboboxEh_JSFS->currentText());
    const QAbstractItemModel *methods = DBLookupComboboxEh_JSFS->model();
    st_jsfsmc->setText(at >= 0 ? methods->index(at, 1).data().toString() : QString());
}

// Stores in two steps, devices first. If that step fails, the switches are not written and the
// typed keys stay in their boxes. If the switches fail, the device step has already succeeded and
// the keys are cleared. The window stays open in each case.
void TFormSetupPosCS::save()
{
    if (const Outcome saved = SaveCounterDevices(shownDevices(), IsAdministrator()); !saved) {
        ui::ShowMsg(this, saved.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    // Emptied once stored, so a second save passes blank keys, which the placeholder describes as
    // no change.
    Edit_CardChipKey->clear();
    Edit_CardRfKey->clear();
    const CounterSwitches switches{CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked(),
                                   CheckBox4->isChecked(), CheckBox5->isChecked()};
    if (!WriteCounterSwitches(switches)) {
        ui::ShowMsg(this, QStringLiteral("保存失败！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    ui::ShowMsg(this, QStringLiteral("保存成功！"));
}

// Tries the values as typed, without saving them. The permission check comes first and stops the
// test with its message. The values must be handed over before OpenCashDrawer, which takes no
// arguments of its own.
void TFormSetupPosCS::testDrawer()
{
    const CounterDevices devices = shownDevices();
    if (const Outcome allowed = DrawerProgramAllowed(devices, IsAdministrator()); !allowed) {
        ui::ShowMsg(this, allowed.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    TryDrawerSettings(devices);
    OpenCashDrawer();
}

void TFormSetupPosCS::done(int result)
{
    // The flag limits the reload and the closing of the dataset to the first call, while the base
    // class still receives each result. The reload happens whether or not anything was saved.
    if (!m_closed) {
        m_closed = true;
        LoadSettings();
        SQL_JSFS.close();
    }
    QDialog::done(result);
}
