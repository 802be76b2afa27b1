/*
 * Runs the partner window: type buttons, a category tree with a paged grid, and tabbed editors for
 * the current row. Choosing a type sets m_type, shows the matching detail page and loads the
 * category tree; LoadPartnerList then builds its condition from type, category and filter. Grid
 * and editors share the dataset SQL_WLDW: refreshEditors copies the current row into the widgets,
 * and writeEditor puts a user's change back into the field. The constructor depends on its order,
 * since the choice lists must be filled before the combo boxes, and the fields must exist before
 * the grid is set up.
 */
#include "masterdata/forms/FormZL_WLDW.h"

#include "masterdata/forms/ListBars.h"
#include "masterdata/forms/MasterList.h"
#include "masterdata/forms/PartnerTreeList.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Paging.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used for the empty opening query and for the page loads alike, so a field shown in the grid or
// bound to an editor has to be listed here.
const QString ListColumns = QStringLiteral(
    "BM,MC,DZ,DH,SJ,CZ,XB,SR,SFZ,LXR,XQAH,DWZY,NSBH,ZYYW,KHYH,YHZH,WEBSITE,EMAIL,YUSYE,YUFYE,YINSYE,YINFYE,WLYE,XYTS,"
    "XYJE,DWLX,HYJB,SYJG,SYZK,DJRQ,LLBM,LLR,BZ,JP,LB,SB_FLAG,SJ_FLAG,QY_FLAG");
// The total WLYE is left out on purpose of this list: setUpGrid reopens these four columns and
// leaves the total locked.
const QString CorrectableBalanceFields = QStringLiteral("YUSYE,YUFYE,YINSYE,YINFYE");
const QString DateShown = QStringLiteral("yyyy/MM/dd");

const char *const UsageNotes =
    "1. 先在上方选择单位类型，再在左侧选择类别，列表显示该类别及其下级类别的往来单位。\n"
    "2. 新增单位前请选择最下一级类别，编码按类别自动生成，可以修改。\n"
    "3. 修改后请按[保存]，列表中所有修改在一次事务中写入。\n"
    "4. 往来余额由单据审核时自动计算；管理员修正的余额记入系统日志，合计由四项余额算出。\n"
    "5. 每页显示行数为0时不分页；分页时输入查询内容后按回车查询。";

// The registration date's cell: typed as year/month/day with a calendar drop-down.
class DateCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QDateEdit(parent);
        editor->setDisplayFormat(DateShown);
        editor->setCalendarPopup(true);
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The first ten characters are read as an ISO date, so "2024-03-05T00:00:00" opens at 5
        // March 2024. An empty cell gives no valid date and starts at ServerToday.
        const QDate date = QDate::fromString(index.data(Qt::EditRole).toString().left(10), Qt::ISODate);
        static_cast<QDateEdit *>(editor)->setDate(date.isValid() ? date : ServerToday);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The date goes back as text in the DateShown form, which is the first form setDateText
        // tries.
        model->setData(index, static_cast<QDateEdit *>(editor)->date().toString(DateShown), Qt::EditRole);
    }
};

// Text typed into the registration date: year/month/day (or the stored year-month-day); empty
// clears it, anything else is refused and the date stays.
void setDateText(db::Field &field, const QString &text)
{
    if (text.trimmed().isEmpty()) {
        field.clear();
        return;
    }
    // "2024/03/05" matches at once. "2024-03-05 00:00:00" fails this form, is cut to "2024-03-05"
    // and then parses as an ISO date.
    QDate date = QDate::fromString(text.trimmed(), DateShown);
    if (!date.isValid())
        date = QDate::fromString(text.trimmed().left(10), Qt::ISODate);
    if (!date.isValid()) {
        ui::ShowMsg(nullptr, QStringLiteral("[") + field.info().label() + QStringLiteral("]不是正确的日期！"), ui::DefaultCaption,
                    ui::IconWarning);
        return;
    }
    field.setValue(QDateTime(date, QTime(0, 0)));
}

