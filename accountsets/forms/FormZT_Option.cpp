/*
 * Shows and edits, in one tabbed dialog, the options kept in the account set's database and the
 * settings kept for this workstation. The page builders create the controls and file them in maps
 * keyed by database column name or by "section/key", and loading and saving walk those same maps,
 * so a key must match on both sides. The constructor builds the pages first and loads them
 * afterwards, because loading looks its controls up in the maps. Saving writes the workstation
 * settings and then collects the database values in one set of rows. Rebuilding the custom columns
 * and testing the cash drawer act on what is shown, without a save first.
 */
#include "accountsets/forms/FormZT_Option.h"
#include "core/CashDrawer.h"
#include "members/devices/CardReader.h"
#include "posapp/CounterSettings.h"
#include "posapp/forms/FormSetupPosCS.h"
#include "core/DataModule.h"
#include "core/Pickers.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "platform/ui/Messages.h"
#include "platform/db/TypedLookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Title of the dialog's short warnings, such as a refused decimal count or a partner that was not
// found.
const QString Caption = QStringLiteral("提示");
// Yes/no columns of the system row hold text: a box is ticked only when the value equals this one,
// and rowsShown() writes "F" for an unticked box.
const QString Yes = QStringLiteral("T");

// How a workstation setting is kept: the text shown, the position of the choice, or yes/no.
enum class IniKind { Text, Index, Bool };
// One workstation key. The kind matters for combo boxes alone, where it decides between position
// and text; check boxes and line edits are recognised by their widget type in loadIni() and
// saveIni().
struct IniItem {
    const char *section, *key;
    IniKind kind;
};
// The workstation keys of this window alone; the counter's devices and switches go through the
// counter settings (posapp/CounterSettings.h), which keep their own rules.
const IniItem IniItems[] = {
    {"Public", "CodeBarStorage", IniKind::Text}, {"Public", "TC", IniKind::Index},     {"Public", "JD", IniKind::Index},
    {"Public", "FS", IniKind::Index},            {"SMS", "msgCodeId", IniKind::Text},  {"SMS", "msgFirst", IniKind::Text},
    {"SMS", "msgRemark", IniKind::Text},         {"SMS", "msgCz", IniKind::Bool},      {"SMS", "msgXf", IniKind::Bool},
};

// The device boxes and the CounterDevices member each edits.
const std::pair<const char *, QString CounterDevices::*> DeviceBoxes[] = {
    {"QXFS", &CounterDevices::drawerPort},       {"QXBTL", &CounterDevices::drawerBaud},     {"QXSTR", &CounterDevices::drawerCommand},
    {"GXType", &CounterDevices::displayModel},   {"GXPort", &CounterDevices::displayPort},   {"CardType", &CounterDevices::cardReaderModel},
    {"CardPort", &CounterDevices::cardReaderPort}, {"JSFS", &CounterDevices::settlement},    {"SRF", &CounterDevices::inputMethod},
};
// Pairs a check box on the counter page, filed as "POS/" plus the key, with the member it edits.
// Loading and saving both run over this table, so a new switch needs an entry here and a box in
// buildCounterPage().
const std::pair<const char *, bool CounterSwitches::*> SwitchBoxes[] = {
    {"DH", &CounterSwitches::newNumber}, {"QX", &CounterSwitches::openDrawer}, {"DY", &CounterSwitches::printReceipt},
    {"LJ", &CounterSwitches::addUpSame}, {"BX", &CounterSwitches::needSalesman},
};

// Gives the key under which the page builders file the control in IniControls, for example "SMS"
// and "msgCz" become "SMS/msgCz". A different spelling on either side would leave the setting
// neither loaded nor saved.
QString iniName(const IniItem &item)
{
    return QLatin1String(item.section) + QLatin1Char('/') + QLatin1String(item.key);
}

// What a setting shows when the file lacks it: the value in effect.
QVariant iniDefault(const QString &name)
{
    // The fallbacks carry the type their control needs: numbers for the boxes kept by position,
    // text for the line edits, and yes/no for the notification boxes. loadIni() converts them
    // accordingly.
    static const QHash<QString, QVariant> defaults = [] {
        return QHash<QString, QVariant>{
            {QStringLiteral("Public/CodeBarStorage"), QStringLiteral("DB_Codebar.mdb")}, {QStringLiteral("Public/TC"), 0},
            {QStringLiteral("Public/JD"), SalesAmountDecimals}, {QStringLiteral("Public/FS"), PictureStorage},
            {QStringLiteral("SMS/msgCodeId"), WxTemplateAccount}, {QStringLiteral("SMS/msgFirst"), WxTemplateHeader},
            {QStringLiteral("SMS/msgRemark"), WxTemplateRemark}, {QStringLiteral("SMS/msgCz"), WxNotifyOnRecharge},
            {QStringLiteral("SMS/msgXf"), WxNotifyOnSale}};
    }();
    // A name that is not in the table yields false, which shows as an unticked box or as position
    // 0.
    return defaults.value(name, false);
}

// An editable box can show a stored value that is not in its list, since setCurrentText() then
// fills the edit field. In a box that is not editable, an unknown text leaves the selection as it
// was.
QComboBox *choiceBox(QWidget *parent, const QStringList &items, bool editable = false)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    box->setEditable(editable);
    return box;
}

// Takes away only the editable flag, so the cell can still be selected and can carry a row's key
// under Qt::UserRole.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

