#include "masterdata/forms/FormZL_WLDW.h"

#include "masterdata/forms/MasterList.h"

#include "core/CategoryTree.h"
#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Paging.h"
#include "core/Pickers.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormImportData.h"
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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString ListColumns = QStringLiteral(
    "BM,MC,DZ,DH,SJ,CZ,XB,SR,SFZ,LXR,XQAH,DWZY,NSBH,ZYYW,KHYH,YHZH,WEBSITE,EMAIL,YUSYE,YUFYE,YINSYE,YINFYE,WLYE,XYTS,"
    "XYJE,DWLX,HYJB,SYJG,SYZK,DJRQ,LLBM,LLR,BZ,JP,LB,SB_FLAG,SJ_FLAG,QY_FLAG");
const QString CorrectableBalanceFields = QStringLiteral("YUSYE,YUFYE,YINSYE,YINFYE");
const QString AskCaption = QStringLiteral("提示");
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
        const QDate date = QDate::fromString(index.data(Qt::EditRole).toString().left(10), Qt::ISODate);
        static_cast<QDateEdit *>(editor)->setDate(date.isValid() ? date : ServerToday);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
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
        column.readOnly = FieldInList(column.fieldName, PartnerBalanceFields);
        column.visible = column.fieldName != QLatin1String("DWLX");
        if (column.fieldName == QLatin1String("QY_FLAG"))
            column.kind = grid::CellKind::CheckBox;
        result << column;
    }
    return result;
}

// A bar whose controls stand in one row.
QHBoxLayout *newRowBar(QWidget *parent, QWidget *&bar)
{
    bar = new QWidget(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

QWidget *labelled(QWidget *parent, const QString &text, QWidget *field)
{
    QWidget *box = nullptr;
    QHBoxLayout *row = newRowBar(parent, box);
    row->addWidget(new QLabel(text, box));
    row->addWidget(field, 1);
    return box;
}

} // namespace

TFormZL_WLDW::TFormZL_WLDW(QWidget *parent)
    : QWidget(parent), SQL_WLDW(&FormDM->MainConnection), m_memberLevel(ReadMemberLevelDefaults()),
      m_departments(&FormDM->MainConnection), m_employees(&FormDM->MainConnection)
{
    setObjectName(PartnerWindowForm);
    setWindowTitle(QStringLiteral("往来单位"));
    SQL_WLDW.setObjectName(QStringLiteral("SQL_WLDW"));
    FillDeptList(m_departments, false, true, false);
    FillEmployeeList(m_employees, AllCode, false);

    DBGrid1 = new grid::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    tv_lb = new QTreeWidget(this);
    tv_lb->setObjectName(QStringLiteral("tv_lb"));
    tv_lb->setHeaderHidden(true);
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(createFilterBar());
    rightLayout->addWidget(DBGrid1, 1);
    rightLayout->addWidget(createDetailPages());
    rightLayout->addWidget(createFooter());
    auto *splitter = new QSplitter(this);
    splitter->addWidget(tv_lb);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 900});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(splitter, 1);
    resize(1100, 700);

    m_paging.pageSize = PickerPageSize(PartnerWindowForm, PageSizes[PartnerWindowPageSizeOption]);
    Edit_PageSize->setText(QString::number(m_paging.pageSize));
    CheckBox1->setChecked(DefaultIni && DefaultIni->readBool(PartnerWindowForm, QStringLiteral("ShowSum"), false));
    CheckBox2->setChecked(!DefaultIni || DefaultIni->readBool(PartnerWindowForm, QStringLiteral("MoreProperty"), true));
    PC->setVisible(CheckBox2->isChecked());
    FillPartnerSearchFields(*ComboBox_FilterItems, 0);
    setUpList();
    setUpGrid();

    connect(tv_lb, &QTreeWidget::currentItemChanged, this, &TFormZL_WLDW::onTreeNodeChosen);
    connect(tv_lb, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *node) { ExpandPartnerCategory(node, false, m_type, 1); });
    connect(&SQL_WLDW, &db::Dataset::currentChanged, this, &TFormZL_WLDW::refreshEditors);
    connect(&SQL_WLDW, &db::Dataset::layoutReset, this, &TFormZL_WLDW::refreshEditors);
    connect(&SQL_WLDW, &db::Dataset::rowChanged, this, [this](int row) {
        if (row == SQL_WLDW.recNo() - 1)
            refreshEditors();
    });
    InstallEnterToTab(this);

    for (int type : {SupplierType, MemberType, CustomerType})
        if (typeButton(type)->isEnabled()) {
            typeButton(type)->setChecked(true);
            break;
        }
}

TFormZL_WLDW::~TFormZL_WLDW() = default;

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
            [this] { RunPicker(GridLayoutEditor, GridLayoutQuery{DBGrid1, PartnerWindowForm, {}}, this); });
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    return ui::ToolBarRow(this, {tbSave, tbImport, tbExport, tbPrint, tbJP, tbBL, tbExit});
}

