/*
 * Edits one member row, SQL_HY, together with that member's cards, SQL_CARD, and saves both in one
 * call. loadMember opens the member or appends a new one, loadCards then fills the card grid and
 * showMember copies the row into the boxes. Edits by the operator go back through setMemberValue,
 * which ignores calls while showMember is filling the boxes. Writing a card, recharging and
 * printing each save first and stop if that fails. The levels, categories and defaults must be
 * read before the first loadMember, because new rows and the combos depend on them.
 */
#include "members/forms/FormHY_Card_Sale.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/LineArithmetic.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/WindowControls.h"
#include "masterdata/PartnerRules.h"
#include "masterdata/forms/MasterList.h"
#include "members/CardIssue.h"
#include "members/MemberCards.h"
#include "members/MemberRows.h"
#include "members/devices/CardReader.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Key of the print format. Setting up the format and loading it must use the same value, or
// print() would not see the format chosen by the operator.
const QString DocKind = QStringLiteral("HYK");
// Marks the boxes that are switched off together when the right HY_BJ is denied. Boxes outside
// that group carry 0 or no tag.
constexpr int MemberEditTag = 5;

// The member's boxes: field, caption, grid row and column, and whether HY_BJ guards it.
struct MemberBox {
    const char *field;
    const char *caption;
    int row, column;
    bool guarded;
};
// The column is that of the caption; the box goes into the next one. MC with row 0 and column 2
// therefore has its caption in column 2 and its box in column 3. Each field name must exist in
// SQL_HY, since showMember reads every entry from there.
const MemberBox LineBoxes[] = {
    {"MC", "会员名称：", 0, 2, true},   {"DZ", "地    址：", 1, 0, true},   {"DH", "电    话：", 1, 2, true},
    {"SJ", "手    机：", 2, 0, true},   {"SYZK", "适用折扣：", 3, 2, true}, {"SR", "生    日：", 5, 0, true},
    {"DWZY", "单位职业：", 5, 2, true}, {"XQAH", "兴趣爱好：", 6, 0, true}, {"BZ", "备    注：", 6, 2, true},
};

// "YYYY/MM/DD" as typed through the mask, or the stored "YYYY-MM-DD".
QDate typedDate(const QString &text)
{
    // The formats are tried in turn and the first valid date wins, so 20250131 fails the two
    // formats with separators and is read by the third.
    for (const char *format : {"yyyy/MM/dd", "yyyy-MM-dd", "yyyyMMdd"})
        if (const QDate date = QDate::fromString(text.trimmed(), QLatin1String(format)); date.isValid())
            return date;
    // An invalid date tells the caller that no format matched.
    return {};
}

} // namespace

TFormHY_Card_Sale *TFormHY_Card_Sale::CreateForMember(QWidget *owner, const QString &memberCode)
{
    return new TFormHY_Card_Sale(owner, memberCode);
}