// Builds the pages, then the buttons, then loads the values. A control added after load() would
// stay empty, and rowsShown() would still write it if it is in one of the maps.
TFormZT_Option::TFormZT_Option(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZT_Option"));
    setWindowTitle(QStringLiteral("帐套选项"));
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildGeneralPage(), QStringLiteral("常规"));
    PageControl1->addTab(buildCounterPage(), QStringLiteral("前台"));
    // The accounts page exists only while account sets are enabled. Without it AccountsGrid is not
    // built, which is why load() and rowsShown() test that pointer before using it.
    if (AccountSetEnabled)
        PageControl1->addTab(buildGridPage(&AccountsGrid, {QStringLiteral("科目名称"), QStringLiteral("科目编码")}), QStringLiteral("会计科目"));
    PageControl1->addTab(buildGridPage(&DecimalsGrid, {QStringLiteral("项目"), QStringLiteral("保留小数位位数"), QStringLiteral("字段")}),
                         QStringLiteral("小数位"));
    // Created before its page because buildGridPage() takes it as the extra button. Adding it to
    // the page's layout then moves it from the dialog to the page.
    btRebuild = new QPushButton(QStringLiteral("重新生成字段"), this);
    btRebuild->setObjectName(QStringLiteral("btRebuild"));
    QWidget *columnsPage = buildGridPage(&ColumnsGrid, {QStringLiteral("序号"), QStringLiteral("字段名"), QStringLiteral("说明"), QStringLiteral("类型"),
                                                         QStringLiteral("宽度"), QStringLiteral("小数")},
                                          btRebuild);
    ColumnsNote = new QLabel(QStringLiteral("用于重新定义入库单、销售订货单、销售出库单明细表及库存动态表中的自定义字段"), columnsPage);
    ColumnsNote->setObjectName(QStringLiteral("ColumnsNote"));
    ColumnsNote->setWordWrap(true);
    // Puts the note above the grid, at position 0. The cast relies on buildGridPage() giving its
    // page a QVBoxLayout; with another layout it would return null.
    qobject_cast<QVBoxLayout *>(columnsPage->layout())->insertWidget(0, ColumnsNote);
    PageControl1->addTab(columnsPage, QStringLiteral("自定义字段"));
    PageControl1->addTab(buildPagingPage(), QStringLiteral("分页"));
    PageControl1->addTab(buildMessagesPage(), QStringLiteral("微信模版消息"));
    PageControl1->addTab(buildOtherPage(), QStringLiteral("其它"));
    layout->addWidget(PageControl1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btSave = new QPushButton(QStringLiteral("保存[&S]"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btExit = new QPushButton(QStringLiteral("退出[&E]"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    buttons->addWidget(btSave);
    buttons->addWidget(btExit);
    layout->addLayout(buttons);
    connect(btSave, &QPushButton::clicked, this, &TFormZT_Option::btSaveClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btRebuild, &QPushButton::clicked, this, &TFormZT_Option::rebuildColumnsClick);
    // Must follow the last addTab() call, since load() reaches straight into the grids, the
    // advertising controls and the maps that the builders fill.
    load();
    PageControl1->setCurrentIndex(0);
    resize(760, 600);
    InstallEnterToTab(this);
}

// --- pages ----------------------------------------------------------------------------------------

QWidget *TFormZT_Option::buildGeneralPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *company = new QGroupBox(QStringLiteral("本单位"), page);
    auto *companyForm = new QFormLayout(company);
    // Adds a labelled text box whose database column name serves as both its object name and its
    // key in SystemBoxes. That one insertion is enough for load() and rowsShown() to handle the
    // column. A length of 0 leaves the box without a limit of its own.
    const auto textBox = [&](QFormLayout *form, const char *column, const QString &label, int length) {
        auto *box = new QLineEdit(page);
        box->setObjectName(QLatin1String(column));
        if (length > 0)
            box->setMaxLength(length);
        SystemBoxes.insert(QLatin1String(column), box);
        form->addRow(label, box);
        return box;
    };
    textBox(companyForm, "DWMC", QStringLiteral("全称："), 60);
    textBox(companyForm, "DWJC", QStringLiteral("简称："), 30);
    textBox(companyForm, "DZ", QStringLiteral("地址："), 60);
    textBox(companyForm, "DH", QStringLiteral("电话："), 50);
    layout->addWidget(company);

    auto *defaults = new QGroupBox(QStringLiteral("默认值"), page);
    auto *grid = new QGridLayout(defaults);
    // Lays out one default partner: code box, pick button and name label. The label's address is
    // passed so that the new label lands in the dialog's own member, where partnerTyped() and
    // load() find it.
    const auto partnerRow = [&](int row, const char *column, const QString &label, QLabel **name, const QString &kind) {
        grid->addWidget(new QLabel(label, defaults), row, 0);
        auto *box = new QLineEdit(defaults);
        box->setObjectName(QLatin1String(column));
        box->setMaxLength(15);
        SystemBoxes.insert(QLatin1String(column), box);
        grid->addWidget(box, row, 1);
        auto *pick = new QToolButton(defaults);
        pick->setText(QStringLiteral("..."));
        grid->addWidget(pick, row, 2);
        *name = new QLabel(defaults);
        grid->addWidget(*name, row, 3);
        // The lookup runs only after real typing: isModified() is set by the user's edits and
        // reset by setText(). Tabbing through the box, or filling it by the pick button, therefore
        // starts no query.
        connect(box, &QLineEdit::editingFinished, this, [this, kind, box] {
            if (box->isModified())
                partnerTyped(kind);
            // editingFinished can come again, for instance on Enter and then on leaving the box.
            // Clearing the mark keeps the second signal from repeating the lookup and its message.
            box->setModified(false);
        });
        // The lambda keeps copies of the box pointer and of the member's address, not references
        // to the builder's locals, which are gone by the time the button is clicked. If the choice
        // is not confirmed, the code and the name both stay as they were.
        connect(pick, &QToolButton::clicked, this, [this, box, name, kind] {
            QString code, partnerName;
            if (ChoosePartner(code, partnerName, kind, this)) {
                box->setText(code);
                (*name)->setText(partnerName);
            }
        });
    };
    partnerRow(0, "DEFAULT_GHS", QStringLiteral("供货商："), &SupplierName, QStringLiteral("GHS"));
    partnerRow(1, "DEFAULT_KH", QStringLiteral("客户："), &CustomerName, QStringLiteral("KH"));
    // Files the box in SystemChoices, where load() selects by item data first and by text second.
    // The box spans three columns to line up with the code, button and name of the partner rows
    // above.
    const auto choiceRow = [&](int row, const char *column, const QString &label, QComboBox *box) {
        box->setObjectName(QLatin1String(column));
        SystemChoices.insert(QLatin1String(column), box);
        grid->addWidget(new QLabel(label, defaults), row, 0);
        grid->addWidget(box, row, 1, 1, 3);
    };
    // The empty first entry allows for no rate, which rowsShown() turns into a null. The box is
    // editable, so a rate other than 4 or 17 can be typed and shown.
    choiceRow(2, "RT", QStringLiteral("税率(%)："), choiceBox(defaults, {QString(), QStringLiteral("4"), QStringLiteral("17")}, true));
    // This box and the next start empty. load() fills them from GG_JGGZFS, with the code as item
    // data, so that the code is stored and the description shown.
    choiceRow(3, "JJ_GZFS", QStringLiteral("进价跟踪方式："), new QComboBox(defaults));
    choiceRow(4, "SJ_GZFS", QStringLiteral("售价跟踪方式："), new QComboBox(defaults));
    // Gives nine entries: the four named prices and then 售价一 to 售价五. The items carry no data, so
    // the text itself is what is stored, and rewording an entry would stop old values from
    // matching.
    QStringList prices{QStringLiteral("成本价"), QStringLiteral("批发价"), QStringLiteral("零售价"), QStringLiteral("会员价")};
    for (const char *n : {"一", "二", "三", "四", "五"})
        prices << QStringLiteral("售价") + QString::fromUtf8(n);
    choiceRow(5, "DJ_PDD", QStringLiteral("在盘点单中[单价]取值于："), choiceBox(defaults, prices));
    // The boxes added here are plain text in SystemBoxes. rowsShown() later turns JF and DX into
    // numbers, while CostFlag stays text.
    auto *rates = new QFormLayout;
    textBox(rates, "JF", QStringLiteral("会员每累计消费(元,积1分)："), 0);
    textBox(rates, "DX", QStringLiteral("会员每消耗积分(分,兑现金1元)："), 0);
    textBox(rates, "CostFlag", QStringLiteral("在商品资料中以：(开头的商品编码视同费用，不核算库存数量)"), 5);
    grid->addLayout(rates, 6, 0, 1, 4);
    layout->addWidget(defaults);

    auto *flags = new QGroupBox(QStringLiteral("业务规则"), page);
    auto *flagGrid = new QGridLayout(flags);
    const std::pair<const char *, const char *> flagItems[] = {
        {"ALLOW_FKC", "允许负库存"}, {"JG_Auto", "入库时根据进价跟踪方式自动生成售价"}, {"LIMIT_GHS", "通过供货商限制订货时商品的选择"},
        {"TS_Auto", "低于成本均价销售时提示"}, {"QR_DBD", "调拨单需经调入仓库确认才能增加库存"}, {"LIMIT_YG", "根据员工部门限制其在业务单据中是否显示"},
        {"QCDZ_QY", "启用全场打折"}};
    // Fills the grid two to a row: the seventh flag has position 6 and goes to row 3, column 0.
    int position = 0;
    for (const auto &[column, caption] : flagItems) {
        auto *box = new QCheckBox(QString::fromUtf8(caption), flags);
        box->setObjectName(QLatin1String(column));
        SystemFlags.insert(QLatin1String(column), box);
        flagGrid->addWidget(box, position / 2, position % 2);
        ++position;
    }
    auto *rateForm = new QFormLayout;
    textBox(rateForm, "QCDZ_BL", QStringLiteral("全场折扣率(%)："), 0);
    // After seven flags position is 7, so 7 / 2 + 1 gives row 4, the first free row below them.
    // The formula also leaves the flags uncovered when their number is even.
    flagGrid->addLayout(rateForm, position / 2 + 1, 0, 1, 2);
    layout->addWidget(flags);
    layout->addStretch();
    return page;
}

// Most settings here belong to the workstation and go into IniControls under "Public/" or "POS/".
// The advertising controls are the exception: they are held in members and saved with the system
// row of the account set. The card key boxes are members as well and travel with the devices.
QWidget *TFormZT_Option::buildCounterPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QGridLayout(page);
    // Creates a combo box and files it under "Public/" plus its key. Callers only have to place
    // the returned box, as loading and saving find it through the map.
    const auto iniChoice = [&](const char *key, const QStringList &items, bool editable = false) {
        QComboBox *box = choiceBox(page, items, editable);
        box->setObjectName(QLatin1String(key));
        IniControls.insert(QStringLiteral("Public/") + QLatin1String(key), box);
        return box;
    };
    auto *own = new QGroupBox(QStringLiteral("个性配置"), page);
    auto *ownLayout = new QGridLayout(own);
    // These keys must be the same as those in SwitchBoxes, because loadIni() and saveIni() use the
    // box found under each of them without testing for null.
    const std::pair<const char *, const char *> posFlags[] = {
        {"DH", "自动新增单号"}, {"QX", "自动弹出钱箱"}, {"DY", "自动打印小票"}, {"LJ", "相同商品自动累加"}, {"BX", "营业员必选"}};
    int position = 0;
    for (const auto &[key, caption] : posFlags) {
        auto *box = new QCheckBox(QString::fromUtf8(caption), own);
        // The prefix keeps the object name apart from that of other controls: the general page
        // already has a text box named DH.
        box->setObjectName(QStringLiteral("POS_") + QLatin1String(key));
        IniControls.insert(QStringLiteral("POS/") + QLatin1String(key), box);
        ownLayout->addWidget(box, position / 3, position % 3);
        ++position;
    }
    auto *ownForm = new QFormLayout;
    auto *codebar = new QLineEdit(own);
    codebar->setObjectName(QStringLiteral("CodeBarStorage"));
    IniControls.insert(QStringLiteral("Public/CodeBarStorage"), codebar);
    auto *codebarPick = new QToolButton(own);
    codebarPick->setText(QStringLiteral("..."));
    auto *codebarRow = new QHBoxLayout;
    codebarRow->addWidget(codebar);
    codebarRow->addWidget(codebarPick);
    ownForm->addRow(QStringLiteral("商品条码库文件："), codebarRow);
    // An empty file name means that nothing was picked, and the path already in the box is kept.
    connect(codebarPick, &QToolButton::clicked, this, [this, codebar] {
        const QString file = ui::OpenFileName(this, QStringLiteral("选择条码库文件"), AppDir + QStringLiteral("DATA"), QStringLiteral("Access files (*.mdb)"));
        if (!file.isEmpty())
            codebar->setText(file);
    });
    ownForm->addRow(QStringLiteral("汉字输入法："), iniChoice("SRF", QStringList{QString()} + InstalledInputMethods(), true));
    QStringList settlements;
    // Lists the first selected column of the enabled rows. The box is editable, so a stored value
    // that is no longer enabled still shows instead of being swapped for another.
    FormDM->MainConnection.forEachRow(QStringLiteral("select BM, MC from BM_JSFS where QY_FLAG = 'T' order by BM"), {},
                                      [&](const db::Row &row) { settlements << row.value(0).toString(); });
    ownForm->addRow(QStringLiteral("结算方式："), iniChoice("JSFS", settlements, true));
    // This box and the next two are kept by position, so the order of their entries is part of the
    // stored format. For example, choosing 角 as the precision writes 1; inserting an entry before
    // it would change what existing files mean.
    ownForm->addRow(QStringLiteral("员工提成计算方法："), iniChoice("TC", {QStringLiteral("根据员工资料中设置的提成比率计算"), QStringLiteral("根据商品资料中设置的提成比率计算")}));
    ownForm->addRow(QStringLiteral("销售额精度："), iniChoice("JD", {QStringLiteral("元"), QStringLiteral("角"), QStringLiteral("分")}));
    ownForm->addRow(QStringLiteral("商品图例(片)存放方式："), iniChoice("FS", {QStringLiteral("数据库(二进制形式)"), QStringLiteral("硬 盘(文件形式)")}));
    // Row 2 is the first free one: the five switches stand three to a row and take rows 0 and 1.
    ownLayout->addLayout(ownForm, 2, 0, 1, 3);
    layout->addWidget(own, 0, 0, 1, 2);

    auto *drawer = new QGroupBox(QStringLiteral("钱箱配置"), page);
    auto *drawerForm = new QFormLayout(drawer);
    drawerForm->addRow(QStringLiteral("弹出方式(端口)："), iniChoice("QXFS", DrawerPorts(), true));
    drawerForm->addRow(QStringLiteral("波特率："), iniChoice("QXBTL", DrawerBauds(), true));
    drawerForm->addRow(QStringLiteral("控 制 符(指令)："), iniChoice("QXSTR", DrawerCommands(), true));
    btTestDrawer = new QPushButton(QStringLiteral("测试钱箱"), drawer);
    btTestDrawer->setObjectName(QStringLiteral("btTestDrawer"));
    drawerForm->addRow(btTestDrawer);
    connect(btTestDrawer, &QPushButton::clicked, this, &TFormZT_Option::testDrawerClick);
    layout->addWidget(drawer, 1, 0);

    auto *devices = new QGroupBox(QStringLiteral("顾显配置 / 磁卡.IC卡读写器配置"), page);
    auto *deviceForm = new QFormLayout(devices);
    deviceForm->addRow(QStringLiteral("顾显 型号："), iniChoice("GXType", QStringList{QString()} + DisplayModels(), true));
    deviceForm->addRow(QStringLiteral("顾显 端口："), iniChoice("GXPort", DisplayPorts(), true));
    deviceForm->addRow(QStringLiteral("磁卡.IC卡读写器 型号："), iniChoice("CardType", QStringList{QString()} + CardReaderModels(), true));
    deviceForm->addRow(QStringLiteral("读写器 端口："), iniChoice("CardPort", CardReaderPorts(), true));
    // loadIni() puts nothing into the two key boxes, and saveIni() empties them once the devices
    // are saved. devicesShown() reads them directly because they are not in IniControls.
    CardChipKeyBox = CardKeyBox("CardChipKey", 6, devices);
    CardRfKeyBox = CardKeyBox("CardRfKey", 12, devices);
    deviceForm->addRow(QStringLiteral("IC卡密码(6位)："), CardChipKeyBox);
    deviceForm->addRow(QStringLiteral("非接触卡密码(12位)："), CardRfKeyBox);
    layout->addWidget(devices, 1, 1);

    auto *advertising = new QGroupBox(QStringLiteral("广告词配置"), page);
    auto *adLayout = new QGridLayout(advertising);
    AdvertisingLine = new QPlainTextEdit(advertising);
    AdvertisingLine->setObjectName(QStringLiteral("Adv_Word"));
    AdvertisingFont = new QFontComboBox(advertising);
    AdvertisingFont->setObjectName(QStringLiteral("Adv_FontName"));
    AdvertisingSize = new QSpinBox(advertising);
    AdvertisingSize->setObjectName(QStringLiteral("Adv_FontSize"));
    // load() uses the same lower limit of 6, so the two should be changed together.
    AdvertisingSize->setRange(6, 72);
    AdvertisingColour = new QComboBox(advertising);
    AdvertisingColour->setObjectName(QStringLiteral("Adv_FontColor"));
    for (const char *name : {"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray", "clSilver", "clRed", "clLime",
                             "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite"})
        AdvertisingColour->addItem(QLatin1String(name));
    // Allows a colour that is not among the sixteen names. rowsShown() passes the typed text
    // through ColourFromName() and ColourName() before storing it.
    AdvertisingColour->setEditable(true);
    adLayout->addWidget(AdvertisingLine, 0, 0, 1, 3);
    adLayout->addWidget(AdvertisingFont, 1, 0);
    adLayout->addWidget(AdvertisingSize, 1, 1);
    adLayout->addWidget(AdvertisingColour, 1, 2);
    // Each of the three controls refreshes the preview as soon as it changes. The slot takes no
    // arguments and reads the current values of all three, so the order in which the signals
    // arrive does not matter.
    connect(AdvertisingFont, &QFontComboBox::currentFontChanged, this, &TFormZT_Option::applyAdvertisingLook);
    connect(AdvertisingSize, &QSpinBox::valueChanged, this, &TFormZT_Option::applyAdvertisingLook);
    connect(AdvertisingColour, &QComboBox::currentTextChanged, this, &TFormZT_Option::applyAdvertisingLook);
    layout->addWidget(advertising, 2, 0, 1, 2);
    return page;
}

// Makes a page with an empty grid, one column for each title, and hands the grid back through the
// pointer to the caller's member. The page is the return value, ready to be a tab. An extra
// button, if given, goes below the grid on the right.
QWidget *TFormZT_Option::buildGridPage(QTableWidget **grid, const QStringList &titles, QPushButton *extra)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    *grid = new QTableWidget(0, int(titles.size()), page);
    (*grid)->setHorizontalHeaderLabels(titles);
    (*grid)->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(*grid);
    if (extra)
        layout->addWidget(extra, 0, Qt::AlignRight);
    return page;
}

// The seven sizes go into PageSizeBoxes under PageSize1 to PageSize7, which are also the column
// names that load() reads and rowsShown() writes.
QWidget *TFormZT_Option::buildPagingPage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    // The order ties each caption to its column: the first belongs to PageSize1 and the last to
    // PageSize7. A new window belongs at the end, with the loop limit raised, or existing sizes
    // would move to other windows.
    const char *windows[] = {"商品资料输入窗口", "商品资料选择窗口", "往来单位输入窗口", "往来单位选择窗口", "会员管理窗口", "会员卡清单窗口", "短信群发窗口"};
    for (int n = 1; n <= 7; ++n) {
        auto *box = new QSpinBox(page);
        box->setRange(0, 100000);
        box->setObjectName(QStringLiteral("PageSize%1").arg(n));
        PageSizeBoxes.insert(QStringLiteral("PageSize%1").arg(n), box);
        form->addRow(QString::fromUtf8(windows[n - 1]) + QStringLiteral("："), box);
    }
    auto *force = new QCheckBox(QStringLiteral("强制分页"), page);
    force->setObjectName(QStringLiteral("ForcePage"));
    // Filed with the business rules of the general page, since it is a yes/no column of the same
    // system row. No code of its own is needed to load or save it.
    SystemFlags.insert(QStringLiteral("ForcePage"), force);
    form->addRow(force);
    return page;
}