QWidget *TFormZL_WLDW::createFilterBar()
{
    QWidget *bar = nullptr;
    QHBoxLayout *row = newRowBar(this, bar);
    ComboBox_FilterItems = new QComboBox(bar);
    ComboBox_FilterItems->setObjectName(QStringLiteral("ComboBox_FilterItems"));
    Edit_FilterContent = new QLineEdit(bar);
    Edit_FilterContent->setObjectName(QStringLiteral("Edit_FilterContent"));
    Edit_FilterContent->setProperty("Tag", KeepEnterTag);
    Edit_FilterContent->installEventFilter(this);
    row->addWidget(new QLabel(QStringLiteral("过滤："), bar));
    row->addWidget(ComboBox_FilterItems);
    row->addWidget(Edit_FilterContent, 1);
    QButtonGroup *types = PartnerTypeButtons(bar, *row, m_typeButtons);
    row->addWidget(ListNavigator(bar, SQL_WLDW, [this] { insertRow(); }, [this] { deleteRow(); }));

    connect(types, &QButtonGroup::idToggled, this, [this](int type, bool checked) {
        if (checked)
            setPartnerType(type);
    });
    connect(ComboBox_FilterItems, &QComboBox::currentIndexChanged, Edit_FilterContent, &QLineEdit::clear);
    connect(Edit_FilterContent, &QLineEdit::textChanged, this, [this] {
        if (m_paging.pageSize == 0)
            setPage(1);
    });
    return bar;
}

QWidget *TFormZL_WLDW::createDetailPages()
{
    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    tsCompany = createCompanyPage();
    tsMember = createMemberPage();
    auto *remark = new QPlainTextEdit(PC);
    remark->setObjectName(QStringLiteral("DBMemo_BZ"));
    m_editors << FieldEditor{remark, QStringLiteral("BZ")};
    connect(remark, &QPlainTextEdit::textChanged, this, [this, remark] {
        if (!m_refreshingEditors)
            writeEditor(FieldEditor{remark, QStringLiteral("BZ")});
    });
    auto *usage = new QPlainTextEdit(QString::fromUtf8(UsageNotes), PC);
    usage->setObjectName(QStringLiteral("Memo_Help"));
    usage->setReadOnly(true);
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
        form->addWidget(labelled(page, QString::fromUtf8(text), bindLineEdit(name, field)), at / 3, at % 3);
        ++at;
    }
    DBComboBox_LLBM = bindComboBox("DBComboBox_LLBM", "LLBM", &m_departments);
    DBComboBox_LLR_Company = bindComboBox("DBComboBox_LLR_Company", "LLR", &m_employees);
    form->addWidget(labelled(page, QStringLiteral("联络部门"), DBComboBox_LLBM), 2, 0);
    form->addWidget(labelled(page, QStringLiteral("联络人"), DBComboBox_LLR_Company), 2, 1);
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
    DBComboBox_LLR_Member = bindComboBox("DBComboBox_LLR_Member", "LLR", &m_employees);
    form->addWidget(labelled(page, QStringLiteral("联络人"), DBComboBox_LLR_Member), 0, 1);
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
    QHBoxLayout *row = newRowBar(this, bar);
    Edit_PageSize = new QLineEdit(bar);
    Edit_PageSize->setObjectName(QStringLiteral("Edit_PageSize"));
    Edit_PageSize->setToolTip(QStringLiteral("值为[0]时不分页"));
    Edit_PageSize->setMaximumWidth(60);
    m_pagingBar = new PagingBar(bar);
    m_pagingBar->setObjectName(QStringLiteral("Panel_Page"));
    CheckBox1 = new QCheckBox(QStringLiteral("显示合计"), bar);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("显示更多属性"), bar);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    row->addWidget(new QLabel(QStringLiteral("每页显示行数："), bar));
    row->addWidget(Edit_PageSize);
    row->addWidget(m_pagingBar);
    row->addStretch();
    row->addWidget(CheckBox1);
    row->addWidget(CheckBox2);
    connect(Edit_PageSize, &QLineEdit::editingFinished, this, [this] {
        m_paging.pageSize = std::max(SafeStrToInt(Edit_PageSize->text().trimmed()), 0);
        Edit_PageSize->setText(QString::number(m_paging.pageSize));
        setPage(1);
    });
    connect(m_pagingBar, &PagingBar::pageRequested, this, &TFormZL_WLDW::setPage);
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { setPartnerType(m_type); });
    connect(CheckBox2, &QCheckBox::toggled, PC, &QWidget::setVisible);
    return bar;
}

void TFormZL_WLDW::setUpList()
{
    SQL_WLDW.open(QStringLiteral("select ") + ListColumns + QStringLiteral(" from BM_WLDW where 1=0"));
    LabelPartnerFields(SQL_WLDW);
    HookCodeAndInitialsRules(SQL_WLDW, QStringLiteral("BM_WLDW"), this);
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
    const bool balancesEditable = !SQL_WLDW.field(QStringLiteral("YUSYE")).info().readOnly;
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
    connect(edit, &QLineEdit::textEdited, this, [this, editor] { writeEditor(editor); });
    return edit;
}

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
    refreshEditors();
}

