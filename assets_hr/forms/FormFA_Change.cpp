/*
 * Runs the fixed asset card for adding, retiring and editing an asset. A code typed or passed in
 * makes Edit_CodeExit() load m_card, and showCard() copies it to the widgets. Text, choices and
 * numbers flow back into m_card.info as they are edited, the dates just before saving in
 * takeDates(). m_boxes and m_choices map field names to widgets, so showing and focusing work by
 * field name. m_showing mutes the choice, category and number handlers while the program itself
 * fills the widgets; without it, showing a card would write to it.
 */
#include "assets_hr/forms/FormFA_Change.h"

#include "accounting/VoucherWindows.h"
#include "assets_hr/forms/FormFA_Type.h"
#include "core/DataModule.h"
#include "core/Pickers.h"
#include "core/Rounding.h"
#include "core/WindowControls.h"
#include "masterdata/forms/MasterList.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Tags: the exit's own fields stay editable in 减少; 7 and up is the card; 9 and up the
// depreciation basis, locked once depreciation has started.
constexpr int ExitTag = 1;
// The thresholds nest: locking from 7 also takes in the basis controls at 9, while locking from 9
// leaves name, location and the other card fields editable. Tag 0 marks boxes that are read-only
// anyway.
constexpr int CardTag = 7;
constexpr int BasisTag = 9;

// showCard() formats these fields as amounts and showFigures() fetches a box for each without a
// check, so a name added here also needs its numberBox().
const QStringList NumberFields{QStringLiteral("OrgValue"), QStringLiteral("LastDepPerid"), QStringLiteral("LastDepValue"),
                               QStringLiteral("LifeSpan"), QStringLiteral("NetValue")};

// Null and empty text give an empty box, whereas a real zero shows as 0.00; 1234.5 becomes
// 1234.50.
QString Amount(const QVariant &value)
{
    return value.isNull() || value.toString().isEmpty() ? QString() : QString::number(value.toDouble(), 'f', 2);
}

void Tag(QWidget *control, int tag)
{
    control->setProperty("Tag", tag);
}

// A row of label and control into the grid at the row and the column pair.
void Place(QGridLayout *grid, int row, int pair, QLabel *label, QWidget *control)
{
    // Each pair takes two grid columns: pair 0 fills columns 0 and 1, pair 1 fills 2 and 3.
    grid->addWidget(label, row, pair * 2);
    grid->addWidget(control, row, pair * 2 + 1);
}

void Place(QGridLayout *grid, int row, int pair, const QString &title, QWidget *control)
{
    Place(grid, row, pair, new QLabel(title, control->parentWidget()), control);
}

QLineEdit *ShownBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    return box;
}

} // namespace

// An unknown mode word falls back to Edit. Setting the text by program emits neither textEdited
// nor editingFinished, so the load is called explicitly here.
TFormFA_Change *TFormFA_Change::CreateForMode(QWidget *owner, const QString &code, const QString &modeWord)
{
    auto *window = new TFormFA_Change(owner, AssetModeOf(modeWord).value_or(AssetMode::Edit));
    if (!code.isEmpty()) {
        window->m_code->setText(code);
        window->Edit_CodeExit();
    }
    return window;
}