TFormHY_Card_Sale::TFormHY_Card_Sale(QWidget *owner, const QString &memberCode)
    : QDialog(owner), SQL_HY(&FormDM->MainConnection), SQL_CARD(&FormDM->MainConnection), m_levels(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormHY_Card_Sale"));
    setWindowTitle(QStringLiteral("发放会员卡"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(createMemberPanel());
    layout->addWidget(new QLabel(QStringLiteral("发卡记录："), this));
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(ListNavigator(
        this, SQL_CARD,
        [this] {
            // The validity is read at the moment of the click, so a valid-to date changed on an
            // earlier card already counts for this one.
            if (SQL_CARD.isActive())
                AppendNewCard(SQL_CARD, QString(), {ServerToday, m_validityDays, CurrentOperatorName});
        },
        [this] {
            if (SQL_CARD.isActive() && !SQL_CARD.isEmpty())
                SQL_CARD.remove();
        }));
    resize(760, 560);

    // Needed before loadMember, which gives this level to a new member.
    m_defaultLevel = ReadMemberLevelDefaults().level;
    loadPrintFormat();
    loadLevels();
    // Must follow createMemberPanel, since the tagged boxes have to exist before they can be
    // disabled.
    if (OtherRightDenied(nullptr, QStringLiteral("HY_BJ")))
        EnableEditControls(this, false, MemberEditTag);
    // Replaces the initial 365 of the header before loadMember can append a first card.
    m_validityDays = CardValidityDays();
    loadCategories();
    setUpCardGrid();
    InstallEnterToTab(this);
    loadMember(memberCode);
    // With a known member the next step is usually the cards, so the grid gets the focus; without
    // a code the focus is left alone.
    if (!memberCode.isEmpty())
        DBGridEh1->setFocus();
}

QWidget *TFormHY_Card_Sale::createToolBar()
{
    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    auto *tbWrite = ui::ToolButton("tbWrite", QStringLiteral("写卡[&W]"), this);
    auto *tbCZ = ui::ToolButton("tbCZ", QStringLiteral("充值[&C]"), this);
    auto *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    auto *tbFormat = ui::ToolButton("tbFormat", QStringLiteral("格式[&G]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbSave, &QToolButton::clicked, this, [this] { save(false); });
    connect(tbWrite, &QToolButton::clicked, this, &TFormHY_Card_Sale::writeCard);
    connect(tbCZ, &QToolButton::clicked, this, &TFormHY_Card_Sale::recharge);
    connect(tbPrint, &QToolButton::clicked, this, &TFormHY_Card_Sale::print);
    // The format is loaded again after the setup window, as the choice or the file may have
    // changed there.
    connect(tbFormat, &QToolButton::clicked, this, [this] {
        SetupPrintFormat(QStringLiteral("DJ"), DocKind, this);
        loadPrintFormat();
    });
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    return ui::ToolBarRow(this, {tbSave, tbWrite, tbCZ, tbPrint, tbFormat, tbExit});
}

QWidget *TFormHY_Card_Sale::createMemberPanel()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    // Puts the caption at the given column and the box one column to its right, so one pair takes
    // two grid columns.
    auto place = [panel, grid](QWidget *box, const QString &caption, int row, int column) {
        grid->addWidget(new QLabel(caption, panel), row, column);
        grid->addWidget(box, row, column + 1);
    };

    DBEdit_BM = new QLineEdit(panel);
    DBEdit_BM->setObjectName(QStringLiteral("DBEdit_BM"));
    auto *pick = new QToolButton(panel);
    pick->setObjectName(QStringLiteral("btChooseMember"));
    pick->setText(QStringLiteral("..."));
    auto *codeRow = new QWidget(panel);
    auto *codeLayout = new QHBoxLayout(codeRow);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->addWidget(DBEdit_BM, 1);
    codeLayout->addWidget(pick);
    place(codeRow, QStringLiteral("会员编码："), 0, 0);
    // editingFinished also comes when the focus merely leaves the box. The modified flag limits
    // the reload to a code that was really typed, so tabbing through does not reload the member
    // over unsaved edits. It is cleared before loadMember because a message shown there can take
    // the focus and raise the signal again.
    connect(DBEdit_BM, &QLineEdit::editingFinished, this, [this] {
        if (DBEdit_BM->isModified()) {
            DBEdit_BM->setModified(false);
            loadMember(DBEdit_BM->text().trimmed());
        }
    });
    connect(pick, &QToolButton::clicked, this, &TFormHY_Card_Sale::choosePartner);

    for (const MemberBox &box : LineBoxes) {
        auto *edit = new QLineEdit(panel);
        const QString field = QLatin1String(box.field);
        edit->setObjectName(QStringLiteral("DBEdit_") + field);
        edit->setProperty("Tag", box.guarded ? MemberEditTag : 0);
        place(edit, QString::fromUtf8(box.caption), box.row, box.column);
        // showMember finds the boxes by field name and casts them without a check, so the fields
        // in LineBoxes must map to a QLineEdit and HYJB, LB, SYJG and XB to a QComboBox.
        m_controls.insert(field, edit);
        // textEdited is raised by typing only, not by setText, so filling the boxes does not write
        // back to the row.
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &text) { setMemberValue(field, text); });
    }
    grid->addWidget(new QLabel(QStringLiteral("%"), panel), 3, 4);

    // Creates and registers a combo but connects nothing. The place helper is captured by
    // reference, so this lambda must not outlive the method.
    auto combo = [this, panel, &place](const char *field, const QString &caption, int row, int column, int tag) {
        auto *box = new QComboBox(panel);
        box->setObjectName(QStringLiteral("DBComboBox_") + QLatin1String(field));
        box->setProperty("Tag", tag);
        place(box, caption, row, column);
        m_controls.insert(QLatin1String(field), box);
        return box;
    };
    DBComboBox_HYJB = combo("HYJB", QStringLiteral("会员级别："), 2, 2, MemberEditTag);
    QComboBox *price = combo("SYJG", QStringLiteral("适用价格："), 3, 0, MemberEditTag);
    price->addItems(PriceTypeNames(false).split(u','));
    DBComboBox_LB = combo("LB", QStringLiteral("会员类别："), 4, 0, MemberEditTag);
    QComboBox *sex = combo("XB", QStringLiteral("性    别："), 4, 2, 0);
    // The empty first entry lets the operator clear the value and matches a member without one.
    sex->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    // activated reports a choice by the user and not setCurrentIndex, so showMember does not
    // trigger a new level or category.
    connect(DBComboBox_HYJB, &QComboBox::activated, this, &TFormHY_Card_Sale::levelChosen);
    connect(DBComboBox_LB, &QComboBox::activated, this, &TFormHY_Card_Sale::categoryChosen);
    connect(price, &QComboBox::activated, this, [this, price] { setMemberValue(QStringLiteral("SYJG"), price->currentText()); });
    connect(sex, &QComboBox::activated, this, [this, sex] { setMemberValue(QStringLiteral("XB"), sex->currentText()); });

    DBCheckBox_SJ = new QCheckBox(QStringLiteral("根据累计积分的多少自动升级"), panel);
    DBCheckBox_SJ->setObjectName(QStringLiteral("DBCheckBox_SJ_FLAG"));
    grid->addWidget(DBCheckBox_SJ, 7, 0, 1, 4);
    m_controls.insert(QStringLiteral("SJ_FLAG"), DBCheckBox_SJ);
    // clicked, unlike toggled, is not raised by setChecked. The flag is kept as the text T or F,
    // and showMember treats anything but T as unchecked.
    connect(DBCheckBox_SJ, &QCheckBox::clicked, this,
            [this](bool checked) { setMemberValue(QStringLiteral("SJ_FLAG"), checked ? QStringLiteral("T") : QStringLiteral("F")); });
    return panel;
}

void TFormHY_Card_Sale::setUpCardGrid()
{
    using grid::CellKind;
    const std::tuple<const char *, const char *, CellKind> columns[] = {
        {"CARD", "卡号", CellKind::Text}, {"FKRQ", "发卡日期", CellKind::Text}, {"YXQZ", "有效期至", CellKind::Text},
        {"STATE", "状态", CellKind::DropDown}, {"BZ", "备注", CellKind::Text}};
    for (const auto &[field, title, kind] : columns) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        column.title = QString::fromUtf8(title);
        column.kind = kind;
        // STATE is the only drop-down column in the table, so the card states can be given here
        // without testing the field name.
        if (kind == CellKind::DropDown)
            column.pickList = {CardInUse, CardLost, CardStopped};
        DBGridEh1->addColumn(column);
    }
    DBGridEh1->setDataset(&SQL_CARD);
}

