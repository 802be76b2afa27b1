/*
 * Shows member cards page by page in a grid, with one dataset, SQL_CARD, behind the grid, the
 * navigator, export, printing and card writing. The constructor builds the widgets, then the
 * columns, search fields and page size, and loads page 1 last. A new filter text, page size or
 * page number goes through listPage, which offers to save pending edits and then refills SQL_CARD
 * from the search row and the caller's condition. Closing passes through done(), which stores the
 * page size.
 */
#include "members/forms/FormHY_Card_List.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/Paging.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "masterdata/forms/ListBars.h"
#include "masterdata/forms/MasterList.h"
#include "members/MemberCards.h"
#include "members/devices/CardReader.h"
#include "members/forms/MemberListFooter.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString ListTitle = QStringLiteral("会员卡清单");
// Keys and what postings keep are shown, not edited.
const QString ReadOnlyColumns = QStringLiteral("CARD,BM,ZJXFRQ");

} // namespace

TFormHY_Card_List *TFormHY_Card_List::CreateWithFilter(QWidget *owner, const CardListQuery &condition)
{
    return new TFormHY_Card_List(owner, condition);
}

TFormHY_Card_List::TFormHY_Card_List(QWidget *owner, const CardListQuery &condition)
    : QDialog(owner), SQL_CARD(&FormDM->MainConnection), m_condition(condition)
{
    setObjectName(CardListForm);
    setWindowTitle(ListTitle);
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(createFilterBar());
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(createPagingRow());
    resize(1000, 620);

    // These steps use the grid, the search combo and the page size box, so they must follow the
    // create calls above.
    setUpGrid();
    FillPartnerSearchFields(*ComboBox_FilterItems, 1);
    m_paging.pageSize = CardListPageSize();
    {
        // The page size box reloads the list on textChanged. Without the blocker, setting the text
        // here would load page 1 once more before the call below.
        const QSignalBlocker blocker(Edit_PageSize);
        Edit_PageSize->setText(QString::number(m_paging.pageSize));
    }
    listPage(1);
}

QWidget *TFormHY_Card_List::createToolBar()
{
    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    auto *tbWrite = ui::ToolButton("tbWrite", QStringLiteral("写卡[&W]"), this);
    auto *tbExcel = ui::ToolButton("tbExcel", QStringLiteral("导出[&O]"), this);
    auto *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    auto *tbBL = ui::ToolButton("tbBL", QStringLiteral("表栏[&B]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbSave, &QToolButton::clicked, this, &TFormHY_Card_List::save);
    connect(tbWrite, &QToolButton::clicked, this, [this] {
        // Number and member code come from the current row; without a row the click does nothing.
        if (SQL_CARD.isActive() && !SQL_CARD.isEmpty())
            WriteCard(SQL_CARD[QStringLiteral("CARD")].asString(), SQL_CARD[QStringLiteral("BM")].asString(), this);
    });
    connect(tbExcel, &QToolButton::clicked, this,
            [this] { ExportToExcel(SQL_CARD, windowTitle(), QStringLiteral("黑体"), 18, this); });
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        PrintGrid(windowTitle(), {}, QStringLiteral("制表日期：") + ServerToday.toString(QStringLiteral("yyyy-MM-dd")), 0, 0, 0,
                  8, SQL_CARD, this);
    });
    // Uses the same key as ApplyGridLayout in setUpGrid; the two must stay equal for both to mean
    // the same layout.
    connect(tbBL, &QToolButton::clicked, this, [this] { ShowDisplayStyle(*DBGridEh1, CardListForm); });
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    return ui::ToolBarRow(this, {tbSave, tbWrite, tbExcel, tbPrint, tbBL, tbExit});
}

QWidget *TFormHY_Card_List::createFilterBar()
{
    const FilterBar filter = NewFilterBar(this);
    ComboBox_FilterItems = filter.items;
    Edit_FilterContent = filter.content;
    // The insert callback is empty because its button is hidden below. Deleting goes through
    // deleteCard, so the right check there applies to the navigator too.
    QWidget *navigator = ListNavigator(filter.bar, SQL_CARD, [] {}, [this] { deleteCard(); });
    // Cards are issued in the issue window.
    navigator->findChild<QToolButton *>(QStringLiteral("navInsert"))->hide();
    filter.row->addWidget(navigator);
    // Each change of the text starts again at page 1, since the page shown before may not exist in
    // the new result.
    connect(Edit_FilterContent, &QLineEdit::textChanged, this, [this] { listPage(1); });
    return filter.bar;
}

