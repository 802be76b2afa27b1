/*
 * Turns a dataset's field descriptions, two layout tables and the operator's rights into what a
 * grid shows. Formats, labels and visibility are written into the dataset's FieldInfo entries,
 * while widths, titles and frozen columns go to the grid, and the helpers find one from the other
 * by field name. ApplyGridLayout works from weakest to strongest: the designed column, then what
 * its field dictates, then the operator's stored row, then the cost rule. The price and warehouse
 * functions change visibility directly, so they belong after it. Footers are computed from the
 * rows present at the call and have to be set again when the rows change.
 */
#include "core/GridLayout.h"
#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/TextFormat.h"
#include "platform/db/DatasetModel.h"
#include "platform/ui/Messages.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace {

const QString Yes = QStringLiteral("T");
const QString BarcodeFields = QStringLiteral("TM,SPTM");
constexpr int CellPadding = 16; // the cell's margins and grid line

// One row of GG_TB_XS: the decimals of the fields listed in FW (",SL,SS,").
struct DecimalsRow {
    int decimals = 0;
    QString fields;
};

// nullopt means the query failed; an empty table gives an empty list, with which the decimal
// fields get two decimals. The order by XH matters because formatDecimalField takes the first row
// that lists a field.
std::optional<QList<DecimalsRow>> readDecimalsRows()
{
    db::Connection &connection = FormDM->MainConnection;
    QSqlQuery query;
    if (!connection.run(query, QStringLiteral("select XSW, FW from GG_TB_XS order by XH")))
        return std::nullopt;
    QList<DecimalsRow> rows;
    while (query.next())
        rows.append({query.value(0).toInt(), query.value(1).toString()});
    return rows;
}

// "0.00" unless a decimals row lists the field: then "0." and XSW zeros, and the field's scale
// becomes XSW (the numeric input checks read it) unless the scale is to be left alone.
void formatDecimalField(db::FieldInfo &info, const QList<DecimalsRow> &rows, bool setScale)
{
    info.displayFormat = QStringLiteral("0.00");
    // The commas on both sides keep a short name from matching inside a longer one: ",SL," is
    // found in ",SL,SS,", but not in ",XSL,". With XSW 3 in that row, SL gets the format "0.000".
    const QString item = QLatin1Char(',') + info.name + QLatin1Char(',');
    for (const DecimalsRow &row : rows) {
        if (!row.fields.contains(item, Qt::CaseInsensitive))
            continue;
        // Only a matching row touches the scale; a field that no row lists keeps its own and just
        // displays two decimals.
        if (setScale)
            info.decimals = row.decimals;
        info.displayFormat = QStringLiteral("0.") + QString(std::max(row.decimals, 0), QLatin1Char('0'));
        return;
    }
}

// 0 .. 3 for the goods attributes SX01 .. SX04, -1 for any other field.
int attributeIndex(const QString &field)
{
    static const QStringList attributes = {"SX01", "SX02", "SX03", "SX04"};
    return int(attributes.indexOf(field.toUpper()));
}

// Replaces a label that is already there, even by an empty caption; shapeColumnField copes with
// the empty case. AttributeCaptions must hold at least four entries.
void applyAttributeCaption(db::FieldInfo &info)
{
    if (const int i = attributeIndex(info.name); i >= 0)
        info.displayLabel = AttributeCaptions[size_t(i)];
}

// XH, the key of these rows in the hash, is matched against the zero-based column index in
// ApplyGridLayout, so stored rows follow a column's position and not its field name.
struct LayoutRow {
    int width = 0;
    bool visible = true;
    QString caption;
};

bool readLayout(const QString &layoutName, QHash<int, LayoutRow> &rows, int &frozen)
{
    db::Connection &connection = FormDM->MainConnection;
    const db::Params params{{"czybm", CurrentOperatorCode}, {"bn", layoutName}};
    QSqlQuery query;
    if (!connection.run(query, QStringLiteral("select LS from GG_TB_LS where CZYBM=:czybm and BBName=:bn"), params))
        return false;
    // An operator without a row in GG_TB_LS gets 0, which ApplyGridLayout takes as no stored
    // frozen columns.
    frozen = query.next() ? query.value(0).toInt() : 0;
    if (!connection.run(query, QStringLiteral("select XH, DisplayWidth, AllowDisplay, DisplayName_New from GG_TB_GS "
                                              "where CZYBM=:czybm and BBName=:bn order by XH"), params))
        return false;
    // Only an exact upper-case "T" makes a column visible. Should an XH occur twice, the later row
    // replaces the earlier one.
    while (query.next())
        rows.insert(query.value(0).toInt(), {query.value(1).toInt(), query.value(2).toString() == Yes, query.value(3).toString()});
    return true;
}


