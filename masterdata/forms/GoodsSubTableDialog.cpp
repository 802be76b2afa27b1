/*
 * Provides the dialog frame for editing the rows that belong to one goods item, and a version of
 * it for rows kept per department. The base constructor builds the grid and buttons around m_rows
 * but opens nothing; the derived constructor adds the columns and loads the rows. Saving goes from
 * save() to the derived saveRows() and back into saveChecked(). Edits, inserts and deletes wait in
 * m_rows until then, which is why done() asks before leaving and why most actions first check that
 * m_rows is active.
 */
#include "masterdata/forms/GoodsSubTableDialog.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Rights.h"
#include "masterdata/GoodsSubTableRules.h"
#include "masterdata/forms/MasterList.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QBoxLayout>
#include <QToolButton>

grid::GridColumn SubTableColumn(const QString &field, const QString &title, grid::CellKind kind, bool readOnly)
{
    grid::GridColumn column;
    column.fieldName = field;
    column.title = title;
    column.kind = kind;
    column.readOnly = readOnly;
    return column;
}

GoodsSubTableDialog::GoodsSubTableDialog(QWidget *parent, db::Dataset &goods, const QString &objectName,
                                         const QString &caption, const QString &nameSeparator)
    : QDialog(parent), m_goods(goods), m_goodsCode(goods.field(QStringLiteral("BM")).asString()),
      m_rows(&FormDM->MainConnection)
{
    setObjectName(objectName);
    setWindowTitle(caption + nameSeparator + goods.field(QStringLiteral("MC")).asString());
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setDataset(&m_rows);
    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存(&S)"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出(&E)"), this);
    m_commandRow = ui::ToolBarRow(this, {tbSave, tbExit});
    auto *layout = new QVBoxLayout(this);
    m_gridLayout = layout;
    layout->addWidget(m_commandRow);
    layout->addWidget(m_grid, 1);
    layout->addWidget(ListNavigator(this, m_rows, [this] { insertRow(); },
                                    [this] { DeleteCurrentRow(m_rows, [](const QString &) { return false; }); }));
    resize(640, 420);
    connect(tbSave, &QToolButton::clicked, this, &GoodsSubTableDialog::save);
    // reject() ends in done(), so this button passes the question about unsaved rows as well.
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
}

QToolButton *GoodsSubTableDialog::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

void GoodsSubTableDialog::setUpGrid(const QList<grid::GridColumn> &columns)
{
    for (const grid::GridColumn &column : columns)
        m_grid->addColumn(column);
}

void GoodsSubTableDialog::addCommand(QToolButton *command)
{
    // The cast relies on the command row using a box layout. Inserting at the position of tbExit
    // keeps that button last and leaves added commands in the order of the calls.
    auto *row = static_cast<QBoxLayout *>(m_commandRow->layout());
    row->insertWidget(row->indexOf(button(QStringLiteral("tbExit"))), command);
}

void GoodsSubTableDialog::addAboveGrid(QWidget *widget)
{
    // Each widget lands directly above the grid, so a later one sits below an earlier one.
    m_gridLayout->insertWidget(m_gridLayout->indexOf(m_grid), widget);
}

void GoodsSubTableDialog::addBelowGrid(QWidget *widget)
{
    // Appends to the end of the layout, which puts the widget under the navigator and not between
    // it and the grid.
    m_gridLayout->addWidget(widget);
}

void GoodsSubTableDialog::addEntryButtons(const QString &word, db::Dataset &entries, const QString &codeField,
                                          const QString &nameField)
{
    auto *addAll = ui::ToolButton("tbAddAll", QStringLiteral("添加全部") + word + QStringLiteral("(&A)"), this);
    auto *deleteAll = ui::ToolButton("tbDeleteAll", QStringLiteral("删除全部") + word + QStringLiteral("(&D)"), this);
    addCommand(addAll);
    addCommand(deleteAll);
    // The entries dataset is captured by reference and read at each click, so it must live as long
    // as the button can be used; the field names are copied. setNewRowDefaults() is virtual and
    // reaches the derived dialog's version at that time.
    connect(addAll, &QToolButton::clicked, this, [this, &entries, codeField, nameField] {
        if (m_rows.isActive())
            AppendMissingEntries(m_rows, codeField, nameField, entries, [this] { setNewRowDefaults(); });
    });
    connect(deleteAll, &QToolButton::clicked, this, [this] {
        if (m_rows.isActive())
            RemoveAllRows(m_rows);
    });
}

