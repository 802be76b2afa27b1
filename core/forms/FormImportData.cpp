/*
 * Copies the rows of an Excel sheet into the dataset behind a grid, guided by a mapping from
 * target fields to sheet columns. The mapping is read from the database or, if there is none,
 * built from the grid's visible columns; the dialog lets the user edit it and reads the chosen
 * workbook into memory. An import first turns the ticked mapping rows into pairs of column and
 * field indexes, then appends one target row per sheet row, converting each value to the field's
 * type. The position in the sheet is kept between attempts, so an import that stopped resumes at
 * the refused row. The rule functions do not touch the window and hand their errors back to it.
 */
#include "core/forms/FormImportData.h"

#include "core/DataModule.h"
#include "platform/db/DatasetModel.h"
#include "platform/files/Workbook.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString sheetName = QStringLiteral("Sheet1");
// The marks of the selection column, and also what ImportValue writes when a boolean goes into a
// text field.
const QString yes = QStringLiteral("T");
const QString no = QStringLiteral("F");

// Mapping grid columns: 序号, 导入项目, 数据源文件表栏, 选择.
enum MappingColumn { ColumnXH, ColumnZDMC, ColumnBL, ColumnXZ };

// The "T"/"F" column of the mapping shown and edited as a check box.
class CheckColumnModel : public QIdentityProxyModel {
public:
    CheckColumnModel(int column, QObject *parent) : QIdentityProxyModel(parent), m_column(column) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.column() != m_column)
            return QIdentityProxyModel::data(index, role);
        // Anything other than "T", a null included, shows as unticked.
        if (role == Qt::CheckStateRole)
            return QIdentityProxyModel::data(index, Qt::EditRole).toString() == yes ? Qt::Checked : Qt::Unchecked;
        // Without this the cell would show the letter beside its box.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return {};
        return QIdentityProxyModel::data(index, role);
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // A click arrives under the check-state role; it is passed on as an ordinary edit that
        // stores "T" or "F".
        if (index.column() == m_column && role == Qt::CheckStateRole)
            return QIdentityProxyModel::setData(index, value.toInt() == Qt::Checked ? yes : no, Qt::EditRole);
        return QIdentityProxyModel::setData(index, value, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        // Not editable, so that no text editor opens over the box; the tick is changed through the
        // checkable flag alone.
        if (index.column() == m_column)
            f = (f & ~Qt::ItemIsEditable) | Qt::ItemIsUserCheckable;
        return f;
    }

private:
    int m_column;
};

// The drop-down of the sheet's column names (and the empty entry that clears the choice);
// a choice is stored at once.
class SheetColumnDelegate : public QStyledItemDelegate {
public:
    // Keeps a pointer to the caller's list, which must outlive the delegate. The list is read each
    // time an editor is created, so the columns of a newly opened sheet are offered without
    // replacing the delegate.
    SheetColumnDelegate(const QStringList *columns, QObject *parent) : QStyledItemDelegate(parent), m_columns(columns) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("SheetColumnBox"));
        combo->addItem(QString());
        combo->addItems(*m_columns);
        auto *self = const_cast<SheetColumnDelegate *>(this);
        // Connected after the items are added, because the first item added to an empty box
        // changes its index and would commit at once. The cast is needed since createEditor is
        // const and the signal is not.
        connect(combo, &QComboBox::currentIndexChanged, self, [self, combo] { Q_EMIT self->commitData(combo); });
        return combo;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        // Without the blocker, showing the stored value would change the index and write it back
        // merely because the editor was opened; the change handler of BL would then tick the row.
        const QSignalBlocker blocker(combo);
        const QString current = index.data(Qt::EditRole).toString();
        if (combo->findText(current) < 0) // a stored choice the open sheet lacks stays as it is
            combo->addItem(current);
        combo->setCurrentIndex(combo->findText(current));
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }

private:
    const QStringList *m_columns;
};

// Writes a number as a user would type it: 12.0 gives "12", and 0.1 + 0.2 gives "0.3" because 15
// digits hide the binary remainder. The limit of 1e15 keeps the integer cast in range; larger
// values take the second form.
QString numberText(double value)
{
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qlonglong(value));
    return QString::number(value, 'g', 15);
}