TFormFA_Change::TFormFA_Change(QWidget *owner, AssetMode mode)
    : QDialog(owner), m_card(FormDM->MainConnection), m_mode(mode)
{
    setObjectName(QStringLiteral("FormFA_Change"));
    setWindowTitle(QStringLiteral("固定资产") + AssetModeWord(mode));
    auto *layout = new QVBoxLayout(this);
    auto *codeRow = new QHBoxLayout;
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("Edit_Code"));
    m_code->setMaxLength(20);
    codeRow->addWidget(new QLabel(QStringLiteral("资产编号："), this));
    codeRow->addWidget(m_code);
    codeRow->addStretch();
    layout->addLayout(codeRow);
    // Once the code is changed by hand, the shown card no longer belongs to it. Closing the card
    // at once keeps a save from writing the old asset under a half-typed code.
    connect(m_code, &QLineEdit::textEdited, this, [this] {
        if (!m_loadedCode.isEmpty()) { // another code: the loaded card goes
            m_card.close();
            m_loadedCode.clear();
            showCard();
        }
    });
    // Leaving the box with the loaded code unchanged must not load again, since that would throw
    // away edits not yet saved.
    connect(m_code, &QLineEdit::editingFinished, this, [this] {
        if (m_code->text().trimmed() != m_loadedCode)
            Edit_CodeExit();
    });

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->addTab(basicPage(), QStringLiteral("基本信息"));
    m_pages->addTab(depreciationPage(), QStringLiteral("折旧信息"));
    m_pages->addTab(equipmentPage(), QStringLiteral("附属设备"));
    layout->addWidget(m_pages, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    const auto button = [&](const char *name, const QString &caption, void (TFormFA_Change::*handler)()) {
        auto *pushButton = new QPushButton(caption, this);
        pushButton->setObjectName(QLatin1String(name));
        // In a QDialog, push buttons are auto-default, and Enter in a text box could otherwise
        // press one of them.
        pushButton->setAutoDefault(false);
        connect(pushButton, &QPushButton::clicked, this, handler);
        buttons->addWidget(pushButton);
    };
    button("btSave", QStringLiteral("保存[&S]"), &TFormFA_Change::btSaveClick);
    button("btVoucher", QStringLiteral("记账凭证[&S]"), &TFormFA_Change::btVoucherClick);
    button("btDelete", QStringLiteral("删除[&S]"), &TFormFA_Change::btDeleteClick);
    button("btExit", QStringLiteral("退出[&E]"), &QDialog::reject);
    layout->addLayout(buttons);
    resize(720, 520);

    // The pages must exist by now: the category box and the department box filled here are created
    // in basicPage() and depreciationPage(). No card is loaded yet, so the change handlers ignore
    // the filling.
    loadCategories();
    if (const Result<QStringList> names = LoadUseDepartments(FormDM->MainConnection); names)
        m_choices.value(QStringLiteral("UseDept"))->addItems(names.value());
    // showTitles() does nothing without a card, so the labels get the straight-line wording as
    // their starting text.
    showTitlesOf(*TitlesFor(StraightLine));
    InstallEnterToTab(this);
    m_pages->setCurrentIndex(0);
    // In Edit mode the kind of card is not known until a code is loaded; Edit_CodeExit() then sets
    // the controls.
    if (mode != AssetMode::Edit)
        SetModeControls(mode, CardTag);
    // With no card this empties the boxes and deselects the choices, which would otherwise stand
    // on their first items.
    showCard();
    m_code->setFocus();
}

// The handler of an editable box keeps the field pointer itself, so such a box needs a string
// literal as its field. basicPage() passes temporary names for the account boxes, which works
// because a read-only box makes no connection. Typing goes into the card at every keystroke;
// setText() from showCard() does not emit textEdited and so needs no m_showing check.
QLineEdit *TFormFA_Change::textBox(QWidget *parent, const char *field, int tag, bool readOnly)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("Edit_") + QLatin1String(field));
    box->setReadOnly(readOnly);
    Tag(box, tag);
    m_boxes.insert(QLatin1String(field), box);
    if (!readOnly)
        connect(box, &QLineEdit::textEdited, this, [this, field](const QString &text) {
            if (m_card.isLoaded())
                m_card.info.field(QLatin1String(field)).setValue(text);
        });
    return box;
}

QLineEdit *TFormFA_Change::numberBox(QWidget *parent, const char *field, int tag)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("Edit_") + QLatin1String(field));
    Tag(box, tag);
    m_boxes.insert(QLatin1String(field), box);
    // Taken when editing ends, not at each keystroke, because one number recalculates others and
    // rewrites all the boxes. setText() clears the modified flag, so a box that was only refreshed
    // or passed through is not taken again.
    connect(box, &QLineEdit::editingFinished, this, [this, box, field] {
        if (!m_showing && box->isModified())
            takeNumber(QLatin1String(field), box->text());
    });
    return box;
}