// The flag in each tuple chooses between a check box, which carries its own caption, and a line
// edit with a label beside it. The keys must match the SMS entries of IniItems.
QWidget *TFormZT_Option::buildMessagesPage()
{
    auto *page = new QWidget(this);
    auto *form = new QFormLayout(page);
    const std::tuple<const char *, const char *, bool> items[] = {{"msgCodeId", "微信账号(WID)：", false}, {"msgFirst", "模版消息抬头：", false},
                                                                  {"msgRemark", "模版消息备注：", false}, {"msgCz", "充值完成后发送通知消息", true},
                                                                  {"msgXf", "消费完成后发送通知消息", true}};
    for (const auto &[key, caption, flag] : items) {
        // The cast gives both branches of the conditional a common type; QCheckBox and QLineEdit
        // pointers do not convert to each other.
        QWidget *control = flag ? static_cast<QWidget *>(new QCheckBox(QString::fromUtf8(caption), page)) : new QLineEdit(page);
        control->setObjectName(QLatin1String(key));
        IniControls.insert(QStringLiteral("SMS/") + QLatin1String(key), control);
        if (flag)
            form->addRow(control);
        else
            form->addRow(QString::fromUtf8(caption), control);
    }
    return page;
}

QWidget *TFormZT_Option::buildOtherPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *attributes = new QGroupBox(QStringLiteral("商品属性"), page);
    auto *form = new QFormLayout(attributes);
    const char *labels[] = {"属性一：", "属性二：", "属性三：", "属性四："};
    // The boxes are named SX01 to SX04, in the order in which load() selects the columns and
    // rowsShown() appends the captions.
    for (int i = 0; i < 4; ++i) {
        AttributeBoxes[i] = new QLineEdit(attributes);
        AttributeBoxes[i]->setObjectName(QStringLiteral("SX0%1").arg(i + 1));
        AttributeBoxes[i]->setMaxLength(50);
        form->addRow(QString::fromUtf8(labels[i]), AttributeBoxes[i]);
    }
    layout->addWidget(attributes);
    layout->addStretch();
    return page;
}