// The card rules of the grid: a typed number is checked against the cards of other members, a
// typed date is read as "YYYY/MM/DD", and a changed valid-to date becomes the validity of the
// cards issued next.
void TFormHY_Card_Sale::hookCardFields()
{
    // Text reaches the field only through setValue at the end, so each early return keeps the old
    // number. Empty text is ignored too, which means a number cannot be cleared by typing.
    SQL_CARD[QStringLiteral("CARD")].info().onSetText = [this](db::Field &field, const QString &text) {
        const QString number = text.trimmed();
        // An unchanged number needs no lookup, which could otherwise find this very card and
        // refuse it.
        if (number.isEmpty() || number == field.asString())
            return;
        const Result<CardNumberHolder> holder = FindCardNumberHolder(FormDM->MainConnection, number);
        if (!holder) {
            ui::ShowError(this, QStringLiteral("读取数据失败！"), holder.outcome().message());
            return;
        }
        // A holder of kind Member refuses the number; other kinds let it through.
        if (holder->kind == CardNumberHolder::Member) {
            ui::ShowMsg(this, CardTakenText(holder->memberCode, holder->memberName), ui::DefaultCaption, ui::IconWarning);
            return;
        }
        field.setValue(number);
    };
    // Both dates share one rule: empty text clears the date, readable text sets it, and unreadable
    // text shows a message and keeps the old date.
    for (const char *name : {"FKRQ", "YXQZ"}) {
        db::FieldInfo &info = SQL_CARD[QLatin1String(name)].info();
        info.displayFormat = QStringLiteral("yyyy/MM/dd");
        info.onSetText = [this](db::Field &field, const QString &text) {
            if (text.trimmed().isEmpty()) {
                field.clear();
                return;
            }
            const QDate date = typedDate(text);
            if (!date.isValid()) {
                ui::ShowMsg(this, QStringLiteral("日期格式不正确，请按[YYYY/MM/DD]填写！"), ui::DefaultCaption, ui::IconWarning);
                return;
            }
            field.setValue(date);
        };
    }
    // Only a positive span is taken over. If the two dates give 730, the next card is issued with
    // 730 days; a valid-to date before the issue date leaves the former validity in place. done()
    // stores the last value.
    SQL_CARD[QStringLiteral("YXQZ")].info().onChange = [this](db::Field &) {
        const int days = ValidityDaysBetween(SQL_CARD[QStringLiteral("FKRQ")].asDate(), SQL_CARD[QStringLiteral("YXQZ")].asDate());
        if (days > 0)
            m_validityDays = days;
    };
}