QComboBox *TFormFA_Change::choiceBox(QWidget *parent, const char *field, const QStringList &choices, int tag)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("cb_") + QLatin1String(field));
    combo->addItems(choices);
    Tag(combo, tag);
    m_choices.insert(QLatin1String(field), combo);
    // Connected after the items are added, so filling the list writes nothing. A new DepMode also
    // renames the figures, since life, rate and amount are worded by method.
    connect(combo, &QComboBox::currentTextChanged, this, [this, field](const QString &text) {
        if (m_showing || !m_card.isLoaded())
            return;
        m_card.info.field(QLatin1String(field)).setValue(text);
        if (QLatin1String(field) == QLatin1String("DepMode"))
            showTitles();
    });
    return combo;
}

// Has no change handler: a picked date reaches the card through takeDates() on saving. Until a
// card is loaded the box shows today.
QDateEdit *TFormFA_Change::dateBox(QWidget *parent, const char *name, int tag)
{
    auto *date = new QDateEdit(parent);
    date->setObjectName(QLatin1String(name));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setDate(ServerToday);
    Tag(date, tag);
    return date;
}

QWidget *TFormFA_Change::basicPage()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    Place(grid, 0, 0, QStringLiteral("资产名称："), textBox(page, "Name", CardTag));
    Place(grid, 0, 1, QStringLiteral("型号规格："), textBox(page, "Specs", CardTag));
    Place(grid, 1, 0, QStringLiteral("存放位置："), textBox(page, "Locat", CardTag));
    Place(grid, 1, 1, QStringLiteral("经济用途："), textBox(page, "Uses", CardTag));
    Place(grid, 2, 0, QStringLiteral("生产日期："), textBox(page, "ProductionDate", CardTag));
    Place(grid, 2, 1, QStringLiteral("生产厂家："), textBox(page, "Factory", CardTag));
    Place(grid, 3, 0, QStringLiteral("计量单位："), choiceBox(page, "Unit", AssetUnits(), CardTag));
    // Lets a unit outside the list be typed; showCard() then uses setEditText(), which can show
    // such a unit, where an index lookup would find nothing.
    m_choices.value(QStringLiteral("Unit"))->setEditable(true);

    auto *categoryRow = new QWidget(page);
    auto *categoryLayout = new QHBoxLayout(categoryRow);
    categoryLayout->setContentsMargins(0, 0, 0, 0);
    m_category = new QComboBox(categoryRow);
    m_category->setObjectName(QStringLiteral("cb_Type"));
    Tag(m_category, BasisTag);
    auto *addCategory = new QPushButton(QStringLiteral("＋"), categoryRow);
    addCategory->setObjectName(QStringLiteral("bt_Type"));
    addCategory->setAutoDefault(false);
    Tag(addCategory, BasisTag);
    categoryLayout->addWidget(m_category, 1);
    categoryLayout->addWidget(addCategory);
    Place(grid, 3, 1, QStringLiteral("资产类别："), categoryRow);
    connect(addCategory, &QPushButton::clicked, this, &TFormFA_Change::editCategories);
    // Index -1 comes from clearing the list or from a code not found and must not wipe the card's
    // category. The choice is remembered in m_lastCategory, which the next load() receives.
    connect(m_category, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_showing || !m_card.isLoaded() || index < 0)
            return;
        m_lastCategory = m_category->itemData(index).toString();
        m_card.info.field(QStringLiteral("TypeCode")).setValue(m_lastCategory);
        m_card.info.field(QStringLiteral("TypeName")).setValue(m_category->itemText(index));
    });

    // The three accounts: a read-only name with its pick button.
    const struct {
        // The prefix builds the field names: FaSub gives FaSubCode and FaSubName, and the button
        // bt_FaSub. classDigit and initial go into the query of the account picker.
        const char *prefix, *title, *classDigit, *initial;
    } accounts[] = {{"FaSub", "固定资产科目：", "1", "固定资产"},
                    {"AccDepSub", "累计折旧科目：", "1", "累计折旧"},
                    {"DepExpSub", "折旧费用科目：", "5", "营业费用"}};
    int row = 4;
    for (const auto &account : accounts) {
        auto *line = new QWidget(page);
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        const QString prefix = QLatin1String(account.prefix);
        QLineEdit *name = textBox(line, qPrintable(prefix + QStringLiteral("Name")), 0, true);
        auto *pick = new QPushButton(QStringLiteral("..."), line);
        pick->setObjectName(QStringLiteral("bt_") + prefix);
        pick->setAutoDefault(false);
        Tag(pick, BasisTag);
        lineLayout->addWidget(name, 1);
        lineLayout->addWidget(pick);
        Place(grid, row++, 0, QString::fromUtf8(account.title), line);
        const SubjectQuery query{QLatin1String(account.classDigit), QString::fromUtf8(account.initial)};
        // Everything from the loop is captured by value, as the click comes after it has ended.
        connect(pick, &QPushButton::clicked, this, [this, prefix, query, name] {
            QString code, fullName;
            if (!ChooseSubject(query, code, fullName, this) || !m_card.isLoaded())
                return;
            // Code and name are set together so that they describe the same account. The box is
            // read-only and has no handler, so its text is updated by hand.
            m_card.info.field(prefix + QStringLiteral("Code")).setValue(code);
            m_card.info.field(prefix + QStringLiteral("Name")).setValue(fullName);
            name->setText(fullName);
        });
    }
    Place(grid, 4, 1, QStringLiteral("是否在册："), textBox(page, "InState", 0, true));
    Place(grid, 5, 1, QStringLiteral("备    注："), textBox(page, "Remark", CardTag));

    // One of two pages without tabs: the entry's mode and date, or the exit's.
    m_entryOrExit = new QStackedWidget(page);
    auto *entry = new QWidget(m_entryOrExit);
    auto *entryLayout = new QGridLayout(entry);
    Place(entryLayout, 0, 0, QStringLiteral("增加方式："), choiceBox(entry, "AddMode", AssetAddModes(), BasisTag));
    m_inDate = dateBox(entry, "de_InDate", BasisTag);
    Place(entryLayout, 0, 1, QStringLiteral("入账日期："), m_inDate);
    auto *exit = new QWidget(m_entryOrExit);
    auto *exitLayout = new QGridLayout(exit);
    m_cutDate = dateBox(exit, "de_CutDate", ExitTag);
    Place(exitLayout, 0, 0, QStringLiteral("减少日期："), m_cutDate);
    Place(exitLayout, 0, 1, QStringLiteral("减少方式："), choiceBox(exit, "CutMode", AssetCutModes(), ExitTag));
    m_entryOrExit->addWidget(entry);
    m_entryOrExit->addWidget(exit);
    // The account lines use rows 4 to 6, so the stack goes to row 7, across the four columns of
    // both pairs.
    grid->addWidget(m_entryOrExit, 7, 0, 1, 4);
    grid->setRowStretch(8, 1);
    return page;
}