QList<grid::GridColumn> partnerColumns()
{
    static const QList<std::pair<const char *, const char *>> columns = {
        {"BM", ""}, {"MC", ""}, {"DZ", ""}, {"DH", ""}, {"SJ", ""}, {"CZ", ""}, {"EMAIL", ""},
        {"YUSYE", "往来余额|预收账款"}, {"YUFYE", "往来余额|预付账款"}, {"YINSYE", "往来余额|应收账款"},
        {"YINFYE", "往来余额|应付账款"}, {"WLYE", "往来余额|合计"}, {"XYTS", ""}, {"XYJE", ""}, {"DJRQ", ""},
        {"DWLX", ""}, {"JP", ""}, {"LB", ""}, {"QY_FLAG", ""}};
    QList<grid::GridColumn> result;
    for (const auto &[field, title] : columns) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        column.title = QString::fromUtf8(title);
        // Balance columns start out read-only; setUpGrid decides later whether four of them are
        // opened for correction.
        column.readOnly = FieldInList(column.fieldName, PartnerBalanceFields);
        // DWLX stays a column of the grid but is hidden, as the type buttons already fix the type
        // being listed.
        column.visible = column.fieldName != QLatin1String("DWLX");
        if (column.fieldName == QLatin1String("QY_FLAG"))
            column.kind = grid::CellKind::CheckBox;
        result << column;
    }
    return result;
}

QWidget *labelled(QWidget *parent, const QString &text, QWidget *field)
{
    QWidget *box = nullptr;
    QHBoxLayout *row = NewRowBar(parent, box);
    row->addWidget(new QLabel(text, box));
    row->addWidget(field, 1);
    return box;
}

} // namespace

TFormZL_WLDW::TFormZL_WLDW(QWidget *parent)
    : QWidget(parent), SQL_WLDW(&FormDM->MainConnection),
      m_list(new PartnerTreeList(this, SQL_WLDW,
                                 {QStringLiteral("DBGrid1"), 0, 1, true, false, [this] { LoadPartnerList(); },
                                  [this] { insertRow(); }, [this] { deleteRow(); }})),
      m_paging(m_list->paging()), m_memberLevel(ReadMemberLevelDefaults()), m_departments(&FormDM->MainConnection),
      m_employees(&FormDM->MainConnection)
{
    setObjectName(PartnerWindowForm);
    setWindowTitle(QStringLiteral("往来单位"));
    SQL_WLDW.setObjectName(QStringLiteral("SQL_WLDW"));
    // Both lists must be filled before createDetailPages runs, because bindComboBox copies their
    // rows into the combo boxes as it creates them.
    FillDeptList(m_departments, false, true, false);
    FillEmployeeList(m_employees, AllCode, false);

    DBGrid1 = m_list->grid();
    m_list->addToFilterBar(createTypeButtons());
    m_list->addBelowGrid(createDetailPages());
    m_list->addBelowGrid(createFooter());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(m_list, 1);
    resize(1100, 700);

    // The page size box and both check boxes are created by createFooter, so the stored settings
    // can be applied no earlier than here.
    m_paging.pageSize = PickerPageSize(PartnerWindowForm, PageSizes[PartnerWindowPageSizeOption]);
    Edit_PageSize->setText(QString::number(m_paging.pageSize));
    // Ticking the box in code does not reload the list, because its handler listens to clicked,
    // which setChecked does not emit.
    CheckBox1->setChecked(DefaultIni && DefaultIni->readBool(PartnerWindowForm, QStringLiteral("ShowSum"), false));
    CheckBox2->setChecked(!DefaultIni || DefaultIni->readBool(PartnerWindowForm, QStringLiteral("MoreProperty"), true));
    // A new check box is unticked, so setChecked(false) changes nothing and emits no toggled
    // signal. Without this line the panel would stay visible when the stored setting is off.
    PC->setVisible(CheckBox2->isChecked());
    // setUpList comes first: it opens the dataset, and setUpGrid then reads and changes the
    // information of the fields this creates.
    setUpList();
    setUpGrid();

    connect(&SQL_WLDW, &db::Dataset::currentChanged, this, &TFormZL_WLDW::refreshEditors);
    connect(&SQL_WLDW, &db::Dataset::layoutReset, this, &TFormZL_WLDW::refreshEditors);
    // The signal counts rows from 0 and recNo from 1, so row 4 is the current one when recNo is 5.
    // Changes to other rows do not touch the editors.
    connect(&SQL_WLDW, &db::Dataset::rowChanged, this, [this](int row) {
        if (row == SQL_WLDW.recNo() - 1)
            refreshEditors();
    });
    InstallEnterToTab(this);

    // Ticking the first enabled button fires idToggled, which runs setPartnerType and starts the
    // first load. This must stay last, when grid, editors and paging controls are ready. If none
    // of the three is enabled, no type is chosen here.
    for (int type : {SupplierType, MemberType, CustomerType})
        if (typeButton(type)->isEnabled()) {
            typeButton(type)->setChecked(true);
            break;
        }
}