void TFormHY_Card_Sale::loadLevels()
{
    // The dataset stays open after filling the combo, because print() looks up the level name in
    // it.
    m_levels.open(QStringLiteral("select * from BM_HYJB order by BM"));
    DBComboBox_HYJB->clear();
    // The empty item at index 0 stands for no level, and showMember falls back to it for a code
    // that is not in the list.
    DBComboBox_HYJB->addItem(QString(), QString());
    // Record numbers start at 1, so the loop includes recordCount. The name is shown while the
    // code travels as item data.
    for (int row = 1; row <= m_levels.recordCount(); ++row) {
        m_levels.setRecNo(row);
        DBComboBox_HYJB->addItem(m_levels[QStringLiteral("MC")].asString(), m_levels[QStringLiteral("BM")].asString());
    }
}

void TFormHY_Card_Sale::loadCategories()
{
    DBComboBox_LB->clear();
    DBComboBox_LB->addItem(QString(), QString());
    FormDM->MainConnection.forEachRow(
        QStringLiteral("select BM, MC, CC from BM_DWLB where LX=3 and QY_FLAG='T' order by BM"), {},
        [this](const db::Row &row) {
            // CC sets the depth at four spaces a step: a CC of 2 indents the name by eight, and
            // null, zero or a negative value gives none.
            const QString indent(4 * std::max(row.value(2).toInt(), 0), QLatin1Char(' '));
            DBComboBox_LB->addItem(indent + row.value(1).toString(), row.value(0).toString());
        });
}

void TFormHY_Card_Sale::loadMember(const QString &code)
{
    // On failure the method leaves before the boxes are refilled, so they keep showing the former
    // member.
    if (!OpenIssueMember(SQL_HY, code)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_HY.lastError());
        return;
    }
    // JP follows the name. The hook is set before a new member is appended, so it is already in
    // place for every later change of MC.
    SQL_HY[QStringLiteral("MC")].info().onChange = [this](db::Field &name) {
        SQL_HY[QStringLiteral("JP")].setValue(PinyinInitials(name.asString()));
    };
    // No row for the code means a new member. The flag later allows categoryChosen to assign a
    // code.
    m_newMember = SQL_HY.isEmpty();
    if (m_newMember)
        AppendNewMember(SQL_HY, {code, m_defaultCategory, m_defaultLevel});
    // loadCards takes the code from SQL_HY, so the member row must exist before this call.
    loadCards();
    showMember();
}