QWidget *TFormFA_Change::depreciationPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *top = new QGridLayout;
    Place(top, 0, 0, QStringLiteral("使用情况："), choiceBox(page, "UseState", AssetUseStates(), CardTag));
    Place(top, 0, 1, QStringLiteral("使用部门："), choiceBox(page, "UseDept", {}, CardTag));
    layout->addLayout(top);

    auto *entry = new QGroupBox(QStringLiteral("入账信息"), page);
    auto *entryGrid = new QGridLayout(entry);
    // Created without text; showTitlesOf() words this label and the life, rate and amount labels
    // according to the depreciation method.
    m_priorTitle = new QLabel(entry);
    Place(entryGrid, 0, 0, QStringLiteral("原    值："), numberBox(entry, "OrgValue", BasisTag));
    Place(entryGrid, 0, 1, m_priorTitle, numberBox(entry, "LastDepPerid", BasisTag));
    Place(entryGrid, 1, 0, QStringLiteral("入账前已提折旧金额："), numberBox(entry, "LastDepValue", BasisTag));
    Place(entryGrid, 1, 1, QStringLiteral("入账净值："), ShownBox(entry, "Edit_RemainderValueIn"));
    m_useDate = dateBox(entry, "de_UseDate", CardTag);
    Place(entryGrid, 2, 0, QStringLiteral("开始使用日期："), m_useDate);
    // Repeats the entry date for an exit, where the stack on the first page shows the exit's
    // fields instead of de_InDate.
    m_inDateShown = dateBox(entry, "de_InDateShown", 0);
    m_inDateShown->setReadOnly(true);
    m_inDateTitle = new QLabel(QStringLiteral("入账日期："), entry);
    Place(entryGrid, 2, 1, m_inDateTitle, m_inDateShown);
    layout->addWidget(entry);

    auto *depreciation = new QGroupBox(QStringLiteral("折旧信息"), page);
    auto *depGrid = new QGridLayout(depreciation);
    m_lifeTitle = new QLabel(depreciation);
    m_rateTitle = new QLabel(depreciation);
    m_amountTitle = new QLabel(depreciation);
    m_workUnitTitle = new QLabel(QStringLiteral("工作量计量单位："), depreciation);
    Place(depGrid, 0, 0, QStringLiteral("折旧方法："), choiceBox(depreciation, "DepMode", AssetDepModes(), BasisTag));
    Place(depGrid, 0, 1, m_lifeTitle, numberBox(depreciation, "LifeSpan", BasisTag));
    Place(depGrid, 1, 0, m_workUnitTitle, choiceBox(depreciation, "WorkUnit", AssetWorkUnits(), BasisTag));
    Place(depGrid, 1, 1, QStringLiteral("预计净残值："), numberBox(depreciation, "NetValue", BasisTag));
    Place(depGrid, 2, 0, QStringLiteral("净残值率："), ShownBox(depreciation, "Edit_NetRate"));
    Place(depGrid, 2, 1, m_rateTitle, ShownBox(depreciation, "Edit_PerRate"));
    Place(depGrid, 3, 0, m_amountTitle, ShownBox(depreciation, "Edit_PerValue"));
    layout->addWidget(depreciation);

    m_exitFigures = new QGroupBox(page);
    auto *exitGrid = new QGridLayout(m_exitFigures);
    Place(exitGrid, 0, 0, QStringLiteral("原值："), ShownBox(m_exitFigures, "Edit_ExitOrgValue"));
    Place(exitGrid, 0, 1, QStringLiteral("累计折旧："), ShownBox(m_exitFigures, "Edit_ExitAccDepValue"));
    Place(exitGrid, 0, 2, QStringLiteral("净值："), ShownBox(m_exitFigures, "Edit_ExitRemainderValue"));
    layout->addWidget(m_exitFigures);
    layout->addStretch();
    return page;
}