TFormZL_WLDW::~TFormZL_WLDW() = default;

// The title for export and print is built at the click, so it names the type shown at that moment.
// The initials command checks rowsEditable itself, since its button is not disabled here for
// read-only types.
QWidget *TFormZL_WLDW::createToolBar()
{
    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    auto *tbImport = ui::ToolButton("tbImport", QStringLiteral("导入[&I]"), this);
    auto *tbExport = ui::ToolButton("tbExport", QStringLiteral("导出[&O]"), this);
    auto *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    auto *tbJP = ui::ToolButton("tbJP", QStringLiteral("简拼[&J]"), this);
    auto *tbBL = ui::ToolButton("tbBL", QStringLiteral("表栏[&B]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbSave, &QToolButton::clicked, this, [this] { saveList(false); });
    connect(tbImport, &QToolButton::clicked, this, &TFormZL_WLDW::importRows);
    connect(tbExport, &QToolButton::clicked, this, [this] { ExportToExcel(SQL_WLDW, listTitle(), QStringLiteral("黑体"), 18, this); });
    connect(tbPrint, &QToolButton::clicked, this, [this] { PrintGrid(listTitle(), {}, {}, 0, 1, 1, 9, SQL_WLDW, this); });
    connect(tbJP, &QToolButton::clicked, this, [this] {
        if (rowsEditable())
            MakeSearchInitials(this, QStringLiteral("MC"), QStringLiteral("JP"), SQL_WLDW);
    });
    connect(tbBL, &QToolButton::clicked, this,
            [this] { ShowDisplayStyle(*DBGrid1, PartnerWindowForm); });
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    return ui::ToolBarRow(this, {tbSave, tbImport, tbExport, tbPrint, tbJP, tbBL, tbExit});
}

QWidget *TFormZL_WLDW::createTypeButtons()
{
    QWidget *bar = nullptr;
    QHBoxLayout *row = NewRowBar(this, bar);
    QButtonGroup *types = PartnerTypeButtons(bar, *row, m_typeButtons);
    // Switching types toggles two buttons, the old one off and the new one on. The test on checked
    // lets setPartnerType run for the new one alone.
    connect(types, &QButtonGroup::idToggled, this, [this](int type, bool checked) {
        if (checked)
            setPartnerType(type);
    });
    return bar;
}

QWidget *TFormZL_WLDW::createDetailPages()
{
    // createFooter connects a check box to PC, so this method has to run before it, as the
    // constructor arranges.
    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    tsCompany = createCompanyPage();
    tsMember = createMemberPage();
    auto *remark = new QPlainTextEdit(PC);
    remark->setObjectName(QStringLiteral("DBMemo_BZ"));
    m_editors << FieldEditor{remark, QStringLiteral("BZ")};
    // textChanged also fires when refreshEditors fills the memo, unlike the signals used for the
    // other editors. Without the m_refreshingEditors test, merely moving to another row would
    // write to the field.
    connect(remark, &QPlainTextEdit::textChanged, this, [this, remark] {
        if (!m_refreshingEditors)
            writeEditor(FieldEditor{remark, QStringLiteral("BZ")});
    });
    auto *usage = new QPlainTextEdit(QString::fromUtf8(UsageNotes), PC);
    usage->setObjectName(QStringLiteral("Memo_Help"));
    usage->setReadOnly(true);
    // Both tabs start without a caption; setPartnerType writes one on the tab it shows.
    PC->addTab(tsCompany, QString());
    PC->addTab(tsMember, QString());
    PC->addTab(remark, QStringLiteral("备注信息"));
    PC->addTab(usage, QStringLiteral("操作方法"));
    PC->setMaximumHeight(170);
    return PC;
}

QWidget *TFormZL_WLDW::createCompanyPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsCompany"));
    auto *form = new QGridLayout(page);
    const QList<std::tuple<const char *, const char *, const char *>> edits = {
        {"DBEdit_NSBH", "NSBH", "税号"}, {"DBEdit_ZYYW", "ZYYW", "经营范围"}, {"DBEdit_KHYH", "KHYH", "开户银行"},
        {"DBEdit_YHZH", "YHZH", "银行帐号"}, {"DBEdit_WEBSITE", "WEBSITE", "网址"}, {"DBEdit_LXR", "LXR", "联系人"}};
    int at = 0;
    for (const auto &[name, field, text] : edits) {
        // The edits fill rows of three: the fifth has at = 4 and lands in row 1, column 1. Six
        // edits take rows 0 and 1, which leaves row 2 for the two combo boxes below.
        form->addWidget(labelled(page, QString::fromUtf8(text), bindLineEdit(name, field)), at / 3, at % 3);
        ++at;
    }
    DBComboBox_LLBM = bindComboBox("DBComboBox_LLBM", "LLBM", &m_departments);
    DBComboBox_LLR_Company = bindComboBox("DBComboBox_LLR_Company", "LLR", &m_employees);
    form->addWidget(labelled(page, QStringLiteral("联络部门"), DBComboBox_LLBM), 2, 0);
    form->addWidget(labelled(page, QStringLiteral("联络人"), DBComboBox_LLR_Company), 2, 1);
    // bindComboBox connected writeEditor to the same signal earlier, and Qt calls slots in the
    // order of connection. The department is therefore stored before fillEmployees ends in
    // refreshEditors; the other way round, the refresh would put the old department back into the
    // box first. Picking the empty entry leaves the employee list as it is.
    connect(DBComboBox_LLBM, &QComboBox::activated, this, [this] {
        const QString dept = DBComboBox_LLBM->currentData().toString();
        if (!dept.isEmpty())
            fillEmployees(dept);
    });
    return page;
}

QWidget *TFormZL_WLDW::createMemberPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsMember"));
    auto *form = new QGridLayout(page);
    form->addWidget(labelled(page, QStringLiteral("单位职业"), bindLineEdit("DBEdit_DWZY", "DWZY")), 0, 0);
    // This box and the one on the company page are bound to the same field LLR, and refreshEditors
    // sets both, whichever page is visible.
    DBComboBox_LLR_Member = bindComboBox("DBComboBox_LLR_Member", "LLR", &m_employees);
    form->addWidget(labelled(page, QStringLiteral("联络人"), DBComboBox_LLR_Member), 0, 1);
    // With no choices dataset the box starts empty, and the entries added below carry text without
    // a code. writeEditor then stores the text itself, such as "男".
    auto *gender = bindComboBox("DBComboBox_XB", "XB", nullptr);
    gender->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    form->addWidget(labelled(page, QStringLiteral("性别"), gender), 0, 2);
    form->addWidget(labelled(page, QStringLiteral("生日"), bindLineEdit("DBEdit_SR", "SR")), 1, 0);
    auto *hints = new QLabel(QStringLiteral("阳历：年年-月月-日日\n阴历：年年月月日日"), page);
    hints->setObjectName(QStringLiteral("Label_SR"));
    form->addWidget(hints, 1, 1);
    form->addWidget(labelled(page, QStringLiteral("身份证号"), bindLineEdit("DBEdit_SFZ", "SFZ")), 1, 2);
    form->addWidget(labelled(page, QStringLiteral("兴趣爱好"), bindLineEdit("DBEdit_XQAH", "XQAH")), 2, 0);
    DBCheckBox_SJ = bindCheckBox("DBCheckBox_SJ", "SJ_FLAG", QStringLiteral("根据累计积分的多少自动升级"));
    DBCheckBox_SB = bindCheckBox("DBCheckBox_SB", "SB_FLAG", QStringLiteral("双倍积分"));
    form->addWidget(DBCheckBox_SJ, 2, 1);
    form->addWidget(DBCheckBox_SB, 2, 2);
    return page;
}

