/*
 * Edits one repair order in a modal window. A number put into Edit_ID is opened by loadNumber into
 * SQL_ZB (the header row) and SQL_MX (the lines), and showOrder then draws the boxes from that
 * row. Entries travel the other way into the same row: free text on each key, codes, phrases and
 * the quantity on leaving the box, and the date when save runs. An "edited" property on a box
 * tells the user's typing from text set by code. The row is stored by save, and btSaveClick adds
 * printing, the next order or closing.
 */
#include "sales/forms/FormSH_InputWXD.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "core/forms/DocumentControls.h"
#include "core/forms/FoundGoods.h"
#include "core/forms/DocumentFrame.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "sales/RepairOrders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace document_form;

constexpr int InputTag = 9;       // every input of an editable order
constexpr int EditableFromTag = 5; // EnableEditControls' threshold
const QString SettingsSection = QStringLiteral("WXD");
// The keys are crossed as the stored settings files have them: "打印维修单" under ContinueAdd,
// "继续登记" under PrintBill.
const QString PrintKey = QStringLiteral("ContinueAdd");
const QString ContinueKey = QStringLiteral("PrintBill");

// InputTag is the mark by which the EnableEditControls call in showEditState picks out the order's
// inputs. A box made without it would not follow the order's editable state.
QLineEdit *input(QWidget *parent, const QString &name)
{
    return box(parent, name, false, InputTag);
}

// Tagged like its box so that the two are switched together. The click handlers still test
// m_editable themselves before opening a picker.
QPushButton *dotsButton(QWidget *parent, const QString &name)
{
    QPushButton *button = pushButton(parent, name, QStringLiteral("…"));
    button->setFixedWidth(28);
    setTag(button, InputTag);
    return button;
}

// A box with its "…" button in one cell.
QWidget *withButton(QWidget *parent, QLineEdit *edit, QPushButton *button)
{
    // The layout makes the box and its button children of this cell, so they are no longer direct
    // children of the header panel, though still descendants of the window.
    auto *cell = new QWidget(parent);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(edit, 1);
    row->addWidget(button);
    return cell;
}

} // namespace

// An empty id asks the private constructor for a fresh number. CreateForOrder with an empty id
// would end the same way.
TFormSH_InputWXD::TFormSH_InputWXD(QWidget *owner) : TFormSH_InputWXD(owner, QString()) {}

TFormSH_InputWXD *TFormSH_InputWXD::CreateForOrder(QWidget *owner, const QString &id)
{
    return new TFormSH_InputWXD(owner, id);
}

// The order of steps matters. The controls are built and connected before anything is filled, and
// showNumber comes last because loading an order writes into the boxes, the department list and
// the date picker prepared above it.
TFormSH_InputWXD::TFormSH_InputWXD(QWidget *owner, const QString &id)
    : QDialog(owner), SQL_ZB(&FormDM->MainConnection), SQL_MX(&FormDM->MainConnection), SQL_BM(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormSH_InputWXD"));
    setWindowTitle(QStringLiteral("维修登记"));
    buildControls();
    connectControls();
    // A new order keeps this time, since loadNumber sets the picker only for an order that already
    // exists.
    const QDateTime now = ServerDate();
    DateTimePicker1->setDateTime(now.isValid() ? now : QDateTime::currentDateTime());
    CheckBox1->setChecked(DefaultIni->readBool(SettingsSection, PrintKey, false));
    CheckBox2->setChecked(DefaultIni->readBool(SettingsSection, ContinueKey, false));
    (void)FillDeptList(SQL_BM, false, true, false);
    fillCombo(ComboBox_BM, SQL_BM, true);
    InstallEnterToTab(this);
    // The number from NextDocNumber is a proposal. The order may be stored under another one,
    // which save handles.
    showNumber(id.isEmpty() ? NextDocNumber(RepairKind, {RepairHeaderTable}) : id);
    if (m_isNew && m_editable)
        Edit_DWBM->setFocus();
}

// --- controls -------------------------------------------------------------------------------------