QWidget *TFormFA_Change::equipmentPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    m_equipmentGrid = new grid::DataGrid(page);
    m_equipmentGrid->setObjectName(QStringLiteral("DBGrid1"));
    m_equipmentGrid->setDataset(&m_card.equipment);
    for (const auto &[field, title] : {std::pair{"SN", "序号"}, {"Name", "设备名称"}, {"Specs", "型号规格"}, {"Unit", "单位"},
                                       {"Amount", "数量"}, {"Moneys", "金额"}, {"Remark", "备注"}})
        m_equipmentGrid->addColumn(ListColumn(field, QString::fromUtf8(title)));
    // Refers to the column by position, so SN must stay first in the list above.
    m_equipmentGrid->setColumnReadOnly(0, true);
    layout->addWidget(m_equipmentGrid, 1);
    m_equipmentNavigator = ListNavigator(
        page, m_card.equipment,
        [this] {
            // A new equipment row needs a loaded card to belong to; without one the button does
            // nothing.
            if (m_card.isLoaded())
                m_card.equipment.append();
        },
        [this] { DeleteCurrentRow(m_card.equipment, [](const QString &) { return false; }); });
    layout->addWidget(m_equipmentNavigator);
    return page;
}

void TFormFA_Change::loadCategories()
{
    // The selection is carried over by code, not by position or name, so it survives renamed or
    // reordered categories. If the code is gone, findData() gives -1 and the box is left blank.
    const QString shownCategory = m_category->currentData().toString();
    m_category->clear();
    if (const Result<QList<AssetCategory>> categories = LoadAssetCategories(FormDM->MainConnection); categories)
        for (const AssetCategory &category : categories.value())
            m_category->addItem(category.name, category.code);
    else
        ui::ShowError(this, QStringLiteral("读取数据失败！"), categories.message());
    m_category->setCurrentIndex(m_category->findData(shownCategory));
}