// --- loading --------------------------------------------------------------------------------------

void TFormZT_Option::load()
{
    // Meant to run once, from the constructor: it appends rows and items and connects signals, so
    // a second call would double them. A query that fails or finds nothing leaves its controls as
    // they were built.
    db::Connection &c = FormDM->MainConnection;
    // The items must be in place before the system row is read below, because findData() can
    // select only an entry that is already there.
    for (QComboBox *box : {SystemChoices.value(QStringLiteral("JJ_GZFS")), SystemChoices.value(QStringLiteral("SJ_GZFS"))})
        c.forEachRow(QStringLiteral("select ZD, SM from GG_JGGZFS order by ZD"), {},
                     [&](const db::Row &row) { box->addItem(row.value(1).toString(), row.value(0)); });
    QSqlQuery system;
    if (c.run(system, QStringLiteral("select * from GG_XTBL")) && system.next()) {
        const auto value = [&](const QString &column) { return system.value(column); };
        for (auto box = SystemBoxes.cbegin(); box != SystemBoxes.cend(); ++box)
            box.value()->setText(value(box.key()).toString());
        for (auto flag = SystemFlags.cbegin(); flag != SystemFlags.cend(); ++flag)
            flag.value()->setChecked(value(flag.key()).toString() == Yes);
        // Boxes whose items carry codes are matched by data. The others fall through to the text:
        // a stored rate of 17 matches no item data and is put into the editable box as "17".
        for (auto choice = SystemChoices.cbegin(); choice != SystemChoices.cend(); ++choice) {
            const int at = choice.value()->findData(value(choice.key()));
            if (at >= 0)
                choice.value()->setCurrentIndex(at);
            else
                choice.value()->setCurrentText(value(choice.key()).toString());
        }
        for (auto size = PageSizeBoxes.cbegin(); size != PageSizeBoxes.cend(); ++size)
            size.value()->setValue(value(size.key()).toInt());
        AdvertisingLine->setPlainText(value(QStringLiteral("Adv_Word")).toString());
        AdvertisingFont->setCurrentFont(QFont(value(QStringLiteral("Adv_FontName")).toString()));
        // A null or zero size would fall below the spin box's range; toInt() gives 0 for a null
        // and qMax() raises it to 6.
        AdvertisingSize->setValue(qMax(6, value(QStringLiteral("Adv_FontSize")).toInt()));
        AdvertisingColour->setCurrentText(value(QStringLiteral("Adv_FontColor")).toString().isEmpty()
                                              ? QStringLiteral("clBlack")
                                              : value(QStringLiteral("Adv_FontColor")).toString());
    }
    // The defaults in effect (the customer may be the operator's own), with their names.
    for (const auto &[column, code, name] : {std::tuple{"DEFAULT_GHS", DefaultSupplier, SupplierName}, {"DEFAULT_KH", DefaultCustomer, CustomerName}}) {
        // Runs after the system row is shown, so a default in effect replaces the code put in the
        // box above. With no default, or one missing from the partner table, the box keeps the
        // stored code and the name label stays blank.
        QSqlQuery partner;
        if (!code.isEmpty() && c.run(partner, QStringLiteral("select BM, MC from BM_WLDW where BM = :b"), {{QStringLiteral("b"), code}}) && partner.next()) {
            SystemBoxes.value(QLatin1String(column))->setText(partner.value(0).toString());
            name->setText(partner.value(1).toString());
        }
    }

    // The row's XH is kept unseen under Qt::UserRole in the first cell. rowsShown() sends it back
    // with the new count, so saving does not depend on the row's place in the grid.
    c.forEachRow(QStringLiteral("select XH, XM, XSW, FW from GG_TB_XS order by XH"), {}, [&](const db::Row &row) {
        const int r = DecimalsGrid->rowCount();
        DecimalsGrid->insertRow(r);
        auto *name = readOnlyItem(row.value(1).toString());
        name->setData(Qt::UserRole, row.value(0));
        DecimalsGrid->setItem(r, 0, name);
        DecimalsGrid->setItem(r, 1, new QTableWidgetItem(row.value(2).isNull() ? QString() : row.value(2).toString()));
        DecimalsGrid->setItem(r, 2, readOnlyItem(row.value(3).toString()));
    });
    // Connected only after the rows are in, so that filling the grid is not checked as typing.
    // Each cell of column 1 holds its last accepted text under Qt::UserRole, and a refused entry
    // falls back to that.
    connect(DecimalsGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() != 1)
            return;
        const Outcome checked = CheckDecimalsText(QStringLiteral("保留小数位位数"), item->text());
        if (checked) {
            // Storing the text raises itemChanged once more. The second pass stores the same
            // value, which changes nothing and raises no signal, so the recursion ends there.
            item->setData(Qt::UserRole, item->text());
            return;
        }
        ui::ShowMsg(this, checked.message(), Caption, ui::IconNone);
        // Without the blocker, putting the old text back would raise itemChanged and run the check
        // again from inside its own handler.
        const QSignalBlocker quiet(DecimalsGrid);
        item->setText(item->data(Qt::UserRole).toString()); // the old value stays
    });
    // Records the loaded counts as accepted. Without this the first refused entry in a cell would
    // be replaced by an empty text instead of the loaded one.
    for (int r = 0; r < DecimalsGrid->rowCount(); ++r)
        DecimalsGrid->item(r, 1)->setData(Qt::UserRole, DecimalsGrid->item(r, 1)->text());

    if (AccountsGrid) {
        // A double click on the code column opens the subject chooser and takes the last code of
        // the chosen path. The cell is written only when a choice was made and the path is not
        // empty.
        connect(AccountsGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
            QStringList path;
            QString fullName, auxKind;
            if (column == 1 && ChooseSubjectPath(QStringLiteral("1"), path, fullName, auxKind, this) && !path.isEmpty())
                AccountsGrid->item(row, 1)->setText(path.last());
        });
        c.forEachRow(QStringLiteral("select ID, KMMC, KMBM from GG_KM order by ID"), {}, [&](const db::Row &row) {
            const int r = AccountsGrid->rowCount();
            AccountsGrid->insertRow(r);
            auto *name = readOnlyItem(row.value(1).toString());
            name->setData(Qt::UserRole, row.value(0));
            AccountsGrid->setItem(r, 0, name);
            AccountsGrid->setItem(r, 1, new QTableWidgetItem(row.value(2).toString()));
        });
    }

    // Grid rows and m_columns share their index from here on, and userColumnsShown() relies on
    // that. If loading fails, the list and the grid both stay empty.
    if (const Result<QList<UserColumn>> columns = LoadUserColumns(c))
        m_columns = columns.value();
    ColumnsGrid->setRowCount(int(m_columns.size()));
    for (int r = 0; r < m_columns.size(); ++r) {
        const UserColumn &column = m_columns[r];
        ColumnsGrid->setItem(r, 0, readOnlyItem(QString::number(column.position)));
        ColumnsGrid->setItem(r, 1, readOnlyItem(column.name));
        ColumnsGrid->setItem(r, 2, new QTableWidgetItem(column.description));
        auto *type = choiceBox(ColumnsGrid, {TextColumnType, NumberColumnType});
        type->setCurrentText(column.type);
        ColumnsGrid->setCellWidget(r, 3, type);
        ColumnsGrid->setItem(r, 4, new QTableWidgetItem(column.width));
        ColumnsGrid->setItem(r, 5, new QTableWidgetItem(column.decimals));
        // Connected after the stored type, width and decimals are in place, so loading does not
        // replace them with the defaults of the type. When the user picks another type, the row as
        // shown gets that type's defaults, and the width and decimals are written back to the
        // grid.
        connect(type, &QComboBox::currentTextChanged, this, [this, r](const QString &chosen) {
            UserColumn proposed = userColumnsShown().value(r);
            proposed.type = chosen;
            ApplyColumnTypeDefaults(proposed);
            ColumnsGrid->item(r, 4)->setText(proposed.width);
            ColumnsGrid->item(r, 5)->setText(proposed.decimals);
        });
    }

    QSqlQuery attributes;
    if (c.run(attributes, QStringLiteral("select SX01, SX02, SX03, SX04 from GG_SX")) && attributes.next())
        for (int i = 0; i < 4; ++i)
            AttributeBoxes[i]->setText(attributes.value(i).toString());
    loadIni();
    // The change signals do not fire for a control whose loaded value equals its initial one, so
    // the preview is brought up to date once here.
    applyAdvertisingLook();
}