// Formats, captions and title alignment that a column takes from its field.
void shapeColumnField(grid::DataGrid &grid, int column, const QList<DecimalsRow> &decimals)
{
    db::Dataset *dataset = grid.dataset();
    // A column without a dataset or without a matching field is left as designed; ApplyGridLayout
    // still applies the stored row to it.
    const int field = dataset ? dataset->fieldIndex(grid.fieldName(column)) : -1;
    if (field < 0)
        return;
    db::FieldInfo &info = dataset->fieldInfo(field);
    applyAttributeCaption(info);
    // A goods attribute with a caption passes it on to the column title. With an empty caption the
    // second branch runs instead and the label is taken from the column. Either way this happens
    // before the operator's own caption is set, so a renamed column does not change a label filled
    // here.
    if (attributeIndex(info.name) >= 0 && !info.displayLabel.isEmpty())
        grid.setColumnTitle(column, info.displayLabel);
    else if (info.displayLabel.isEmpty()) // entry messages name the field as its column reads ("部门|编码": 部门编码)
        info.displayLabel = grid.columnTitle(column).remove(QLatin1Char('|'));
    if (info.type == db::FieldType::Float) {
        const bool inMemory = dataset->sql().isEmpty(); // a client dataset keeps its declared scale
        formatDecimalField(info, decimals, !inMemory);
        grid.setColumnTitleAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    } else if (info.type == db::FieldType::DateTime) {
        info.displayFormat = QStringLiteral("yyyy-mm-dd");
    }
    if (FieldInList(info.name, BarcodeFields)) { // an EAN-13 code shows whole
        // Measured in the grid's current font, with 8 standing for a digit. If a digit is 7 pixels
        // wide, the minimum is 13 * 7 + 16 = 107: a column of 80 grows to 107, one of 150 stays. A
        // width stored by the operator is applied later and may be smaller.
        const int thirteenDigits = grid.fontMetrics().horizontalAdvance(QString(13, QLatin1Char('8'))) + CellPadding;
        grid.setColumnWidth(column, std::max(grid.columnWidth(column), thirteenDigits));
    }
}

} // namespace

bool IsCostField(const QString &field, const QString &extraCostFields)
{
    // The brackets make the match whole-name: JJ becomes "[JJ]" and is not found inside "[CBJJ]".
    // The extra list must therefore use the same form, such as "[DJ][JE]"; a comma list would not
    // match.
    const QString item = QLatin1Char('[') + field + QLatin1Char(']');
    return QString(CostFieldSet + extraCostFields).contains(item, Qt::CaseInsensitive);
}

bool FieldInList(const QString &field, const QString &list)
{
    // Blanks around the items are ignored, so "PFJ, LSJ" lists both fields. An empty list contains
    // no field.
    const QStringList items = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return std::any_of(items.begin(), items.end(),
                       [&](const QString &item) { return item.trimmed().compare(field, Qt::CaseInsensitive) == 0; });
}

// Sets the scale of listed decimal fields even for a dataset held in memory, whereas
// ApplyGridLayout leaves the scale of a dataset without SQL alone. Nothing is changed when the
// decimals cannot be read.
bool ApplyFieldFormats(db::Dataset &dataset)
{
    const auto decimals = readDecimalsRows();
    if (!decimals)
        return false;
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        db::FieldInfo &info = dataset.fieldInfo(i);
        applyAttributeCaption(info);
        if (info.type == db::FieldType::Float)
            formatDecimalField(info, *decimals, true);
    }
    return true;
}