void TFormFA_Change::showCard()
{
    // Covers the whole filling, since the combo boxes emit their change signals for program
    // changes too. It is released before showFigures() and showTitles(), which set only texts and
    // visibility.
    m_showing = true;
    const bool loaded = m_card.isLoaded();
    const auto value = [&](const QString &field) { return loaded ? m_card.info.field(field).value() : QVariant(); };
    // Without a card value() gives a null variant, so the same loop empties the boxes.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setText(NumberFields.contains(it.key()) ? Amount(value(it.key())) : value(it.key()).toString());
    for (auto it = m_choices.cbegin(); it != m_choices.cend(); ++it) {
        const QString text = value(it.key()).toString();
        if (it.value()->isEditable())
            it.value()->setEditText(text);
        else
            it.value()->setCurrentIndex(it.value()->findText(text));
    }
    m_category->setCurrentIndex(m_category->findData(value(QStringLiteral("TypeCode"))));
    // With no card the date boxes keep their last dates, as they have no empty state. The exit
    // date is read for an exit card alone.
    if (loaded) {
        m_inDate->setDate(m_card.info.field(QStringLiteral("InDate")).asDate());
        m_useDate->setDate(m_card.info.field(QStringLiteral("UseDate")).asDate());
        m_inDateShown->setDate(m_inDate->date());
        if (m_card.isExit())
            m_cutDate->setDate(m_card.info.field(QStringLiteral("CutDate")).asDate());
    }
    m_showing = false;
    showFigures();
    showTitles();
}

void TFormFA_Change::showFigures()
{
    const bool loaded = m_card.isLoaded();
    const auto number = [&](const char *field) {
        return loaded ? m_card.info.field(QLatin1String(field)).value() : QVariant();
    };
    // Finds the boxes by object name and uses the result unchecked, so the names here must match
    // those given to ShownBox(), and the pages must be built before the first call.
    const auto show = [this](const char *name, const QVariant &value) {
        findChild<QLineEdit *>(QLatin1String(name))->setText(Amount(value));
    };
    // One difference serves both the entry and the exit box: an original value of 10000 with 2500
    // accumulated shows 7500.00. Without a card it stays null and the boxes are empty.
    const QVariant remainder = loaded ? QVariant(number("OrgValue").toDouble() - number("AccDepValue").toDouble()) : QVariant();
    show("Edit_RemainderValueIn", remainder);
    show("Edit_NetRate", number("NetRate"));
    show("Edit_PerRate", number("PerRate"));
    show("Edit_PerValue", number("PerValue"));
    show("Edit_ExitOrgValue", number("OrgValue"));
    show("Edit_ExitAccDepValue", number("AccDepValue"));
    show("Edit_ExitRemainderValue", remainder);
    // The input boxes are refreshed as well, because a number taken in one of them can change the
    // others, and a refused text has to give way to the stored value.
    if (loaded)
        for (const QString &field : NumberFields)
            m_boxes.value(field)->setText(Amount(m_card.info.field(field).value()));
}