void GoodsSubTableDialog::insertRow()
{
    // Defaults are written only after append() succeeded, as they go into the current row and
    // would otherwise overwrite an existing one.
    if (m_rows.isActive() && m_rows.append())
        setNewRowDefaults();
}

bool GoodsSubTableDialog::saveChecked(const QString &table, const RequiredValue &required, const SaveChecks &checks)
{
    return SaveMasterRows(this, m_rows, table, {required}, false, checks);
}

bool GoodsSubTableDialog::save()
{
    // If the rows never opened, this returns false without calling saveRows().
    return m_rows.isActive() && saveRows();
}

void GoodsSubTableDialog::done(int result)
{
    // Returning before QDialog::done() keeps the dialog open with its pending rows intact. Escape
    // and the window's close button arrive here too, through reject().
    if (HasUnsavedChanges(m_rows) && !ui::AskYesNo(this, QStringLiteral("数据没有保存，您确信要退出吗"), QStringLiteral("提示")))
        return;
    m_rows.close();
    QDialog::done(result);
}

// --- the department tables ----------------------------------------------------------------------

namespace {

const QString DeptField = QStringLiteral("BMBM");
const QString DeptNameField = QStringLiteral("BMMC");

} // namespace

DeptSubTableDialog::DeptSubTableDialog(QWidget *parent, db::Dataset &goods, const QString &objectName,
                                       const QString &caption, const QString &table, const QString &copiedFields,
                                       const QList<grid::GridColumn> &valueColumns)
    : GoodsSubTableDialog(parent, goods, objectName, caption), m_table(table), m_copiedFields(copiedFields),
      m_departments(&FormDM->MainConnection)
{
    // The departments are loaded first because the drop-down list, the add-all button and the
    // lookup of typed codes all draw on them.
    FillDeptList(m_departments, true, true, false);
    QList<grid::GridColumn> columns = {SubTableColumn(DeptField, QStringLiteral("部门|编码"), grid::CellKind::DropDown),
                                       SubTableColumn(DeptNameField, QStringLiteral("部门|名称"), grid::CellKind::Text, true)};
    columns[0].pickList = ListEntries(m_departments);
    setUpGrid(columns + valueColumns);
    addEntryButtons(QStringLiteral("部门"), m_departments, DeptField, DeptNameField);
    if (!OpenDeptRows(rows(), table, goodsCode())) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), rows().lastError());
        // The dialog still appears after a failed read, but inserting, saving and the two entry
        // buttons do nothing while the rows are inactive.
        return;
    }
    ApplyFieldFormats(rows());
    // Text entered in the department cell goes through this handler: ListEntryCode() takes the
    // code from it, and AssignListEntry() receives both fields, so that the read-only name can
    // follow the code.
    rows().field(DeptField).info().onSetText = [this](db::Field &, const QString &text) {
        AssignListEntry(rows(), DeptField, DeptNameField, m_departments, ListEntryCode(text));
    };
}

void DeptSubTableDialog::setNewRowDefaults()
{
    // Ties the new row to the goods item, then copies the values named in m_copiedFields from the
    // goods dataset's current record.
    rows().field(QStringLiteral("SPBM")).setValue(goodsCode());
    CopyGoodsValues(rows(), goods(), m_copiedFields);
}

bool DeptSubTableDialog::saveRows()
{
    // The department is the one required column.
    return saveChecked(m_table, {DeptField, QStringLiteral("部门"), QStringLiteral("当前行[部门]还没有填呢！")});
}