QWidget *TFormZL_WLDW::createFooter()
{
    QWidget *bar = nullptr;
    QHBoxLayout *row = NewRowBar(this, bar);
    const PagingControls paging = AddPagingControls(bar, *row);
    Edit_PageSize = paging.pageSize;
    m_pagingBar = paging.pages;
    CheckBox1 = new QCheckBox(QStringLiteral("显示合计"), bar);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("显示更多属性"), bar);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    row->addStretch();
    row->addWidget(CheckBox1);
    row->addWidget(CheckBox2);
    connect(Edit_PageSize, &QLineEdit::editingFinished, this, [this] {
        // Negative input becomes 0, which turns paging off: "-5" is shown as "0" after the next
        // line. The list then restarts at page 1, since the old page number belongs to the old
        // size.
        m_paging.pageSize = std::max(SafeStrToInt(Edit_PageSize->text().trimmed()), 0);
        Edit_PageSize->setText(QString::number(m_paging.pageSize));
        setPage(1);
    });
    connect(m_pagingBar, &PagingBar::pageRequested, this, &TFormZL_WLDW::setPage);
    // The totals row is set up while the list loads, so the click goes through setPartnerType with
    // the unchanged type. That also returns the list to page 1.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { setPartnerType(m_type); });
    connect(CheckBox2, &QCheckBox::toggled, PC, &QWidget::setVisible);
    return bar;
}