// Tries the formats in turn, and the whole text has to match one. "2024-03-05 14:30" fails the
// first for want of seconds and matches the second; "2024/3/5" reaches the sixth and gets midnight
// as its time.
std::optional<QDateTime> dateOfText(const QString &text)
{
    for (const char *format : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd", "yyyy/M/d H:mm:ss", "yyyy/M/d H:mm",
                               "yyyy/M/d", "yyyy.M.d"}) {
        QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

std::optional<QVariant> refused(const db::FieldInfo &field, const QVariant &value, const QString &what, QString *error)
{
    // All three texts go in through a single arg call, so a "%1" inside the cell's own text is not
    // taken for a placeholder.
    if (error)
        *error = QStringLiteral("[%1]的值'%2'不是有效的%3").arg(field.label(), value.toString(), what);
    return std::nullopt;
}

} // namespace

// ------------------------------------------------------------------------------- rules

QList<ImportColumn> ImportColumnsOfGrid(const QTableView &grid)
{
    QList<ImportColumn> columns;
    // A grid on another kind of model gives an empty list.
    const auto *model = qobject_cast<const db::DatasetModel *>(grid.model());
    if (!model)
        return columns;
    const QHeaderView *header = grid.horizontalHeader();
    // Goes by position on screen, so columns the user has moved are listed in the order seen.
    // Hidden columns and those without a dataset field are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const int field = model->fieldAt(logical);
        if (grid.isColumnHidden(logical) || field < 0)
            continue;
        columns.append({model->dataset()->fieldInfo(field).name, model->headerData(logical, Qt::Horizontal).toString()});
    }
    return columns;
}

bool OpenImportMapping(db::Dataset &mapping, const QString &importKey, const QList<ImportColumn> &columns)
{
    if (!mapping.open(QStringLiteral("select * from GG_IMPORT where BBName=:bbname order by XH"), {{"bbname", importKey}}))
        return false;
    // Stored rows win: the columns passed in matter only when the key has none yet, so later
    // changes to the grid's layout do not alter an existing mapping.
    if (!mapping.isEmpty())
        return true;
    int xh = 0;
    for (const ImportColumn &column : columns) {
        mapping.append();
        mapping["BBName"].setValue(importKey);
        mapping["XH"].setValue(++xh);
        mapping["ZD"].setValue(column.field);
        mapping["ZDMC"].setValue(column.title);
        // A new row starts deselected and without a sheet column. Three visible columns give rows
        // numbered 1, 2 and 3, all marked "F".
        mapping["XZ"].setValue(no);
        mapping.post();
    }
    // Appending leaves the last row current, so the list is put back to its start.
    mapping.first();
    return true;
}

// There are three outcomes: a converted value, a null value for an empty cell, and no value at all
// when the cell is refused. Only the last stops an import, and it fills the error text if a
// pointer was given.
std::optional<QVariant> ImportValue(const db::FieldInfo &field, const QVariant &value, QString *error)
{
    if (value.isNull())
        return QVariant();
    const int type = value.typeId();
    const bool isText = type == QMetaType::QString;
    // The trimmed copy is for parsing numbers and dates; text bound for a string field is returned
    // with its blanks.
    const QString text = value.toString().trimmed();
    bool ok = true;
    switch (field.type) {
    case db::FieldType::Integer: {
        const double number = isText ? text.toDouble(&ok) : value.toDouble(&ok);
        if (!ok)
            return refused(field, value, QStringLiteral("整数"), error);
        // Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        return QVariant(qlonglong(std::llround(number)));
    }
    case db::FieldType::Float: {
        const double number = isText ? text.toDouble(&ok) : value.toDouble(&ok);
        if (!ok)
            return refused(field, value, QStringLiteral("数值"), error);
        return QVariant(number);
    }
    case db::FieldType::DateTime: {
        if (type == QMetaType::QDateTime)
            return value;
        // A date can arrive as text or as Excel's serial day number, which is a double; other
        // types are refused.
        const std::optional<QDateTime> date = isText ? dateOfText(text)
            : type == QMetaType::Double ? std::optional(files::fromExcelSerial(value.toDouble())) : std::nullopt;
        if (!date || !date->isValid())
            return refused(field, value, QStringLiteral("日期"), error);
        return QVariant(*date);
    }
    case db::FieldType::String:
    case db::FieldType::Unknown:
        // Number cells are doubles, so a code such as 1001 goes through numberText to reach the
        // text field as "1001".
        if (type == QMetaType::Double)
            return QVariant(numberText(value.toDouble()));
        if (type == QMetaType::Bool)
            return QVariant(value.toBool() ? yes : no);
        if (type == QMetaType::QDateTime)
            return QVariant(db::DatasetModel::displayText(field, value));
        return value;
    default:
        return value;
    }
}