bool ApplyDictionaryCaptions(db::Dataset &dataset, const QString &table)
{
    return FormDM->MainConnection.forEachRow(
        QStringLiteral("select MC, BZ from GG_TB_MX where TableName=:t"), {{"t", table}}, [&dataset](const db::Row &row) {
            const int field = dataset.fieldIndex(row.value(0).toString());
            // Captions set earlier win, including those of the goods attributes, so this may run
            // after ApplyFieldFormats without undoing it. Dictionary rows for fields the dataset
            // lacks are skipped.
            if (field >= 0 && dataset.fieldInfo(field).displayLabel.isEmpty())
                dataset.fieldInfo(field).displayLabel = row.value(1).toString();
        });
}

bool ApplyGridLayout(grid::DataGrid &grid, const QString &layoutName, const QString &extraCostFields)
{
    // Both reads come before the first change, so a failed query leaves the grid as it was.
    const auto decimals = readDecimalsRows();
    if (!decimals)
        return false;
    QHash<int, LayoutRow> layout;
    int frozen = 0;
    if (!layoutName.isEmpty() && !readLayout(layoutName, layout, frozen))
        return false;
    // At least one column has to remain scrollable: in a grid of 10 columns, 1 to 9 are accepted,
    // and any other number leaves the designed setting.
    if (frozen > 0 && frozen < grid.gridColumnCount())
        grid.setFrozenColumns(frozen);
    for (int c = 0; c < grid.gridColumnCount(); ++c) {
        shapeColumnField(grid, c, *decimals);
        bool visible = grid.isColumnVisible(c);
        if (const auto row = layout.constFind(c); row != layout.constEnd()) {
            // A stored width of 0 or less and an empty caption mean "not set" and keep what the
            // column has; the visibility of a stored row always counts.
            if (row->width > 0)
                grid.setColumnWidth(c, row->width);
            visible = row->visible;
            if (!row->caption.isEmpty())
                grid.setColumnTitle(c, row->caption);
        }
        // Comes after the stored row so that a layout saved with the column visible cannot bring a
        // cost column back.
        if (CostHidden && IsCostField(grid.fieldName(c), extraCostFields))
            visible = false;
        // Called for columns without a stored row too, which brings the field's visible flag into
        // line with the column's.
        SetColumnAndFieldVisible(grid, c, visible);
    }
    grid.viewport()->update();
    return true;
}

// The colour is set whatever readOnly says, so a caller that unlocks columns passes the normal
// title colour.
void SetColumnsReadOnly(grid::DataGrid &grid, const QString &fields, bool readOnly, const QColor &titleColor)
{
    for (int c = 0; c < grid.gridColumnCount(); ++c) {
        if (!FieldInList(grid.fieldName(c), fields))
            continue;
        grid.setColumnReadOnly(c, readOnly);
        grid.setColumnTitleColor(c, titleColor);
    }
}

// Changes the columns only; the visible flags of the dataset fields stay as they are.
void ShowWarehouseColumns(grid::DataGrid &grid, bool visible)
{
    for (int c = 0; c < grid.gridColumnCount(); ++c)
        if (FieldInList(grid.fieldName(c), WarehouseFieldSet))
            grid.setColumnVisible(c, visible);
}

// nullopt and false differ: nullopt leaves the present state alone, false hides. With the list
// "LSJ,HYJ", LSJ gives true and PFJ false, while SL, not being a price field, gives nullopt. JJ is
// decided before the list is looked at, so listing it has no effect.
std::optional<bool> PriceFieldVisibility(const QString &field, const QString &visiblePrices)
{
    if (!FieldInList(field, PriceFieldSet))
        return std::nullopt;
    if (field.compare(QLatin1String("JJ"), Qt::CaseInsensitive) == 0)
        return CostHidden ? std::optional<bool>(false) : std::nullopt;
    if (visiblePrices.isEmpty())
        return std::nullopt;
    return FieldInList(field, visiblePrices);
}

void ShowPriceColumns(grid::DataGrid &grid, const QString &visiblePrices)
{
    for (int c = 0; c < grid.gridColumnCount(); ++c)
        if (const auto visible = PriceFieldVisibility(grid.fieldName(c), visiblePrices))
            grid.setColumnVisible(c, *visible);
}