void TFormHY_Card_Sale::loadCards()
{
    const QString code = SQL_HY[QStringLiteral("BM")].asString();
    if (!OpenMemberCardRows(SQL_CARD, code)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_CARD.lastError());
        return;
    }
    // Must run once the dataset is open, since it sets rules on fields of SQL_CARD, and before a
    // card can be typed.
    hookCardFields();
    // A member without cards gets one row to start with, carrying the server's date, the current
    // validity and the operator.
    if (SQL_CARD.isEmpty())
        AppendNewCard(SQL_CARD, code, {ServerToday, m_validityDays, CurrentOperatorName});
}

void TFormHY_Card_Sale::showMember()
{
    // No early return may be added before the flag is cleared again, or setMemberValue would
    // ignore all later input.
    m_showing = true;
    DBEdit_BM->setText(SQL_HY[QStringLiteral("BM")].asString());
    for (const MemberBox &box : LineBoxes)
        static_cast<QLineEdit *>(m_controls.value(QLatin1String(box.field)))->setText(SQL_HY[QLatin1String(box.field)].asString());
    for (const char *field : {"HYJB", "LB"}) {
        auto *combo = static_cast<QComboBox *>(m_controls.value(QLatin1String(field)));
        // findData gives -1 for an unknown code; max turns that into 0, the empty item.
        combo->setCurrentIndex(std::max(combo->findData(SQL_HY[QLatin1String(field)].asString()), 0));
    }
    for (const char *field : {"SYJG", "XB"}) {
        auto *combo = static_cast<QComboBox *>(m_controls.value(QLatin1String(field)));
        // These combos hold plain text without codes. A value that is not in the list gives -1,
        // which leaves nothing selected.
        combo->setCurrentIndex(combo->findText(SQL_HY[QLatin1String(field)].asString()));
    }
    DBCheckBox_SJ->setChecked(SQL_HY[QStringLiteral("SJ_FLAG")].asString() == QLatin1String("T"));
    m_showing = false;
}

void TFormHY_Card_Sale::setMemberValue(const QString &field, const QVariant &value)
{
    if (m_showing || !SQL_HY.isActive() || SQL_HY.isEmpty())
        return;
    // edit() is needed only from Browse; a row already being edited or newly appended takes the
    // value as it is. The row is not posted here, and done() recognises open edits by that state.
    if (SQL_HY.state() == db::DatasetState::Browse)
        SQL_HY.edit();
    SQL_HY[field].setText(value.toString());
}

void TFormHY_Card_Sale::levelChosen(int index)
{
    const QString level = DBComboBox_HYJB->itemData(index).toString();
    setMemberValue(QStringLiteral("HYJB"), level);
    // CopyLevelTerms changes SQL_HY directly, so the boxes are filled again when it succeeds.
    // Choosing the empty item only clears HYJB.
    if (!level.isEmpty() && SQL_HY.isActive() && CopyLevelTerms(SQL_HY, level))
        showMember();
}

void TFormHY_Card_Sale::categoryChosen(int index)
{
    const QString category = DBComboBox_LB->itemData(index).toString();
    setMemberValue(QStringLiteral("LB"), category);
    // A stored member keeps its code when the category changes; only a new one is numbered by it.
    if (!m_newMember || category.isEmpty())
        return;
    // Kept for the next new member started in this window, which begins with the same category.
    m_defaultCategory = category;
    const QString code = NextMemberCode(category);
    if (code.isEmpty())
        return;
    // The cards belong to a code, so after the new one is set they are opened again for it, and
    // then the boxes are refreshed.
    setMemberValue(QStringLiteral("BM"), code);
    loadCards();
    showMember();
}

void TFormHY_Card_Sale::choosePartner()
{
    QString code, name;
    // Cancelling the picker leaves the current member and cards untouched.
    if (ChoosePartner(code, name, QStringLiteral("KH"), this))
        loadMember(code);
}