// Fills map with sheet column to target field and returns an empty string on success, otherwise
// the message to show. After a message the map may be partly filled and must not be used.
QString BuildImportColumnMap(db::Dataset &mapping, const files::RecordSet &sheet, const db::Dataset &target,
                             QMap<int, int> &map)
{
    map.clear();
    for (int row = 0; row < mapping.recordCount(); ++row) {
        const QString selected = mapping.valueAt(row, mapping.fieldIndex("XZ")).toString();
        const QString sheetColumn = mapping.valueAt(row, mapping.fieldIndex("BL")).toString();
        // A row takes part only if it is ticked and names a sheet column; a tick alone is passed
        // over silently.
        if (selected != yes || sheetColumn.isEmpty())
            continue;
        const int column = sheet.indexOf(sheetColumn);
        if (column < 0) {
            // Makes the offending row current, since the message speaks of the current row. Record
            // numbers start at 1, while valueAt counts from 0.
            mapping.setRecNo(row + 1);
            return QStringLiteral("当前行的[数据源文件表栏]在[数据源文件]中不存在！");
        }
        const QString fieldName = mapping.valueAt(row, mapping.fieldIndex("ZD")).toString();
        const int field = target.fieldIndex(fieldName);
        if (field < 0) {
            mapping.setRecNo(row + 1);
            return QStringLiteral("导入失败！原因：没有字段[%1]").arg(fieldName);
        }
        // Keyed by sheet column, so each sheet column feeds at most one field.
        map.insert(column, field);
    }
    return map.isEmpty() ? QStringLiteral("请先设置[数据源文件表栏]，然后再导入！") : QString();
}

// Takes row by reference and leaves it at the row that failed; the rows before it stay posted in
// the target. If index 4 of 10 is refused, indexes 0 to 3 are in and the next call begins at 4.
// After a full run row equals the row count, and a further call adds nothing.
bool ImportSheetRows(const files::RecordSet &sheet, int &row, const QMap<int, int> &map, db::Dataset &target,
                     QString *error)
{
    for (; row < sheet.rows.size(); ++row) {
        target.append();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const std::optional<QVariant> value = ImportValue(target.fieldInfo(it.value()), sheet.rows[row].value(it.key()), error);
            if (!value) {
                // Drops the half-filled row so that the target is not left in the middle of an
                // append.
                target.cancel();
                return false;
            }
            target.field(it.value()).setValue(*value);
        }
        if (!target.post()) {
            if (error)
                *error = target.lastError().isEmpty() ? QStringLiteral("第%1行数据未能保存").arg(row + 2) : target.lastError();
            target.cancel();
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------------------------- window

TFormImportData *TFormImportData::CreateForGrid(QWidget *owner, const QString &importKey, QTableView *grid)
{
    return new TFormImportData(owner, importKey, grid);
}

TFormImportData::TFormImportData(QWidget *owner, const QString &importKey, QTableView *grid)
    : QDialog(owner), SQL_Import(&FormDM->MainConnection), m_grid(grid)
{
    setObjectName(QStringLiteral("FormImportData"));
    setWindowTitle(QStringLiteral("导入外部数据"));
    // The target is taken only from a grid that shows a DatasetModel directly; import refuses to
    // run without one.
    if (const auto *model = qobject_cast<db::DatasetModel *>(grid->model()))
        m_target = model->dataset();
    if (!OpenImportMapping(SQL_Import, importKey, ImportColumnsOfGrid(*grid)))
        ui::ShowError(this, QStringLiteral("打开导入定义失败！"), SQL_Import.lastError(), ui::IconWarning);
    // Comes after the mapping is opened, because the grid setup looks up its fields. A failed
    // opening is reported, but the window is still built.
    createControls();
}

void TFormImportData::createControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("数据源文件(Excel)："), this));
    Edit_File = new QLineEdit(this);
    Edit_File->setObjectName(QStringLiteral("Edit_File"));
    Edit_File->setReadOnly(true);
    fileRow->addWidget(Edit_File, 1);
    btnBrowse = ui::PushButton("btnBrowse", QStringLiteral("浏览..."), this);
    fileRow->addWidget(btnBrowse);
    layout->addLayout(fileRow);

    auto *note = new QLabel(QStringLiteral("[数据源文件]必须是Excel文件，它的第1个工作表的表名是[Sheet1]；该工作表中第1行是表栏，"
                                           "第2行开始是数据，数据行中不能有空行。在点击[导入]前，务必先关闭[数据源文件]，否则不能成功导入。"),
                            this);
    note->setObjectName(QStringLiteral("Label_Note"));
    note->setWordWrap(true);
    layout->addWidget(note);

    setupMappingGrid();
    layout->addWidget(MappingGrid, 1);

    auto *buttons = new QHBoxLayout;
    btnSelectAll = ui::PushButton("btnSelectAll", QStringLiteral("全选"), this);
    btnSelectNone = ui::PushButton("btnSelectNone", QStringLiteral("全撤"), this);
    btnSave = ui::PushButton("btnSave", QStringLiteral("保存定义[&S]"), this);
    btnClear = ui::PushButton("btnClear", QStringLiteral("清空定义[&D]"), this);
    btnImport = ui::PushButton("btnImport", QStringLiteral("导入[&I]"), this);
    btnExit = ui::PushButton("btnExit", QStringLiteral("退出[&E]"), this);
    buttons->addWidget(btnSelectAll);
    buttons->addWidget(btnSelectNone);
    buttons->addStretch(1);
    for (QPushButton *b : {btnSave, btnClear, btnImport, btnExit})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(btnBrowse, &QPushButton::clicked, this, &TFormImportData::browse);
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { selectAll(true); });
    connect(btnSelectNone, &QPushButton::clicked, this, [this] { selectAll(false); });
    connect(btnSave, &QPushButton::clicked, this, &TFormImportData::saveMapping);
    connect(btnClear, &QPushButton::clicked, this, &TFormImportData::clearMapping);
    connect(btnImport, &QPushButton::clicked, this, &TFormImportData::import);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 420);
}