// The counterpart of ShowPriceColumns for the fields; neither updates the other, so a window that
// needs both calls both with the same list.
void ShowPriceFields(db::Dataset &dataset, const QString &visiblePrices)
{
    for (int i = 0; i < dataset.fieldCount(); ++i)
        if (const auto visible = PriceFieldVisibility(dataset.fieldInfo(i).name, visiblePrices))
            dataset.fieldInfo(i).visible = *visible;
}

void HookBcdSetText(db::Dataset &dataset, const FieldTextHandler &handler)
{
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        db::FieldInfo &info = dataset.fieldInfo(i);
        // Because an existing handler is kept, a second call does not replace the handler set by
        // the first.
        if (info.type == db::FieldType::Float && !info.onSetText)
            info.onSetText = handler;
    }
}

void SetupGridFooter(grid::DataGrid &grid, const QString &countField, const QString &sumFields)
{
    db::DatasetModel *model = grid.datasetModel();
    db::Dataset *dataset = grid.dataset();
    if (!model || !dataset)
        return;
    // The count is fixed text, "合计(记录:12)" for 12 records, and does not follow later inserts or
    // deletions.
    const QString countText = QStringLiteral("合计(记录:") + QString::number(dataset->recordCount()) + QLatin1Char(')');
    for (int c = 0; c < grid.gridColumnCount(); ++c) {
        const QString field = grid.fieldName(c);
        const int index = dataset->fieldIndex(field);
        const bool decimal = index >= 0 && dataset->fieldInfo(index).type == db::FieldType::Float;
        // The count field is tested first, so it shows the count even when it is also listed for a
        // sum. The last branch clears footers left by an earlier call.
        if (field.compare(countField, Qt::CaseInsensitive) == 0)
            model->setFooter(field, db::FooterKind::Text, countText);
        else if (decimal && FieldInList(field, sumFields))
            model->setFooter(field, db::FooterKind::Sum);
        else
            model->setFooter(field, db::FooterKind::None);
    }
    grid.setFooterFont(QFont(QStringLiteral("宋体"), 9));
    grid.setFooterVisible(true);
}

void ShowLineFooters(grid::DataGrid &grid, db::Dataset &lines, const QStringList &fields, const QStringList &quantityFields,
                     const QString &selectField)
{
    db::DatasetModel *model = grid.datasetModel();
    if (!model)
        return;
    // -1 means no selection, and then every line is added. With a selection, quantities 2, 3 and 5
    // marked T, F and T give 7.
    const int selected = selectField.isEmpty() ? -1 : lines.fieldIndex(selectField);
    for (const QString &field : fields) {
        double sum = 0;
        const int index = lines.fieldIndex(field);
        for (int row = 0; lines.isActive() && row < lines.recordCount(); ++row) {
            if (selected < 0 || lines.valueAt(row, selected).toString() == QLatin1String("T"))
                sum += lines.numberAt(row, index);
        }
        model->setFooter(field, db::FooterKind::Text,
                         FormatNumber(quantityFields.contains(field) ? QtyDecimals : 2, false, sum).rightJustified(12));
    }
}

namespace {

DisplayStyleEditor &displayStyleEditor()
{
    // Created on first use, so a registration works however early it runs. It holds an empty
    // function until then, which ShowDisplayStyle tests for.
    static DisplayStyleEditor editor;
    return editor;
}

} // namespace

void RegisterDisplayStyleEditor(DisplayStyleEditor editor)
{
    displayStyleEditor() = std::move(editor);
}

void ShowDisplayStyle(grid::DataGrid &grid, const QString &layoutName, const QString &extraCostFields)
{
    if (const DisplayStyleEditor editor = displayStyleEditor()) // a copy: the editor may register anew
        editor(grid, layoutName, extraCostFields);
    else
        ui::ShowMsg(grid.window(), QStringLiteral("该功能尚未提供。"), QStringLiteral("提示"), ui::IconInformation);
}

void SetColumnAndFieldVisible(grid::DataGrid &grid, int column, bool visible)
{
    grid.setColumnVisible(column, visible);
    db::Dataset *dataset = grid.dataset();
    const int field = dataset ? dataset->fieldIndex(grid.fieldName(column)) : -1;
    if (field >= 0)
        dataset->fieldInfo(field).visible = visible;
}