void TFormZL_WLDW::setUpList()
{
    // The condition 1=0 returns no rows but still creates the fields, so labels and text handlers
    // can be attached before a type has been chosen.
    SQL_WLDW.open(QStringLiteral("select ") + ListColumns + QStringLiteral(" from BM_WLDW where 1=0"));
    LabelPartnerFields(SQL_WLDW);
    HookCodeAndInitialsRules(SQL_WLDW, QStringLiteral("BM_WLDW"), this);
    // The login name is compared in lower case, so "Admin" and "ADMIN" count as the administrator
    // too.
    HookPartnerAmounts(SQL_WLDW, CurrentLoginName.toLower() == QLatin1String("admin"));
    SQL_WLDW.field(QStringLiteral("XYTS")).info().onSetText = IntegerFieldTextHandler();
    SQL_WLDW.field(QStringLiteral("DJRQ")).info().onSetText = setDateText;
}

void TFormZL_WLDW::setUpGrid()
{
    for (const grid::GridColumn &column : partnerColumns())
        DBGrid1->addColumn(column);
    DBGrid1->setDataset(&SQL_WLDW);
    ApplyGridLayout(*DBGrid1, PartnerWindowForm);
    SQL_WLDW.field(QStringLiteral("DJRQ")).info().displayFormat = DateShown;
    DBGrid1->setItemDelegateForColumn(DBGrid1->columnOf(QStringLiteral("DJRQ")), new DateCellDelegate(DBGrid1));
    // Whether balances may be corrected is taken from the YUSYE field, which setUpList has
    // prepared through HookPartnerAmounts.
    const bool balancesEditable = !SQL_WLDW.field(QStringLiteral("YUSYE")).info().readOnly;
    // The whole balance group is locked first and the four correctable columns are then reopened
    // with their own title colour. Reversing the two calls would lock them again.
    SetColumnsReadOnly(*DBGrid1, PartnerBalanceFields, true, QColor());
    if (balancesEditable)
        SetColumnsReadOnly(*DBGrid1, CorrectableBalanceFields, false, grid::DataGrid::editableTitleColor());
}

QLineEdit *TFormZL_WLDW::bindLineEdit(const char *name, const char *field)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    const FieldEditor editor{edit, QLatin1String(field)};
    m_editors << editor;
    // textEdited reports typing but not setText, so filling the edit from the current row does not
    // write back to the field.
    connect(edit, &QLineEdit::textEdited, this, [this, editor] { writeEditor(editor); });
    return edit;
}

// A null choices pointer leaves the box empty for the caller to fill. The activated signal comes
// from the user's choice, not from setCurrentIndex, so refreshEditors causes no write here.
QComboBox *TFormZL_WLDW::bindComboBox(const char *name, const char *field, db::Dataset *choices)
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(QLatin1String(name));
    if (choices)
        fillCodeCombo(combo, *choices);
    const FieldEditor editor{combo, QLatin1String(field)};
    m_editors << editor;
    connect(combo, &QComboBox::activated, this, [this, editor] { writeEditor(editor); });
    return combo;
}

QCheckBox *TFormZL_WLDW::bindCheckBox(const char *name, const char *field, const QString &text)
{
    auto *box = new QCheckBox(text, this);
    box->setObjectName(QLatin1String(name));
    const FieldEditor editor{box, QLatin1String(field)};
    m_editors << editor;
    // clicked is not emitted by setChecked, so showing another row's flag does not count as an
    // edit.
    connect(box, &QCheckBox::clicked, this, [this, editor] { writeEditor(editor); });
    return box;
}

// Codes with their names; the empty first entry clears the field.
void TFormZL_WLDW::fillCodeCombo(QComboBox *combo, db::Dataset &choices)
{
    combo->clear();
    combo->addItem(QString(), QString());
    for (int row = 0; row < choices.recordCount(); ++row)
        combo->addItem(choices.valueAt(row, choices.fieldIndex(QStringLiteral("MC"))).toString(),
                       choices.valueAt(row, choices.fieldIndex(QStringLiteral("BM"))));
}