void TFormZL_WLDW::refreshEditors()
{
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
            const int at = combo->findData(value.toString());
            combo->setCurrentIndex(at >= 0 ? at : combo->findText(value.toString()));
        }
    }
    m_refreshingEditors = false;
}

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
    return findChild<QToolButton *>(objectName);
}

bool TFormZL_WLDW::rowsEditable() const
{
    return PartnerTypeEditable(m_type);
}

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
    if (!company)
        fillEmployees(AllCode);
    DBCheckBox_SJ->setVisible(type == MemberType);
    DBCheckBox_SB->setVisible(type == MemberType);
    DBGrid1->setReadOnly(!rowsEditable());
    m_paging.page = 1;
    loadCategoryTree();
}

void TFormZL_WLDW::loadCategoryTree()
{
    // The root is selected with the signals on, which lists its partners.
    LoadPartnerCategoryTree(*tv_lb, PartnerTypeCaption(m_type) + QStringLiteral("类别"), m_type, 1);
}

void TFormZL_WLDW::onTreeNodeChosen(QTreeWidgetItem *node, QTreeWidgetItem *previous)
{
    if (!node)
        return;
    const QString data = CategoryNodeData(node);
    if (data == AddNewCodeNode || data == RefreshTreeNode) {
        // The command runs once the tree has finished changing its current node.
        QMetaObject::invokeMethod(
            this,
            [this, data, previous] {
                if (previous) {
                    const QSignalBlocker blocker(tv_lb);
                    tv_lb->setCurrentItem(previous);
                }
                if (data == RefreshTreeNode) {
                    if (ui::AskYesNo(this, QStringLiteral("您确信要刷新列表吗?")))
                        loadCategoryTree();
                } else if (ui::AskYesNo(this, QStringLiteral("您确信要新增类别吗?"))) {
                    const MenuOpener *categories = FindMenuOpener(QStringLiteral("ZL_DWLB"));
                    if (!categories || !ShowChildWindow(categories->windowClass))
                        ui::ShowMsg(this, NotProvidedText);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    m_category = data;
    if (node->parent())
        ExpandPartnerCategory(node, false, m_type, 1);
    setPage(1);
}

void TFormZL_WLDW::setPage(int page)
{
    m_paging.page = std::max(page, 1);
    LoadPartnerList();
}

void TFormZL_WLDW::LoadPartnerList()
{
    // A save the operator asked for that fails keeps the rows and the page as they are.
    if (rowsEditable() && HasUnsavedChanges(SQL_WLDW) &&
        ui::AskYesNo(this, QStringLiteral("数据没有保存，现在保存吗？"), AskCaption, true) && !saveList(false))
        return;
    const ui::WaitCursor wait;
    DBGrid1->setFooterVisible(false);
    const QString condition =
        PartnerWindowCondition(m_type, m_category, ComboBox_FilterItems->currentText(), Edit_FilterContent->text());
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
    m_paging.cursor.reset();
    return true;
}

void TFormZL_WLDW::insertRow()
{
    if (!rowsEditable() ||
        InsertRefusedOutsideLeaf(this, tv_lb->currentItem(), [this](QTreeWidgetItem *node) { return ExpandPartnerCategory(node, false, m_type, 1); }))
        return;
    QString proposal;
    if (SQL_WLDW.last())
        proposal = SQL_WLDW.field(QStringLiteral("BM")).asString();
    if (SQL_WLDW.append())
        SetNewPartnerDefaults(SQL_WLDW, proposal, m_category, m_type, m_memberLevel);
}

void TFormZL_WLDW::deleteRow()
{
    if (rowsEditable())
        DeleteCurrentRow(SQL_WLDW, [this](const QString &code) { return PartnerDeleteRefused(this, m_type, code); });
}

void TFormZL_WLDW::importRows()
{
    if (!rowsEditable())
        return;
    SQL_WLDW.onNewRecord = [this](db::Dataset &list) { SetImportedPartnerDefaults(list, m_category, m_type); };
    ExecAndFree(TFormImportData::CreateForGrid(this, QStringLiteral("WLDW"), DBGrid1));
    SQL_WLDW.onNewRecord = nullptr;
}

QString TFormZL_WLDW::listTitle() const
{
    return windowTitle() + QLatin1Char('-') + PartnerTypeCaption(m_type);
}

bool TFormZL_WLDW::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit_FilterContent && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_paging.pageSize > 0)
                setPage(1);
            else
                focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormZL_WLDW::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormZL_WLDW::closeEvent(QCloseEvent *event)
{
    if (HasUnsavedChanges(SQL_WLDW) && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), AskCaption)) {
        event->ignore();
        return;
    }
    StorePickerPageSize(PartnerWindowForm, m_paging.pageSize);
    if (DefaultIni) {
        DefaultIni->writeBool(PartnerWindowForm, QStringLiteral("ShowSum"), CheckBox1->isChecked());
        DefaultIni->writeBool(PartnerWindowForm, QStringLiteral("MoreProperty"), CheckBox2->isChecked());
    }
    SQL_WLDW.close();
    event->accept();
}