QWidget *TFormHY_Card_List::createPagingRow()
{
    QWidget *bar = nullptr;
    QHBoxLayout *row = NewRowBar(this, bar);
    const PagingControls paging = AddPagingControls(bar, *row);
    Edit_PageSize = paging.pageSize;
    m_pages = paging.pages;
    row->setStretchFactor(m_pages, 1);
    connect(Edit_PageSize, &QLineEdit::textChanged, this, [this](const QString &text) {
        // A negative size becomes 0. The grouping of rows into pages changes with the size, so the
        // list restarts at page 1.
        m_paging.pageSize = std::max(SafeStrToInt(text), 0);
        listPage(1);
    });
    connect(m_pages, &PagingBar::pageRequested, this, &TFormHY_Card_List::listPage);
    return bar;
}

void TFormHY_Card_List::setUpGrid()
{
    // The order here is the order in which columns are added, and the names must match fields of
    // SQL_CARD. FieldInList decides which are read-only, and STATE and XB get fixed pick lists.
    static const std::pair<const char *, const char *> columns[] = {
        {"CARD", "会员卡号"}, {"BM", "会员编码"}, {"MC", "会员名称"}, {"DZ", "地址"}, {"DH", "电话"},
        {"SJ", "手机"}, {"CZ", "传真"}, {"XB", "性别"}, {"SR", "生日"}, {"XQAH", "兴趣爱好"},
        {"DWZY", "单位职业"}, {"ZJXFRQ", "最近一次消费日期"}, {"FKRQ", "发卡日期"}, {"YXQZ", "有效期至"},
        {"STATE", "状态"}, {"CZY", "操作员"}, {"BZ", "备注"}};
    for (const auto &[field, title] : columns) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        column.title = QString::fromUtf8(title);
        column.readOnly = FieldInList(column.fieldName, ReadOnlyColumns);
        if (column.fieldName == QLatin1String("STATE")) {
            column.kind = grid::CellKind::DropDown;
            column.pickList = {CardInUse, CardLost, CardStopped};
        } else if (column.fieldName == QLatin1String("XB")) {
            column.kind = grid::CellKind::DropDown;
            column.pickList = {QStringLiteral("男"), QStringLiteral("女")};
        }
        DBGridEh1->addColumn(column);
    }
    DBGridEh1->setDataset(&SQL_CARD);
    ApplyGridLayout(*DBGridEh1, CardListForm);
}

void TFormHY_Card_List::listPage(int page)
{
    // Changes the operator wants kept are saved first; a failed save keeps the page as it is.
    if (HasUnsavedChanges(SQL_CARD) && ui::AskYesNo(this, QStringLiteral("数据没有保存，现在保存吗？"), QStringLiteral("提示"), true) &&
        !save())
        return;
    const ui::WaitCursor wait;
    // Page numbers below 1 are raised to 1, so a request for page 0 loads page 1.
    m_paging.page = std::max(page, 1);
    const CardListFilter filter{ComboBox_FilterItems->currentText(), Edit_FilterContent->text(), m_condition.condition,
                                m_condition.params};
    // A failed load is reported but does not end the method. The hasField tests below keep the
    // field setup from touching fields that are then absent.
    if (!LoadCardListPage(SQL_CARD, m_paging, filter))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_CARD.lastError());
    for (const char *field : {"SR", "ZJXFRQ", "FKRQ", "YXQZ"})
        if (SQL_CARD.hasField(QLatin1String(field)))
            SQL_CARD[QLatin1String(field)].info().displayFormat = QStringLiteral("yyyy/MM/dd");
    // JP is derived from the name, so it is recomputed whenever MC changes. The hook is set after
    // each load because the dataset has no fields before the first one.
    if (SQL_CARD.hasField(QStringLiteral("MC")))
        SQL_CARD[QStringLiteral("MC")].info().onChange = [this](db::Field &name) {
            SQL_CARD[QStringLiteral("JP")].setValue(PinyinInitials(name.asString()));
        };
    m_pages->setPageInfo(m_paging);
}

// The result matters to listPage, which stays on the current page when this returns false after
// the operator chose to save.
bool TFormHY_Card_List::save()
{
    if (const Outcome saved = SaveCardList(FormDM->MainConnection, SQL_CARD); !saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message(), ui::IconWarning);
        return false;
    }
    ui::ShowMsg(this, QStringLiteral("保存成功！"));
    return true;
}

void TFormHY_Card_List::deleteCard()
{
    // The tests run from left to right, so the right HY_Delete is asked for only when there is a
    // row to delete.
    if (!SQL_CARD.isActive() || SQL_CARD.isEmpty() || OtherRightDenied(this, QStringLiteral("HY_Delete")))
        return;
    SQL_CARD.remove();
}

QToolButton *TFormHY_Card_List::button(const QString &objectName) const
{
    // Returns null when no button has that object name.
    return findChild<QToolButton *>(objectName);
}

void TFormHY_Card_List::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // reject() ends in done(), so leaving with Escape stores the page size as the exit button
        // does.
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormHY_Card_List::done(int result)
{
    // Counterpart of CardListPageSize() in the constructor; the size in use is stored whatever the
    // result code is.
    StoreCardListPageSize(m_paging.pageSize);
    QDialog::done(result);
}