void TFormSH_InputWXD::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildHeader());
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("点击[保存]后："), this));
    CheckBox1 = new QCheckBox(QStringLiteral("打印维修单"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("继续登记"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    buttons->addWidget(CheckBox1);
    buttons->addWidget(CheckBox2);
    buttons->addStretch();
    btSave = pushButton(this, QStringLiteral("btSave"), QStringLiteral("保存(&S)"));
    btDelete = pushButton(this, QStringLiteral("btDelete"), QStringLiteral("删除(&D)"));
    btPrint = pushButton(this, QStringLiteral("btPrint"), QStringLiteral("打印(&P)"));
    btExit = pushButton(this, QStringLiteral("btExit"), QStringLiteral("退出(&E)"));
    // Dialog buttons are auto-default unless told otherwise, and Enter in a box would press one of
    // them. Here Enter is meant to move on to the next input, which InstallEnterToTab sets up.
    for (QPushButton *button : {btSave, btDelete, btPrint, btExit}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    resize(720, 420);
}

QWidget *TFormSH_InputWXD::buildHeader()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    // The label goes into the given column and its control into the next. A call with column 0 and
    // span 5 therefore fills columns 0 to 5: the label in 0, the box in 1 to 5.
    const auto put = [&](int row, int column, const QString &label, QWidget *control, int span = 1) {
        grid->addWidget(new QLabel(label, panel), row, column);
        grid->addWidget(control, row, column + 1, 1, span);
    };
    Edit_ID = box(panel, QStringLiteral("Edit_ID"));
    DateTimePicker1 = new QDateTimeEdit(panel);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    DateTimePicker1->setCalendarPopup(true);
    setTag(DateTimePicker1, InputTag);
    ComboBox_BM = comboBox(panel, QStringLiteral("ComboBox_BM"), InputTag);
    put(0, 0, QStringLiteral("单    号："), Edit_ID);
    put(0, 2, QStringLiteral("登记日期："), DateTimePicker1);
    put(0, 4, QStringLiteral("部    门："), ComboBox_BM);

    Edit_DWBM = input(panel, QStringLiteral("Edit_DWBM"));
    btDW = dotsButton(panel, QStringLiteral("btDW"));
    Edit_DWMC = input(panel, QStringLiteral("Edit_DWMC"));
    Edit_LXDH = input(panel, QStringLiteral("Edit_LXDH"));
    Edit_DWDZ = input(panel, QStringLiteral("Edit_DWDZ"));
    put(1, 0, QStringLiteral("客    户："), withButton(panel, Edit_DWBM, btDW));
    grid->addWidget(Edit_DWMC, 1, 2, 1, 2);
    put(1, 4, QStringLiteral("电    话："), Edit_LXDH);
    put(2, 0, QStringLiteral("地    址："), Edit_DWDZ, 5);

    Edit_KHSM = input(panel, QStringLiteral("Edit_KHSM"));
    btKHSM = dotsButton(panel, QStringLiteral("btKHSM"));
    put(3, 0, QStringLiteral("客户申明："), withButton(panel, Edit_KHSM, btKHSM), 5);

    Edit_SPBM = input(panel, QStringLiteral("Edit_SPBM"));
    btSP = dotsButton(panel, QStringLiteral("btSP"));
    Edit_SPMC = input(panel, QStringLiteral("Edit_SPMC"));
    put(4, 0, QStringLiteral("商    品："), withButton(panel, Edit_SPBM, btSP));
    grid->addWidget(Edit_SPMC, 4, 2, 1, 4);
    for (int at = 0; at < 4; ++at) {
        Edit_SX[at] = input(panel, QStringLiteral("Edit_SX0%1").arg(at + 1));
        // Two attributes share a row. The first (at = 0) gets row 5 with its label in column 0 and
        // its box over columns 1 and 2; the second (at = 1) gets row 5, label in column 3, box in
        // column 4; the third starts row 6.
        put(5 + at / 2, (at % 2) * 3, AttributeCaptions[size_t(at)] + QStringLiteral("："), Edit_SX[at], at % 2 ? 1 : 2);
    }
    Edit_SPSL = input(panel, QStringLiteral("Edit_SPSL"));
    Edit_JLDW = input(panel, QStringLiteral("Edit_JLDW"));
    btJLDW = dotsButton(panel, QStringLiteral("btJLDW"));
    put(7, 0, QStringLiteral("数    量："), Edit_SPSL);
    put(7, 3, QStringLiteral("计量单位："), withButton(panel, Edit_JLDW, btJLDW));
    Edit_GMRQ = input(panel, QStringLiteral("Edit_GMRQ"));
    Edit_BXQZ = input(panel, QStringLiteral("Edit_BXQZ"));
    CheckBox_BXQN = new QCheckBox(QStringLiteral("保修期内"), panel);
    CheckBox_BXQN->setObjectName(QStringLiteral("CheckBox_BXQN"));
    setTag(CheckBox_BXQN, InputTag);
    put(8, 0, QStringLiteral("购买日期："), Edit_GMRQ);
    put(8, 2, QStringLiteral("保修期至："), Edit_BXQZ);
    grid->addWidget(CheckBox_BXQN, 8, 4);
    Edit_GZMS = input(panel, QStringLiteral("Edit_GZMS"));
    btGZMS = dotsButton(panel, QStringLiteral("btGZMS"));
    put(9, 0, QStringLiteral("故障描述："), withButton(panel, Edit_GZMS, btGZMS), 5);
    Edit_BZ = input(panel, QStringLiteral("Edit_BZ"));
    put(10, 0, QStringLiteral("备    注："), Edit_BZ, 5);

    for (QLineEdit *edit : {Edit_DWMC, Edit_LXDH, Edit_DWDZ, Edit_SPMC, Edit_SX[0], Edit_SX[1], Edit_SX[2], Edit_SX[3], Edit_GMRQ,
                            Edit_BXQZ, Edit_BZ})
        edit->setProperty("freeText", true);
    // One table serves both directions: showOrder fills the listed boxes from their fields,
    // connectControls wires the free-text ones back to the same fields, and boxOf finds the box to
    // focus when a field is missing. The department and the warranty check box are absent because
    // their controls are not line edits.
    m_boxes = {{Edit_DWMC, QStringLiteral("DWMC")}, {Edit_LXDH, QStringLiteral("LXDH")}, {Edit_DWDZ, QStringLiteral("DWDZ")},
               {Edit_SPMC, QStringLiteral("SPMC")}, {Edit_SX[0], QStringLiteral("SX01")}, {Edit_SX[1], QStringLiteral("SX02")},
               {Edit_SX[2], QStringLiteral("SX03")}, {Edit_SX[3], QStringLiteral("SX04")}, {Edit_SPSL, QStringLiteral("SPSL")},
               {Edit_GMRQ, QStringLiteral("GMRQ")}, {Edit_BXQZ, QStringLiteral("BXQZ")}, {Edit_BZ, QStringLiteral("BZ")},
               {Edit_DWBM, QStringLiteral("DWBM")}, {Edit_SPBM, QStringLiteral("SPBM")}, {Edit_KHSM, QStringLiteral("KHSM")},
               {Edit_GZMS, QStringLiteral("GZMS")}, {Edit_JLDW, QStringLiteral("JLDW")}};
    return panel;
}

// Writing back hangs on textEdited, clicked and activated, which Qt sends for user actions and not
// for setText or setChecked. So showOrder can redraw the controls without writing their values
// into the row again.
void TFormSH_InputWXD::connectControls()
{
    connect(Edit_ID, &QLineEdit::textEdited, this, [this] { Edit_ID->setProperty("edited", true); });
    connect(Edit_ID, &QLineEdit::editingFinished, this, [this] { loadNumber(); });
    // Boxes typed freely: the field follows every key (the number, code and phrase boxes on leaving).
    for (const auto &[edit, field] : m_boxes) {
        // The init-capture gives the handler its own copy of the field name, which it needs long
        // after this loop has ended.
        if (edit->property("freeText").toBool())
            connect(edit, &QLineEdit::textEdited, this, [this, field = field](const QString &text) { writeField(field, text); });
    }
    connect(Edit_SPSL, &QLineEdit::textEdited, this, [this] { Edit_SPSL->setProperty("edited", true); });
    connect(Edit_SPSL, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also fires when the box is left untouched. Without this test, merely
        // passing through would write the field.
        if (!Edit_SPSL->property("edited").toBool())
            return;
        // Cleared before parsing, because a message box takes the focus and can make
        // editingFinished fire a second time; that second pass then finds nothing to do.
        Edit_SPSL->setProperty("edited", false);
        double quantity = 0;
        const QString text = Edit_SPSL->text().trimmed();
        // An emptied box stores null, not 0. Text such as "2.5" stores 2.5, and text that cannot
        // be parsed is replaced by the stored quantity through showOrder.
        if (text.isEmpty())
            writeField(QStringLiteral("SPSL"), QVariant());
        else if (TryParseDecimal(this, text, QStringLiteral("数量"), quantity))
            writeField(QStringLiteral("SPSL"), quantity);
        else
            showOrder();
    });
    connect(CheckBox_BXQN, &QCheckBox::clicked, this,
            [this](bool checked) { writeField(QStringLiteral("BXQN"), checked ? QStringLiteral("T") : QStringLiteral("F")); });
    connect(ComboBox_BM, &QComboBox::activated, this, [this](int index) {
        writeField(QStringLiteral("BMBM"), ComboBox_BM->itemData(index));
        // The combo was filled from SQL_BM, so the two must keep the same rows in the same order.
        // Items count from 0 and records from 1: choosing item 2 moves to record 3, whose MZ
        // becomes the department name stored beside the code.
        SQL_BM.setRecNo(index + 1);
        writeField(QStringLiteral("BMMC"), SQL_BM[QStringLiteral("MZ")].value());
    });
    for (QLineEdit *code : {Edit_DWBM, Edit_SPBM})
        connect(code, &QLineEdit::textEdited, this, [code] { code->setProperty("edited", true); });
    connect(Edit_DWBM, &QLineEdit::editingFinished, this, [this] {
        if (Edit_DWBM->property("edited").toBool())
            customerEntered(Edit_DWBM->text().trimmed(), true);
    });
    connect(btDW, &QPushButton::clicked, this, [this] {
        QString code, name;
        // The false tells customerEntered that the code was chosen from a list and not typed, and
        // it passes this on to the lookup.
        if (m_editable && ChoosePartner(code, name, QStringLiteral("KH"), this))
            customerEntered(code, false);
    });
    connect(Edit_SPBM, &QLineEdit::editingFinished, this, [this] {
        if (Edit_SPBM->property("edited").toBool())
            itemEntered(Edit_SPBM->text().trimmed(), true);
    });
    connect(btSP, &QPushButton::clicked, this, [this] {
        QStringList codes;
        // The picker can return several codes, but an order has one item, so the first is taken.
        // Confirming without a choice changes nothing.
        if (m_editable && ChooseProducts(ProductQuery{QString(), true}, codes, this) && !codes.isEmpty())
            itemEntered(codes.first(), false);
    });
    connectPhrase(Edit_KHSM, btKHSM, StatementPhrase);
    connectPhrase(Edit_GZMS, btGZMS, FaultPhrase);
    connectPhrase(Edit_JLDW, btJLDW, UnitPhrase);
    connect(btSave, &QPushButton::clicked, this, [this] { (void)btSaveClick(); });
    connect(btDelete, &QPushButton::clicked, this, &TFormSH_InputWXD::btDeleteClick);
    connect(btPrint, &QPushButton::clicked, this, &TFormSH_InputWXD::btPrintClick);
    connect(btExit, &QPushButton::clicked, this, &TFormSH_InputWXD::reject);
}

// Serves the three boxes whose text comes from a code table. The handlers hold a reference to
// member and not a copy, so the object passed in must live as long as the window.
void TFormSH_InputWXD::connectPhrase(QLineEdit *box, QPushButton *button, const PhraseMember &member)
{
    connect(box, &QLineEdit::textEdited, this, [box] { box->setProperty("edited", true); });
    connect(box, &QLineEdit::editingFinished, this, [this, box, &member] {
        if (box->property("edited").toBool())
            takePhrase(box, member, box->text().trimmed());
    });
    connect(button, &QPushButton::clicked, this, [this, box, &member] {
        QString code, name;
        // A picked phrase comes from the table itself and is stored directly, without the matching
        // that takePhrase does for typed text.
        if (m_editable && ChooseCode(code, name, CodeTableQuery{member.title, QString(), member.table}, this)) {
            writeField(member.field, name);
            box->setText(name);
        }
    });
}

// --- the order ------------------------------------------------------------------------------------

void TFormSH_InputWXD::showNumber(const QString &id)
{
    Edit_ID->setText(id);
    // setText does not raise textEdited, so the flag is set by hand; otherwise loadNumber would
    // return at its first test.
    Edit_ID->setProperty("edited", true);
    loadNumber();
}

// Opens the order whose number stands in Edit_ID, or starts a new one if that number has no row. A
// refusal, whether for an empty number, a missing right or a failed read, closes both datasets,
// clears the number and redraws the window from no order.
void TFormSH_InputWXD::loadNumber()
{
    if (!Edit_ID->property("edited").toBool())
        return;
    Edit_ID->setProperty("edited", false);
    // Both datasets are closed before anything about the new number is decided, so no outcome can
    // leave the previous order showing under it.
    SQL_MX.close();
    SQL_ZB.close();
    const QString id = Edit_ID->text().trimmed();
    const auto refuse = [this] {
        SQL_MX.close();
        SQL_ZB.close();
        Edit_ID->clear();
        showOrder();
    };
    if (id.isEmpty() || DocRightDenied(RepairKind, QStringLiteral("See")))
        return refuse();
    if (const Outcome opened = OpenRepairOrder(FormDM->MainConnection, id, SQL_ZB, SQL_MX); !opened) {
        refuse();
        ui::ShowError(this, QStringLiteral("打开单据失败！"), opened.message());
        return;
    }
    (void)ApplyFieldFormats(SQL_ZB);
    // Finding no row is not an error: it makes this a new order, if the operator may add one. The
    // flag is later handed to SaveRepairOrder.
    m_isNew = SQL_ZB.isEmpty();
    if (m_isNew) {
        if (DocRightDenied(RepairKind, QStringLiteral("Add")))
            return refuse();
        StartRepairOrder(SQL_ZB, id);
    } else {
        // The operator's own orders open without a further right. Because && stops early,
        // SEE_ALL_DJ is asked for only when ZDR names somebody else.
        if (SQL_ZB[QStringLiteral("ZDR")].asString() != CurrentOperatorName && OtherRightDenied(this, QStringLiteral("SEE_ALL_DJ")))
            return refuse();
        DateTimePicker1->setDateTime(SQL_ZB[QStringLiteral("RQ")].asDateTime());
    }
    showOrder();
}

// Redraws the controls from the current SQL_ZB row, or blanks them when there is none. Clearing
// the flags matters as much as the text: a box just redrawn must not start a lookup when the user
// leaves it.
void TFormSH_InputWXD::showOrder()
{
    const bool open = SQL_ZB.isActive() && !SQL_ZB.isEmpty();
    for (const auto &[edit, field] : m_boxes) {
        edit->setText(open ? SQL_ZB[field].asString() : QString());
        edit->setProperty("edited", false);
    }
    // Replaces the text the loop has just set with the plain number, so 2.50 shows as 2.5. The
    // null test keeps an unset quantity from appearing as a figure.
    if (open && !SQL_ZB[QStringLiteral("SPSL")].isNull())
        Edit_SPSL->setText(QString::number(SQL_ZB[QStringLiteral("SPSL")].asFloat()));
    CheckBox_BXQN->setChecked(open && SQL_ZB[QStringLiteral("BXQN")].asString() == QLatin1String("T"));
    showCode(ComboBox_BM, open ? SQL_ZB[QStringLiteral("BMBM")].asString() : QString());
    showEditState();
}

// The one place that sets m_editable, which the pickers, saving, printing and the question on
// closing rely on. It has to run after each change of the open order, and showOrder sees to that.
void TFormSH_InputWXD::showEditState()
{
    m_editable = RepairOrderEditable(SQL_ZB);
    EnableEditControls(this, m_editable, EditableFromTag);
    CheckBox_BXQN->setEnabled(m_editable);
    btSave->setEnabled(m_editable);
    btDelete->setEnabled(m_editable);
}

// Puts a single value into the header row and posts it at once; without an open row it does
// nothing. The post settles the value in the dataset, while storing the order remains the work of
// save. Until then HasUnsavedChanges decides whether done asks.
void TFormSH_InputWXD::writeField(const QString &field, const QVariant &value)
{
    if (!SQL_ZB.isActive() || SQL_ZB.isEmpty())
        return;
    if (SQL_ZB.state() == db::DatasetState::Browse)
        SQL_ZB.edit();
    SQL_ZB[field].setValue(value);
    SQL_ZB.post();
}

// Gives nullptr for a field without a line edit, such as BMBM, so callers must test the result.
QLineEdit *TFormSH_InputWXD::boxOf(const QString &field) const
{
    for (const auto &[edit, name] : m_boxes) {
        if (name == field)
            return edit;
    }
    return nullptr;
}

// A match is stored as the table has it. Without one the picker opens with the typed text, and
// cancelling puts the stored phrase back into the box. After a read error the field keeps its
// value and the typed text stays visible.
void TFormSH_InputWXD::takePhrase(QLineEdit *box, const PhraseMember &member, const QString &typed)
{
    box->setProperty("edited", false);
    const Result<std::optional<QString>> match = MatchPhrase(FormDM->MainConnection, member, typed);
    if (!match) {
        ui::ShowError(this, QStringLiteral("读取失败！"), match.message());
        return;
    }
    QString text;
    if (match->has_value()) {
        text = match.value().value();
    } else {
        QString code;
        if (!ChooseCode(code, text, CodeTableQuery{member.title, typed, member.table}, this)) {
            box->setText(SQL_ZB[member.field].asString());
            return;
        }
    }
    writeField(member.field, text);
    box->setText(text);
}

// Looks up customers by the text or code, settles on one and copies it into the order's row. A
// failed read, no hit or no choice leaves the row as it was. The copy goes into SQL_ZB and not
// into the boxes, hence the redraw at the end.
void TFormSH_InputWXD::customerEntered(const QString &code, bool typed)
{
    Edit_DWBM->setProperty("edited", false);
    db::Dataset partners(&FormDM->MainConnection);
    if (const Outcome found = FindRepairCustomers(partners, code, typed); !found) {
        ui::ShowError(this, QStringLiteral("读取客户失败！"), found.message());
        return;
    }
    if (partners.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("无符合条件的客户！"), ui::DefaultCaption, ui::IconWarning);
        Edit_DWBM->setFocus();
        return;
    }
    // True means that no customer was settled on. After false, partners stands on the row to copy.
    if (PickPartnerFromList(partners, this)) {
        Edit_DWBM->setFocus();
        return;
    }
    PutRepairCustomer(SQL_ZB, partners);
    showOrder();
}