void TFormZL_WLDW::fillEmployees(const QString &dept)
{
    FillEmployeeList(m_employees, dept, false);
    for (QComboBox *combo : {DBComboBox_LLR_Company, DBComboBox_LLR_Member})
        fillCodeCombo(combo, m_employees);
    // Refilling the boxes loses their selection; the refresh selects the current row's employee
    // again.
    refreshEditors();
}

// Copies the current row into the bound widgets. With a closed or empty dataset they are blanked
// and disabled; with a read-only type they show the values but stay disabled.
void TFormZL_WLDW::refreshEditors()
{
    // This flag holds back the remark memo's handler until the loop is done.
    m_refreshingEditors = true;
    const bool row = SQL_WLDW.isActive() && !SQL_WLDW.isEmpty();
    for (const FieldEditor &editor : m_editors) {
        const QVariant value = row ? SQL_WLDW.field(editor.field).value() : QVariant();
        editor.widget->setEnabled(row && rowsEditable());
        if (auto *edit = qobject_cast<QLineEdit *>(editor.widget))
            edit->setText(value.toString());
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor.widget))
            memo->setPlainText(value.toString());
        else if (auto *box = qobject_cast<QCheckBox *>(editor.widget))
            box->setChecked(value.toString() == QLatin1String("T"));
        else if (auto *combo = qobject_cast<QComboBox *>(editor.widget)) {
            // The stored value is looked up as a code first and then as plain text, which is how
            // the gender box finds "男". If neither matches, the index is -1 and the box shows no
            // choice, for instance when LLR names an employee outside the narrowed list; the field
            // itself is not changed.
            const int at = combo->findData(value.toString());
            combo->setCurrentIndex(at >= 0 ? at : combo->findText(value.toString()));
        }
    }
    m_refreshingEditors = false;
}

// The counterpart of refreshEditors: it turns the widget's state into text for its field. Check
// boxes give "T" or "F". Combo boxes give the code of the chosen entry, or its text where the
// entry carries no code. With no row or a read-only type nothing is written.
void TFormZL_WLDW::writeEditor(const FieldEditor &editor)
{
    if (SQL_WLDW.isEmpty() || !rowsEditable())
        return;
    QString text;
    if (auto *edit = qobject_cast<QLineEdit *>(editor.widget))
        text = edit->text();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor.widget))
        text = memo->toPlainText();
    else if (auto *box = qobject_cast<QCheckBox *>(editor.widget))
        text = box->isChecked() ? QStringLiteral("T") : QStringLiteral("F");
    else if (auto *combo = qobject_cast<QComboBox *>(editor.widget))
        text = combo->currentData().isValid() ? combo->currentData().toString() : combo->currentText();
    SQL_WLDW.field(editor.field).setText(text);
}

QToolButton *TFormZL_WLDW::button(const QString &objectName) const
{
    // The result is null when no tool button below this window has that object name.
    return findChild<QToolButton *>(objectName);
}

bool TFormZL_WLDW::rowsEditable() const
{
    // The answer depends on the chosen type and not on the row. Editing, inserting, deleting,
    // importing and filling initials all ask here first.
    return PartnerTypeEditable(m_type);
}

// Switches the whole window to a type. Suppliers and dealers use the company page, other types the
// member page; the unused page is hidden, not removed, so its editors stay bound.
void TFormZL_WLDW::setPartnerType(int type)
{
    m_type = type;
    const bool company = type == SupplierType || type == DealerType;
    const QString caption = PartnerTypeCaption(type) + QStringLiteral("详细信息");
    const int companyTab = PC->indexOf(tsCompany);
    const int memberTab = PC->indexOf(tsMember);
    PC->setTabVisible(companyTab, company);
    PC->setTabVisible(memberTab, !company);
    PC->setTabText(company ? companyTab : memberTab, caption);
    PC->setCurrentWidget(company ? tsCompany : tsMember);
    // The member page has no department box, so a narrowing made on the company page could not be
    // undone there. Loading the employees for AllCode lifts it.
    if (!company)
        fillEmployees(AllCode);
    // Customers share this page with members, but the two points options are shown for members
    // alone.
    DBCheckBox_SJ->setVisible(type == MemberType);
    DBCheckBox_SB->setVisible(type == MemberType);
    DBGrid1->setReadOnly(!rowsEditable());
    // The page number belongs to the previous type's list, so it is reset before the new tree is
    // loaded.
    m_paging.page = 1;
    loadCategoryTree();
}