void TFormZT_Option::loadIni()
{
    // Devices and switches come through the counter settings and not straight from the file. The
    // lookups below do not test for null, so each key of DeviceBoxes and SwitchBoxes needs its
    // control on the counter page.
    const CounterDevices devices = LoadedCounterDevices();
    for (const auto &[key, member] : DeviceBoxes)
        qobject_cast<QComboBox *>(IniControls.value(QStringLiteral("Public/") + QLatin1String(key)))->setCurrentText(devices.*member);
    const CounterSwitches switches = ReadCounterSwitches();
    for (const auto &[key, member] : SwitchBoxes)
        qobject_cast<QCheckBox *>(IniControls.value(QStringLiteral("POS/") + QLatin1String(key)))->setChecked(switches.*member);
    for (const IniItem &item : IniItems) {
        QWidget *control = IniControls.value(iniName(item));
        if (!control)
            continue;
        const QVariant fallback = iniDefault(iniName(item));
        const QString section = QLatin1String(item.section), key = QLatin1String(item.key);
        // The widget type picks the reader. For a combo box the kind decides: Index selects by
        // number, and otherwise the text is set. The variable declared in the third condition
        // stays in scope for the last branch, which is null-tested there.
        if (auto *box = qobject_cast<QCheckBox *>(control))
            box->setChecked(DefaultIni->readBool(section, key, fallback.toBool()));
        else if (auto *line = qobject_cast<QLineEdit *>(control))
            line->setText(DefaultIni->readString(section, key, fallback.toString()));
        else if (auto *choice = qobject_cast<QComboBox *>(control); choice && item.kind == IniKind::Index)
            choice->setCurrentIndex(DefaultIni->readInteger(section, key, fallback.toInt()));
        else if (choice)
            choice->setCurrentText(DefaultIni->readString(section, key, fallback.toString()));
    }
}