// The same path as customerEntered, but settling on one of the found goods is left to
// TakeFoundGoods. When it returns false the order keeps its present item.
void TFormSH_InputWXD::itemEntered(const QString &code, bool typed)
{
    Edit_SPBM->setProperty("edited", false);
    db::Dataset goods(&FormDM->MainConnection);
    if (const Outcome found = FindRepairItems(goods, code, typed); !found) {
        ui::ShowError(this, QStringLiteral("读取商品失败！"), found.message());
        return;
    }
    if (!TakeFoundGoods(this, goods, typed, QStringLiteral("LSJ")))
        return;
    PutRepairItem(SQL_ZB, goods);
    showOrder();
}

// --- save, print, delete, close ----------------------------------------------------------------

bool TFormSH_InputWXD::save()
{
    if (!SQL_ZB.isActive() || SQL_ZB.isEmpty())
        return false;
    // The date picker has no handler of its own, so its value enters the row here, ahead of the
    // check for missing fields.
    writeField(QStringLiteral("RQ"), DateTimePicker1->dateTime());
    if (const std::optional<RequiredField> missing = MissingRepairField(SQL_ZB)) {
        // The department is the one required field looked up by name here, because its control is
        // a combo; others go through boxOf.
        QWidget *focus = missing->field == QLatin1String("BMBM") ? static_cast<QWidget *>(ComboBox_BM) : boxOf(missing->field);
        (void)RequireField(this, QString(), missing->label);
        if (focus)
            focus->setFocus();
        return false;
    }
    const QString proposed = SQL_ZB[QStringLiteral("ID")].asString();
    const Result<QString> saved = SaveRepairOrder(FormDM->MainConnection, SQL_ZB, m_isNew);
    if (!saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
        return false;
    }
    // A second save from the same window must treat the order as an existing one and not add it
    // again.
    m_isNew = false;
    // If 12 was proposed but the order was stored as 13, the box changes to 13 and the user is
    // told. setText leaves the "edited" flag alone, so this does not load the order again.
    if (saved.value() != proposed) {
        Edit_ID->setText(saved.value());
        ui::ShowMsg(this, DocNumberChangedText(proposed, saved.value()));
    }
    return true;
}