void TFormZL_WLDW::loadCategoryTree()
{
    m_list->loadTree(m_type, PartnerTypeCaption(m_type) + QStringLiteral("类别"));
}

void TFormZL_WLDW::setPage(int page)
{
    m_list->setPage(page);
}

void TFormZL_WLDW::LoadPartnerList()
{
    // Unsaved changes are dealt with before the rows are replaced. If offerSave returns false, the
    // load stops here and the rows, page display and footer stay as they were.
    if (!m_list->offerSave(rowsEditable(), [this] { return saveList(false); }))
        return;
    const ui::WaitCursor wait;
    // The footer is hidden before each load and set up again below if the box is ticked, so old
    // totals do not stand under new rows.
    DBGrid1->setFooterVisible(false);
    const QString condition = PartnerWindowCondition(m_type, currentCategory(), filterItems()->currentText(),
                                                     filterContent()->text());
    // A failed load is reported but does not end the method: the page display and editors are
    // still updated, so they follow what the dataset holds now.
    if (!LoadPartnerPage(SQL_WLDW, m_paging, condition, ListColumns))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_WLDW.lastError());
    m_pagingBar->setPageInfo(m_paging);
    if (CheckBox1->isChecked())
        SetupGridFooter(*DBGrid1, QStringLiteral("MC"), PartnerBalanceFields);
    refreshEditors();
}

bool TFormZL_WLDW::saveList(bool silent)
{
    if (!SavePartners(this, SQL_WLDW, m_type, silent, PartnerList::Window))
        return false;
    // The page cursor is dropped after a successful save; a failed one has already returned and
    // leaves it in place.
    m_paging.cursor.reset();
    return true;
}

void TFormZL_WLDW::insertRow()
{
    // appendRow hands the proposed code to the callback, which sets the defaults from the category
    // and type chosen at that moment. The member level comes from m_memberLevel, which the
    // constructor reads once.
    if (rowsEditable())
        m_list->appendRow([this](const QString &proposal) {
            SetNewPartnerDefaults(SQL_WLDW, proposal, currentCategory(), m_type, m_memberLevel);
        });
}

void TFormZL_WLDW::deleteRow()
{
    // The callback receives the row's code and lets PartnerDeleteRefused decide for the current
    // type whether deletion is refused.
    if (rowsEditable())
        DeleteCurrentRow(SQL_WLDW, [this](const QString &code) { return PartnerDeleteRefused(this, m_type, code); });
}

void TFormZL_WLDW::importRows()
{
    if (rowsEditable())
        m_list->importRows();
}

QString TFormZL_WLDW::listTitle() const
{
    // The window title and the type's caption are joined by a hyphen, giving "往来单位-" followed by
    // the caption.
    return windowTitle() + QLatin1Char('-') + PartnerTypeCaption(m_type);
}

QString TFormZL_WLDW::currentCategory() const
{
    return m_list->category();
}

const PageState &TFormZL_WLDW::paging() const
{
    return m_paging;
}

QTreeWidget *TFormZL_WLDW::tree() const
{
    return m_list->tree();
}

QComboBox *TFormZL_WLDW::filterItems() const
{
    return m_list->filterItems();
}

QLineEdit *TFormZL_WLDW::filterContent() const
{
    return m_list->filterContent();
}

void TFormZL_WLDW::closeEvent(QCloseEvent *event)
{
    // When mayClose says no, the event is ignored and the window stays open. Nothing has been
    // stored or closed by then, so work can go on unchanged.
    if (!m_list->mayClose()) {
        event->ignore();
        return;
    }
    StorePickerPageSize(PartnerWindowForm, m_paging.pageSize);
    // Both check box states go under the keys the constructor reads; without DefaultIni they are
    // not kept, and the next window starts with totals off and properties shown.
    if (DefaultIni) {
        DefaultIni->writeBool(PartnerWindowForm, QStringLiteral("ShowSum"), CheckBox1->isChecked());
        DefaultIni->writeBool(PartnerWindowForm, QStringLiteral("MoreProperty"), CheckBox2->isChecked());
    }
    SQL_WLDW.close();
    event->accept();
}