// Collects the device settings as they stand on the page, saved or not, so that saving and the
// drawer test work from the same values.
CounterDevices TFormZT_Option::devicesShown() const
{
    CounterDevices devices;
    for (const auto &[key, member] : DeviceBoxes)
        devices.*member = qobject_cast<QComboBox *>(IniControls.value(QStringLiteral("Public/") + QLatin1String(key)))->currentText();
    devices.cardChipKey = CardChipKeyBox->text();
    devices.cardRfKey = CardRfKeyBox->text();
    return devices;
}

// Saves the devices first, because that step can be refused; on a refusal the switches and the
// other keys are not written. It hands the reason back to btSaveClick() and shows nothing itself.
Outcome TFormZT_Option::saveIni()
{
    if (const Outcome devices = SaveCounterDevices(devicesShown(), IsAdministrator()); !devices)
        return devices;
    // Reached only when the devices were saved. After a refusal the typed keys stay in their
    // boxes, so they need not be entered again.
    CardChipKeyBox->clear();
    CardRfKeyBox->clear();
    CounterSwitches switches;
    for (const auto &[key, member] : SwitchBoxes)
        switches.*member = qobject_cast<QCheckBox *>(IniControls.value(QStringLiteral("POS/") + QLatin1String(key)))->isChecked();
    if (!WriteCounterSwitches(switches))
        return Outcome::failure(QStringLiteral("无法写入设置文件") + DefaultIni->path());
    // Mirrors loadIni() branch for branch. A kind or control type changed in one must be changed
    // in the other, or a position would be written where a text is later read.
    for (const IniItem &item : IniItems) {
        QWidget *control = IniControls.value(iniName(item));
        const QString section = QLatin1String(item.section), key = QLatin1String(item.key);
        if (auto *box = qobject_cast<QCheckBox *>(control))
            DefaultIni->writeBool(section, key, box->isChecked());
        else if (auto *line = qobject_cast<QLineEdit *>(control))
            DefaultIni->writeString(section, key, line->text());
        else if (auto *choice = qobject_cast<QComboBox *>(control); choice && item.kind == IniKind::Index)
            DefaultIni->writeInteger(section, key, choice->currentIndex());
        else if (choice)
            DefaultIni->writeString(section, key, choice->currentText());
    }
    return {};
}