// 不计提折旧 keeps the titles shown.
void TFormFA_Change::showTitles()
{
    if (!m_card.isLoaded())
        return;
    if (const std::optional<DepreciationTitles> titles = TitlesFor(m_card.info.field(QStringLiteral("DepMode")).asString()))
        showTitlesOf(*titles);
}

void TFormFA_Change::showTitlesOf(const DepreciationTitles &titles)
{
    m_lifeTitle->setText(titles.life);
    m_rateTitle->setText(titles.rate);
    m_amountTitle->setText(titles.amount);
    m_priorTitle->setText(titles.prior);
    // The unit of work belongs to methods whose titles ask for it; label and box are switched
    // together.
    m_workUnitTitle->setVisible(titles.showsWorkUnit);
    m_choices.value(QStringLiteral("WorkUnit"))->setVisible(titles.showsWorkUnit);
}

void TFormFA_Change::takeNumber(const QString &field, const QString &text)
{
    if (!m_card.isLoaded())
        return;
    double value = 0;
    // A true result means the text is no usable number; the card stays as it was and the boxes go
    // back to its values.
    if (BadDecimalTextValue(m_card.info.field(field), text, {}, value)) {
        showFigures();
        return;
    }
    // Prior periods and prior depreciation have setters of their own; the other numbers are stored
    // first and then recalculated from, so that RecomputeDepreciation() sees the new value.
    if (field == QLatin1String("LastDepPerid"))
        SetPriorPeriods(m_card.info, value);
    else if (field == QLatin1String("LastDepValue"))
        SetPriorDepreciation(m_card.info, value);
    else {
        m_card.info.field(field).setValue(value);
        RecomputeDepreciation(m_card.info);
    }
    showFigures();
}

void TFormFA_Change::refuseCode(const QString &message)
{
    ui::ShowMsg(this, message, ui::DefaultCaption, ui::IconWarning);
    m_code->clear();
    m_code->setFocus();
}

void TFormFA_Change::Edit_CodeExit()
{
    const QString code = m_code->text().trimmed();
    if (code.isEmpty())
        return;
    const Outcome loaded = m_card.load(code, m_mode, m_lastCategory, ServerToday);
    // Emptied on failure, so the same code can be tried again: the check on leaving the box
    // compares with m_loadedCode.
    m_loadedCode = loaded ? code : QString();
    if (!loaded) {
        showCard();
        refuseCode(loaded.message());
        return;
    }
    // In Add and Cut the constructor has already set the controls. In Edit each card decides anew,
    // and the order matters: SetModeControls() first enables everything from tag 7, undoing a lock
    // left by the previous card, and then the basis is locked if this card needs it.
    if (m_mode == AssetMode::Edit) {
        SetModeControls(m_card.isExit() ? AssetMode::Cut : AssetMode::Add, CardTag);
        if (!m_card.isExit() && DepreciationStarted(m_card.info))
            EnableEditControls(this, false, BasisTag); // the accrued months rest on the basis
    }
    showCard();
}

// Edit counts as an entry here. For an exit the card fields are locked, the equipment becomes
// read-only, and the exit's figures and repeated entry date appear.
void TFormFA_Change::SetModeControls(AssetMode mode, int minimumTag)
{
    const bool entry = mode != AssetMode::Cut;
    m_entryOrExit->setCurrentIndex(entry ? 0 : 1);
    EnableEditControls(this, entry, minimumTag);
    m_equipmentGrid->setReadOnly(!entry);
    m_equipmentNavigator->setVisible(entry);
    m_useDate->setEnabled(entry);
    m_exitFigures->setVisible(!entry);
    m_inDateTitle->setVisible(!entry);
    m_inDateShown->setVisible(!entry);
}

void TFormFA_Change::takeDates()
{
    // An exit changes its own date alone; the entry's dates and category stay as loaded.
    if (m_card.isExit()) {
        m_card.info.field(QStringLiteral("CutDate")).setValue(m_cutDate->date());
        return;
    }
    m_card.info.field(QStringLiteral("InDate")).setValue(m_inDate->date());
    m_card.info.field(QStringLiteral("UseDate")).setValue(m_useDate->date());
    // Picks up a category renamed through editCategories(), where the change handler is muted and
    // the card's TypeName is not updated.
    m_card.info.field(QStringLiteral("TypeName")).setValue(m_category->currentText());
}