bool TFormHY_Card_Sale::save(bool silent)
{
    if (const Outcome saved = SaveCardIssue(FormDM->MainConnection, SQL_HY, SQL_CARD); !saved) {
        // A missing field explains the failure better than the general message, so it is looked
        // for first. The cursor goes to its box; BM needs its own case because its edit is not in
        // m_controls. With neither a missing field nor a message, the method just returns false.
        if (const std::optional<MissingMemberField> missing = FindMissingMemberField(SQL_HY)) {
            ui::ShowMsg(this, missing->message, ui::DefaultCaption, ui::IconWarning);
            if (QWidget *box = missing->field == QLatin1String("BM") ? DBEdit_BM : m_controls.value(missing->field))
                box->setFocus();
        } else if (!saved.message().isEmpty()) {
            ui::ShowError(this, QStringLiteral("保存失败！"), saved.message(), ui::IconWarning);
        }
        return false;
    }
    // The member is stored now, so a later change of category must not give it another code.
    m_newMember = false;
    showMember();
    // silent drops only the success message; errors are still shown.
    if (!silent)
        ui::ShowMsg(this, QStringLiteral("保存成功！"));
    return true;
}

QString TFormHY_Card_Sale::currentCardValue(const QString &field)
{
    // Gives an empty string when there is no card row, so callers need no test of their own.
    return SQL_CARD.isActive() && !SQL_CARD.isEmpty() ? SQL_CARD[field].asString() : QString();
}

void TFormHY_Card_Sale::writeCard()
{
    // Saving first keeps unsaved numbers off the card. Without a card number nothing is written.
    if (save(true) && !currentCardValue(QStringLiteral("CARD")).isEmpty())
        WriteCard(currentCardValue(QStringLiteral("CARD")), currentCardValue(QStringLiteral("KHBM")), this);
}

void TFormHY_Card_Sale::recharge()
{
    // The save comes before the right check, so edits are stored even when HY_CZ is then denied.
    if (!save(true) || OtherRightDenied(this, QStringLiteral("HY_CZ")))
        return;
    RunPicker(RechargeWindow, MemberWindowQuery{currentCardValue(QStringLiteral("KHBM"))}, this);
}

void TFormHY_Card_Sale::loadPrintFormat()
{
    // m_preview is handed over with the kind and later passed to PreviewOrPrint by print().
    m_printFile = GetDocPrintFormat(DocKind, m_preview);
    if (m_printFile.isEmpty())
        return;
    if (const Outcome loaded = frReport1.loadFromFile(m_printFile); !loaded) {
        ui::ShowError(this, QStringLiteral("打印格式装入失败！"), loaded.message());
        // Clearing the name makes print() report that there is no format, instead of running a
        // report that failed to load.
        m_printFile.clear();
    }
}

void TFormHY_Card_Sale::print()
{
    if (!save(true))
        return;
    if (m_printFile.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("没有可用的打印格式！"));
        return;
    }
    // The report object is reused for each print, so the datasets of the previous run are removed
    // before they are set again.
    frReport1.clearDatasets();
    frReport1.setDataset(QStringLiteral("SQL_HY"), &SQL_HY);
    frReport1.setDataset(QStringLiteral("SQL_CARD"), &SQL_CARD);
    // Supplies the level's name for HYJB, where the row holds only the code. Other names get
    // NoValue, and a code without a level gives an empty text. It captures only this, so it does
    // not depend on locals of print().
    const auto levelName = [this](const QString &name) -> QString {
        if (name != QLatin1String("HYJB"))
            return report::NoValue;
        return m_levels.locate(QStringLiteral("BM"), {SQL_HY[QStringLiteral("HYJB")].asString()})
            ? m_levels[QStringLiteral("MC")].asString()
            : QString();
    };
    frReport1.setValueCallback(PrintVariableCallback(&SQL_HY, &SQL_CARD, 0, windowTitle(), levelName));
    PreviewOrPrint(frReport1, m_preview, this);
}

QToolButton *TFormHY_Card_Sale::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

void TFormHY_Card_Sale::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormHY_Card_Sale::done(int result)
{
    // A row counts as unsaved while its dataset is open and in any state other than Browse.
    const auto editing = [](const db::Dataset &rows) { return rows.isActive() && rows.state() != db::DatasetState::Browse; };
    // Returning without calling QDialog::done keeps the window open, and nothing is closed or
    // stored.
    if ((editing(SQL_HY) || editing(SQL_CARD)) && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    SQL_CARD.close();
    StoreCardValidityDays(m_validityDays);
    QDialog::done(result);
}