// After a successful save the two check boxes decide what follows. With "继续登记" the window moves on
// to a new number; with printing alone it stays on the saved order; with neither it closes as
// accepted.
bool TFormSH_InputWXD::btSaveClick()
{
    if (!m_editable || !save())
        return false;
    // Printing has to come first, because showNumber closes both datasets and opens them for the
    // next order.
    if (CheckBox1->isChecked())
        PrintRepairOrder(this, frReport1, SQL_ZB, SQL_MX);
    if (CheckBox2->isChecked())
        showNumber(NextDocNumber(RepairKind, {RepairHeaderTable}));
    else if (!CheckBox1->isChecked())
        accept();
    return true;
}

// An editable order is saved first, so the paper shows what is stored; a read-only one is printed
// as it stands. Unlike btSaveClick, this neither closes the window nor starts another order.
void TFormSH_InputWXD::btPrintClick()
{
    if (m_editable && !save())
        return;
    if (SQL_ZB.isActive() && !SQL_ZB.isEmpty())
        PrintRepairOrder(this, frReport1, SQL_ZB, SQL_MX);
}

void TFormSH_InputWXD::btDeleteClick()
{
    if (!SQL_ZB.isActive() || SQL_ZB.isEmpty() || DocRightDenied(RepairKind, QStringLiteral("Delete")))
        return;
    // An empty text from RepairDeleteRefusal means that this repair state allows deletion. Right
    // and state are both settled before the user is asked.
    if (const QString refusal = RepairDeleteRefusal(SQL_ZB[QStringLiteral("WXZT")].asString()); !refusal.isEmpty()) {
        ui::ShowMsg(this, refusal, ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("您确信要删除该单吗?")))
        return;
    if (const Outcome deleted = DeleteRepairOrder(FormDM->MainConnection, SQL_ZB[QStringLiteral("ID")].asString()); !deleted) {
        ui::ShowError(this, QStringLiteral("删除失败！"), deleted.message());
        return;
    }
    // With the datasets closed, showOrder finds no row and blanks the window, which stays open.
    // Save and print then have no order to work on.
    SQL_MX.close();
    SQL_ZB.close();
    Edit_ID->clear();
    showOrder();
    ui::ShowMsg(this, QStringLiteral("删除成功！"));
}