void TFormFA_Change::showProblem(const CardProblem &problem)
{
    ui::ShowMsg(this, problem.message, ui::DefaultCaption, ui::IconWarning);
    // The page is switched before focusing, since a widget on a hidden tab cannot take the focus.
    // The category box is in neither map and is therefore matched by name; a field with no box,
    // such as a date, just gets the message.
    m_pages->setCurrentIndex(problem.page == CardPage::Basic ? 0 : 1);
    if (problem.field == QLatin1String("TypeCode"))
        m_category->setFocus();
    else if (QWidget *box = m_boxes.value(problem.field))
        box->setFocus();
    else if (QWidget *combo = m_choices.value(problem.field))
        combo->setFocus();
}

// Returns true only when the card has been stored, which btVoucherClick() relies on. The dates are
// taken before the check so that it judges what is on screen, and the life label's text is passed
// along because its wording varies with the method.
bool TFormFA_Change::SaveCard(bool silent)
{
    if (!m_card.isLoaded())
        return false;
    takeDates();
    const std::optional<CardProblem> problem =
        m_card.isExit() ? ExitProblem(m_card.info) : EntryProblem(m_card.info, m_lifeTitle->text());
    if (problem) {
        showProblem(*problem);
        return false;
    }
    if (const Outcome saved = m_card.save(); !saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
        return false;
    }
    // Remembered so that the next card loaded in this window receives the same category.
    m_lastCategory = m_card.info.field(QStringLiteral("TypeCode")).asString();
    showCard();
    if (!silent)
        ui::ShowMsg(this, QStringLiteral("保存成功！"));
    return true;
}

void TFormFA_Change::btDeleteClick()
{
    if (!m_card.isLoaded() || m_card.change.isEmpty())
        return;
    // Asked before the question, so the user is not made to confirm a deletion that would be
    // refused. A refusal without a message ends quietly.
    if (const Outcome allowed = m_card.deletable(); !allowed) {
        if (!allowed.message().isEmpty())
            ui::ShowMsg(this, allowed.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    const QString question = m_mode == AssetMode::Cut ? QStringLiteral("您确信要删除该固定资产的减少记录吗?")
                                                      : QStringLiteral("您确信要删除该固定资产吗?");
    if (!ui::AskYesNo(this, question))
        return;
    if (const Outcome removed = m_card.remove(); !removed) {
        ui::ShowError(this, QStringLiteral("删除失败！"), removed.message());
        return;
    }
    // clear() does not emit textEdited, so the loaded code has to be reset by hand here.
    m_code->clear();
    m_loadedCode.clear();
    showCard();
    ui::ShowMsg(this, QStringLiteral("删除成功！"));
}

void TFormFA_Change::btVoucherClick()
{
    // The voucher is written from the stored card, so pending edits are saved first, without the
    // success message. A missing card, a failed check or a failed save stops here.
    if (!SaveCard(true))
        return;
    const Result<ChangeVoucher> voucher = m_card.writeVoucher(ServerToday);
    if (!voucher) {
        ui::ShowError(this, QStringLiteral("生成记账凭证失败！"), voucher.message());
        return;
    }
    // Looked up after the voucher is written: when no such window is registered, the user gets a
    // notice and the voucher remains.
    const auto show = FindPicker(VoucherCheckWindow);
    if (!show) {
        ui::ShowMsg(this, NotProvidedText);
        return;
    }
    (void)show(this, VoucherWindowQuery{voucher.value().number});
}

void TFormFA_Change::editCategories()
{
    (void)ExecAndFree(new TFormFA_Type(this));
    // Refilling an emptied combo box selects its first item, which would be written to the card as
    // its category; the flag prevents that until the old code is selected again.
    m_showing = true;
    loadCategories();
    m_showing = false;
}