void TFormImportData::setupMappingGrid()
{
    struct Column { const char *field; QString label; bool readOnly; };
    // The order has to match MappingColumn, because the check box and the drop-down are attached
    // by column number.
    const QList<Column> columns{{"XH", QStringLiteral("序号"), true},
                                {"ZDMC", QStringLiteral("导入项目"), true},
                                {"BL", QStringLiteral("数据源文件表栏"), false},
                                {"XZ", QStringLiteral("选择"), false}};
    QStringList names;
    for (const Column &column : columns) {
        const int index = SQL_Import.fieldIndex(QLatin1String(column.field));
        if (index < 0)
            continue;
        SQL_Import.fieldInfo(index).displayLabel = column.label;
        SQL_Import.fieldInfo(index).readOnly = column.readOnly;
        names << QLatin1String(column.field);
    }
    const int bl = SQL_Import.fieldIndex("BL");
    if (bl >= 0) // choosing a sheet column selects the row, clearing it deselects
        SQL_Import.fieldInfo(bl).onChange = [](db::Field &f) {
            f.dataset()->field("XZ").setValue(f.asString().isEmpty() ? no : yes);
        };

    m_mappingModel = new db::DatasetModel(&SQL_Import, this);
    m_mappingModel->setColumns(names);
    MappingGrid = new QTableView(this);
    MappingGrid->setObjectName(QStringLiteral("MappingGrid"));
    MappingGrid->setModel(new CheckColumnModel(ColumnXZ, this));
    static_cast<CheckColumnModel *>(MappingGrid->model())->setSourceModel(m_mappingModel);
    // Hands over the address of the member list, which openSheet fills and closeSheet empties.
    MappingGrid->setItemDelegateForColumn(ColumnBL, new SheetColumnDelegate(&m_sheetColumns, this));
    MappingGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                 | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    MappingGrid->horizontalHeader()->setSectionResizeMode(ColumnZDMC, QHeaderView::Stretch);
    MappingGrid->horizontalHeader()->setSectionResizeMode(ColumnBL, QHeaderView::Stretch);
    MappingGrid->verticalHeader()->hide();
}