// The dialog's ways of closing, including Esc and the title bar, end here, and returning early
// keeps the window open. An accepted close follows a save, so it is not questioned.
void TFormSH_InputWXD::done(int result)
{
    if (result != QDialog::Accepted && m_editable && HasUnsavedChanges(SQL_ZB) &&
        !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    IniFile::Batch batch(DefaultIni.get());
    DefaultIni->writeBool(SettingsSection, PrintKey, CheckBox1->isChecked());
    DefaultIni->writeBool(SettingsSection, ContinueKey, CheckBox2->isChecked());
    QDialog::done(result);
}

void PrintRepairOrder(QWidget *window, report::ReportEngine &engine, db::Dataset &header, db::Dataset &lines)
{
    bool preview = false;
    const QString path = GetDocPrintFormat(RepairKind, preview);
    // The template is loaded for each print, so a newly chosen format takes effect. A missing
    // path, a file that is not a template and a failed load give the same message.
    if (path.isEmpty() || !IsReportTemplate(path) || !engine.loadFromFile(path)) {
        ui::ShowMsg(window, QStringLiteral("没有可用的打印格式！"));
        return;
    }
    if (PrintThroughTemplate(engine, header, lines, header[QStringLiteral("YJS")].asFloat(), RepairTitle, preview, window))
        ui::ShowMsg(window, QStringLiteral("打印完成！"));
}