// Shows the advertising text in the chosen font, size and colour. It changes only the look of the
// edit box; what gets stored is read from the controls by rowsShown().
void TFormZT_Option::applyAdvertisingLook()
{
    QFont font = AdvertisingFont->currentFont();
    font.setPointSize(AdvertisingSize->value());
    AdvertisingLine->setFont(font);
    QPalette palette = AdvertisingLine->palette();
    palette.setColor(QPalette::Text, ColourFromName(AdvertisingColour->currentText()));
    AdvertisingLine->setPalette(palette);
}

// --- actions --------------------------------------------------------------------------------------

QList<UserColumn> TFormZT_Option::userColumnsShown() const
{
    // Starts from the loaded columns so that position and name, which the grid shows read-only,
    // are carried over, and then overlays the four editable values row by row.
    QList<UserColumn> columns = m_columns;
    for (int r = 0; r < columns.size(); ++r) {
        columns[r].description = ColumnsGrid->item(r, 2)->text();
        // The type lives in a combo box placed over the cell, not in a table item, so it is read
        // from the cell widget.
        columns[r].type = qobject_cast<QComboBox *>(ColumnsGrid->cellWidget(r, 3))->currentText();
        columns[r].width = ColumnsGrid->item(r, 4)->text();
        columns[r].decimals = ColumnsGrid->item(r, 5)->text();
    }
    return columns;
}