void TFormImportData::browse()
{
    const QString path = FormDM->OpenDialog1(this, QStringLiteral("选择数据源"), QStringLiteral("Excel files (*.xlsx *.xls)"));
    if (path.isEmpty())
        return;
    Edit_File->setText(path);
    openSheet(path);
}

void TFormImportData::openSheet(const QString &path)
{
    // The earlier sheet goes first, so after a failed opening import asks for a file instead of
    // using old data.
    closeSheet();
    if (!QFileInfo::exists(path)) {
        ui::ShowMsg(this, QStringLiteral("[数据源文件]不存在！"));
        return;
    }
    Result<files::RecordSet> read = files::readWorkbookFile(path, sheetName);
    if (!read) {
        ui::ShowMsg(this,
                    QStringLiteral("打开数据源文件失败！\n\n失败原因：") + read.message() + QStringLiteral("\n\n")
                        + QStringLiteral("解决方法：请先关闭[") + path + QStringLiteral("]，然后再尝试导入!"),
                    ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (read->fields.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("[数据源文件]无数据！"));
        return;
    }
    m_sheet = std::move(read.value());
    m_sheetOpen = true;
    for (const files::RecordField &field : m_sheet.fields)
        m_sheetColumns << field.name;
}

// Besides dropping the data, this sets the position back to 0, so a newly opened file is imported
// from its first row.
void TFormImportData::closeSheet()
{
    m_sheet = {};
    m_sheetOpen = false;
    m_sheetRow = 0;
    m_sheetColumns.clear();
}

void TFormImportData::selectAll(bool selected)
{
    // The loop moves the current record, so the user's row is remembered and restored at the end.
    const int current = SQL_Import.recNo();
    for (int row = 1; row <= SQL_Import.recordCount(); ++row) {
        SQL_Import.setRecNo(row);
        // Rows without a sheet column are ticked too; BuildImportColumnMap passes over them.
        SQL_Import["XZ"].setValue(selected ? yes : no);
        SQL_Import.post();
    }
    SQL_Import.setRecNo(current);
}

void TFormImportData::saveMapping()
{
    // The row being edited is posted first so that the batch includes it. No other method of the
    // dialog calls updateBatch.
    if (SQL_Import.post() && SQL_Import.updateBatch())
        ui::ShowMsg(this, QStringLiteral("保存成功！"));
    else
        ui::ShowError(this, QStringLiteral("保存失败！"), SQL_Import.lastError(), ui::IconWarning);
}

void TFormImportData::clearMapping()
{
    // Gives up an edit in progress before the rows are removed. Once an empty mapping has been
    // saved, the next opening for this key builds it afresh from the grid.
    SQL_Import.cancel();
    while (!SQL_Import.isEmpty()) {
        SQL_Import.first();
        SQL_Import.remove();
    }
}

void TFormImportData::import()
{
    if (!m_sheetOpen) {
        ui::ShowMsg(this, QStringLiteral("请先选择[数据源文件]！"));
        return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("您确信要导入数据吗?")))
        return;
    // Completes the row being edited, so that the choice just made counts in the map.
    SQL_Import.post();
    QMap<int, int> map;
    // The target is tested before it is dereferenced, and a missing one gives a refusal text like
    // those of the map.
    const QString refusal = m_target ? BuildImportColumnMap(SQL_Import, m_sheet, *m_target, map)
                                     : QStringLiteral("导入失败！原因：表格没有数据集");
    if (!refusal.isEmpty()) {
        ui::ShowMsg(this, refusal);
        return;
    }
    m_grid->setEnabled(false);
    QString error;
    // Passes the member position by reference. After a refusal the user can correct the mapping
    // and import again without repeating the rows already added.
    const bool imported = ImportSheetRows(m_sheet, m_sheetRow, map, *m_target, &error);
    m_grid->setEnabled(true);
    if (imported)
        ui::ShowMsg(this, QStringLiteral("导入成功！"));
    else
        ui::ShowError(this, QStringLiteral("导入失败！"), error, ui::IconWarning);
}

// Accepting and rejecting both end here. The mapping is closed, while the target dataset belongs
// to the grid and stays open.
void TFormImportData::done(int result)
{
    closeSheet();
    SQL_Import.close();
    QDialog::done(result);
}