// Gathers the database side of the dialog without writing anything. The maps supply the system row
// under its column names, and the special cases below replace or add entries; the grids and
// attribute captions go into lists of their own.
AccountOptionRows TFormZT_Option::rowsShown() const
{
    AccountOptionRows rows;
    for (auto box = SystemBoxes.cbegin(); box != SystemBoxes.cend(); ++box)
        rows.systemRow.insert(box.key(), box.value()->text());
    for (auto flag = SystemFlags.cbegin(); flag != SystemFlags.cend(); ++flag)
        rows.systemRow.insert(flag.key(), flag.value()->isChecked() ? Yes : QStringLiteral("F"));
    for (auto choice = SystemChoices.cbegin(); choice != SystemChoices.cend(); ++choice) {
        // Valid item data is the code to store. Boxes without data, such as the tax rate and the
        // stock-count price, store their text.
        const QVariant data = choice.value()->currentData();
        rows.systemRow.insert(choice.key(), data.isValid() ? data : QVariant(choice.value()->currentText()));
    }
    for (auto size = PageSizeBoxes.cbegin(); size != PageSizeBoxes.cend(); ++size)
        rows.systemRow.insert(size.key(), size.value()->value());
    // Replaces the text inserted above by a number, or by a null when the box is blank: " 95 "
    // becomes 95.0 and "" becomes a null, so an empty rate stays distinct from zero.
    for (const char *number : {"JF", "DX", "QCDZ_BL"}) {
        const QString text = rows.systemRow.value(QLatin1String(number)).toString().trimmed();
        rows.systemRow.insert(QLatin1String(number), text.isEmpty() ? QVariant() : QVariant(text.toDouble()));
    }
    // The same conversion for the tax rate, which comes from SystemChoices and not from a text
    // box.
    const QString rate = rows.systemRow.value(QStringLiteral("RT")).toString().trimmed();
    rows.systemRow.insert(QStringLiteral("RT"), rate.isEmpty() ? QVariant() : QVariant(rate.toDouble()));
    // The four advertising values are not in the maps, so they are added one by one under the
    // names load() reads.
    rows.systemRow.insert(QStringLiteral("Adv_Word"), AdvertisingLine->toPlainText());
    rows.systemRow.insert(QStringLiteral("Adv_FontName"), AdvertisingFont->currentFont().family());
    rows.systemRow.insert(QStringLiteral("Adv_FontSize"), AdvertisingSize->value());
    rows.systemRow.insert(QStringLiteral("Adv_FontColor"), ColourName(ColourFromName(AdvertisingColour->currentText())));
    for (int r = 0; r < DecimalsGrid->rowCount(); ++r)
        rows.decimals.append({DecimalsGrid->item(r, 0)->data(Qt::UserRole).toInt(), DecimalsGrid->item(r, 1)->text()});
    // The pointer test in the loop condition skips the accounts when their page was not built,
    // which leaves accountCodes empty.
    for (int r = 0; AccountsGrid && r < AccountsGrid->rowCount(); ++r)
        rows.accountCodes.append({AccountsGrid->item(r, 0)->data(Qt::UserRole).toInt(), AccountsGrid->item(r, 1)->text()});
    for (QLineEdit *box : AttributeBoxes)
        rows.attributeCaptions << box->text();
    rows.userColumns = userColumnsShown();
    return rows;
}

// The database is written only after the workstation settings were accepted. Either failure ends
// in the same message with its own reason, and the dialog stays open with the entries in place. It
// also stays open after a successful save.
void TFormZT_Option::btSaveClick()
{
    Outcome saved = saveIni();
    if (saved)
        saved = SaveAccountOptions(FormDM->MainConnection, rowsShown());
    if (!saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message(), ui::IconWarning);
        return;
    }
    ui::ShowMsg(this, QStringLiteral("保存成功！"));
}

// Works from the grid as shown, so edits that were not saved take part. The other pages are not
// saved by this button.
void TFormZT_Option::rebuildColumnsClick()
{
    if (const Outcome rebuilt = RebuildUserColumns(FormDM->MainConnection, userColumnsShown()); !rebuilt) {
        ui::ShowError(this, QStringLiteral("重新生成字段失败！"), rebuilt.message(), ui::IconWarning);
        return;
    }
    ui::ShowMsg(this, QStringLiteral("重新生成字段成功！"));
}

void TFormZT_Option::testDrawerClick()
{
    // Takes the settings on the page, so a port or command can be tried before it is saved.
    const CounterDevices devices = devicesShown();
    // This check has to come before TryDrawerSettings(), so that refused settings are neither
    // applied nor used to open the drawer. The reason for the refusal is shown to the user.
    if (const Outcome allowed = DrawerProgramAllowed(devices, IsAdministrator()); !allowed) {
        ui::ShowMsg(this, allowed.message(), Caption, ui::IconWarning);
        return;
    }
    TryDrawerSettings(devices);
    OpenCashDrawer();
}

void TFormZT_Option::partnerTyped(const QString &kind)
{
    // The kind selects the code box, the name label and the wording of the message; a value other
    // than "GHS" means the customer.
    const bool supplier = kind == QLatin1String("GHS");
    QLineEdit *box = SystemBoxes.value(supplier ? QStringLiteral("DEFAULT_GHS") : QStringLiteral("DEFAULT_KH"));
    QLabel *name = supplier ? SupplierName : CustomerName;
    const QString text = box->text().trimmed();
    db::Dataset partners(&FormDM->MainConnection);
    // The typed text is matched as an exact code or as a part of the JP column, so either a code
    // or a fragment will do. Both are bound as parameters, not spliced into the statement.
    partners.open(QStringLiteral("select BM, MC from BM_WLDW where BM = :t or ") + db::containsSql(QStringLiteral("JP"), QStringLiteral("p"))
                      + QStringLiteral(" order by BM"),
                  {{QStringLiteral("t"), text.isEmpty() ? QStringLiteral("@@空值@@") : text}, {QStringLiteral("p"), db::containsPattern(text, 50)}});
    // Blank text means no default: it clears the code and name without a message, whatever the
    // query returned. Text that finds nothing is cleared too, but with a warning, so an unknown
    // code is not left in the box.
    if (text.isEmpty() || partners.isEmpty()) {
        if (!text.isEmpty())
            ui::ShowMsg(this, supplier ? QStringLiteral("无符合条件的供货商！") : QStringLiteral("无符合条件的客户！"), Caption, ui::IconWarning);
        box->clear();
        name->clear();
        return;
    }
    PickPartnerFromList(partners, this);
    // Code and name are read from the dataset's current row after the pick, so a typed fragment is
    // replaced by a full code.
    box->setText(partners[QStringLiteral("BM")].asString());
    name->setText(partners[QStringLiteral("MC")].asString());
}
