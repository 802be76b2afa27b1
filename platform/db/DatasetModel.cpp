/*
 * Presents a dataset to Qt views as a table. A list of field indexes maps each column to a field,
 * so cell, header and flag requests are translated through it and read straight from the dataset,
 * without a copy of the rows. Edits travel the other way: setData makes the row current and hands
 * the typed text to the field, and the dataset's signals then come back as model signals. The same
 * signals keep the footer sums current, which are computed when first asked for and then adjusted
 * row by row.
 */
#include "platform/db/DatasetModel.h"

#include <QLocale>

namespace db {
namespace {

// Decimals and grouping of a display format such as "0.00" or "#,##0.0000".
bool numberFormat(const QString &format, int &decimals, bool &grouping)
{
    // A format without "0" or "#", such as a date format, returns false and leaves both outputs
    // untouched, so the caller's defaults stand.
    if (format.isEmpty() || !(format.contains(QLatin1Char('0')) || format.contains(QLatin1Char('#'))))
        return false;
    const int point = format.indexOf(QLatin1Char('.'));
    // Counts every character after the point: "#,##0.0000" has 10 characters with the point at
    // index 5, which gives 4 decimals.
    decimals = point < 0 ? 0 : int(format.size() - point - 1);
    grouping = format.contains(QLatin1Char(','));
    return true;
}

QString groupDigits(const QString &number)
{
    // The sign is set aside because it would count as a digit: "-123" would otherwise become
    // "-,123".
    const bool negative = number.startsWith(QLatin1Char('-'));
    QString digits = negative ? number.mid(1) : number;
    const int point = digits.indexOf(QLatin1Char('.'));
    QString integer = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point);
    // Works from the right so that an inserted comma does not shift the positions still to come:
    // "1234567" becomes "1234,567" at 4, then "1,234,567" at 1.
    for (int i = int(integer.size()) - 3; i > 0; i -= 3)
        integer.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + integer + fraction;
}

} // namespace

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent) : QAbstractTableModel(parent), m_dataset(dataset)
{
    resetColumns();
    connect(dataset, &Dataset::layoutReset, this, &DatasetModel::onLayoutReset);
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        rowValuesChanged(row);
    });
    connect(dataset, &Dataset::rowInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
        endInsertRows();
        rowAdded(row);
    });
    connect(dataset, &Dataset::rowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        endRemoveRows();
        rowDropped(row);
    });
}

void DatasetModel::onLayoutReset()
{
    // The columns may change along with the rows, so both fall inside one reset. The footer
    // follows after endResetModel, when listeners can already read the new layout.
    beginResetModel();
    if (!m_customColumns)
        resetColumnsQuiet();
    endResetModel();
    invalidateFooter();
}

// Sends no signals itself, so the caller must have a model reset open around it.
void DatasetModel::resetColumnsQuiet()
{
    m_columns.clear();
    for (int i = 0; i < m_dataset->fieldCount(); ++i)
        if (m_dataset->fieldInfo(i).visible)
            m_columns << i;
}

void DatasetModel::resetColumns()
{
    beginResetModel();
    m_customColumns = false;
    resetColumnsQuiet();
    endResetModel();
}

void DatasetModel::setColumns(const QStringList &fieldNames)
{
    beginResetModel();
    // Makes the chosen columns outlast later layout resets, until resetColumns() is called.
    m_customColumns = true;
    m_columns.clear();
    for (const QString &name : fieldNames) {
        const int i = m_dataset->fieldIndex(name);
        if (i >= 0)
            m_columns << i;
    }
    endResetModel();
}

int DatasetModel::columnOf(const QString &fieldName) const
{
    // A field the dataset lacks gives -1, which is never stored in the column list, so the answer
    // is -1 for it as well as for a field not shown.
    return int(m_columns.indexOf(m_dataset->fieldIndex(fieldName)));
}

void DatasetModel::setFooter(const QString &fieldName, FooterKind kind, const QString &text)
{
    const int i = m_dataset->fieldIndex(fieldName);
    if (i < 0)
        return;
    // Keyed by field rather than column, so a footer stays with its field when the columns are
    // rearranged.
    m_footers.insert(i, {kind, text});
    invalidateFooter();
}

void DatasetModel::invalidateFooter()
{
    m_sums.clear();
    if (!m_footers.isEmpty())
        Q_EMIT footerChanged();
}

DatasetModel::Sum &DatasetModel::sumOf(int field) const
{
    // The returned reference points into the cache and holds only until the cache is next changed.
    auto found = m_sums.find(field);
    if (found != m_sums.end())
        return *found;
    Sum sum;
    const int rows = m_dataset->recordCount();
    sum.rows.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        sum.rows.push_back(m_dataset->numberAt(r, field));
        sum.total += sum.rows.back();
    }
    return *m_sums.insert(field, std::move(sum));
}

// The kept sums follow the shown rows one by one; should they ever disagree with the dataset's
// row count they are dropped and summed again when next shown.
void DatasetModel::rowValuesChanged(int row)
{
    for (auto it = m_sums.begin(); it != m_sums.end(); ++it) {
        Sum &sum = *it;
        // Dropping the sums empties the hash being walked, so the loop must return at once.
        if (row < 0 || size_t(row) >= sum.rows.size() || sum.rows.size() != size_t(m_dataset->recordCount())) {
            invalidateFooter();
            return;
        }
        const double value = m_dataset->numberAt(row, it.key());
        // Moves the total by the difference: a cell going from 5 to 8 adds 3.
        sum.total += value - sum.rows[size_t(row)];
        sum.rows[size_t(row)] = value;
    }
    if (!m_footers.isEmpty())
        Q_EMIT footerChanged();
}

void DatasetModel::rowAdded(int row)
{
    for (auto it = m_sums.begin(); it != m_sums.end(); ++it) {
        Sum &sum = *it;
        // The dataset already counts the new row here, so the kept list must be one shorter. A row
        // equal to the list's size is valid and means an append.
        if (row < 0 || size_t(row) > sum.rows.size() || sum.rows.size() + 1 != size_t(m_dataset->recordCount())) {
            invalidateFooter();
            return;
        }
        const double value = m_dataset->numberAt(row, it.key());
        sum.rows.insert(sum.rows.begin() + row, value);
        sum.total += value;
    }
    if (!m_footers.isEmpty())
        Q_EMIT footerChanged();
}

void DatasetModel::rowDropped(int row)
{
    for (Sum &sum : m_sums) {
        // The dataset no longer counts the removed row, so the kept list must still be one longer.
        if (row < 0 || size_t(row) >= sum.rows.size() || sum.rows.size() != size_t(m_dataset->recordCount()) + 1) {
            invalidateFooter();
            return;
        }
        sum.total -= sum.rows[size_t(row)];
        sum.rows.erase(sum.rows.begin() + row);
    }
    if (!m_footers.isEmpty())
        Q_EMIT footerChanged();
}

double DatasetModel::footerValue(int column) const
{
    const int field = fieldAt(column);
    // A column out of range gives field -1, which has no footer, so the default kind None leads to
    // 0.
    const Footer footer = m_footers.value(field);
    if (footer.kind == FooterKind::Count)
        return m_dataset->recordCount();
    return footer.kind == FooterKind::Sum ? sumOf(field).total : 0;
}

QString DatasetModel::footerText(int column) const
{
    const int field = fieldAt(column);
    const Footer footer = m_footers.value(field);
    switch (footer.kind) {
    case FooterKind::None:
        return {};
    case FooterKind::Text:
        return footer.text;
    case FooterKind::Count:
        return footer.text + QString::number(qlonglong(footerValue(column)));
    case FooterKind::Sum:
        // The total goes through the same formatting as the cells, so its decimals and grouping
        // match the column above.
        return footer.text + displayText(m_dataset->fieldInfo(field), footerValue(column));
    }
    return {};
}

QString DatasetModel::displayText(const FieldInfo &info, const QVariant &value)
{
    if (value.isNull())
        return {};
    int type = value.typeId();
    QVariant shown = value;
    if (info.type == FieldType::DateTime && type == QMetaType::QString) {
        // A date the embedded kind keeps as text.
        const QString text = value.toString();
        // Ten characters or fewer are read as a date alone; longer text is cut to 19, which drops
        // fractions of a second. Text that does not parse is shown as it stands.
        shown = QDateTime::fromString(text.left(19), text.size() > 10 ? QStringLiteral("yyyy-MM-dd hh:mm:ss") : QStringLiteral("yyyy-MM-dd"));
        if (!shown.toDateTime().isValid())
            return text;
        type = QMetaType::QDateTime;
    }
    if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
        QString format = info.displayFormat;
        // Qt reads "mm" as minutes and "MM" as months, so an "mm" beside a dash is raised to
        // months: "yyyy/mm/dd hh:nn" ends as "yyyy-MM-dd hh:mm".
        format.replace(QLatin1String("nn"), QLatin1String("mm"), Qt::CaseSensitive); // minutes
        if (format.isEmpty())
            format = shown.toDateTime().time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss");
        else // "/" stands for the date separator, which is "-" throughout the system
            format.replace(QLatin1Char('/'), QLatin1Char('-'))
                .replace(QLatin1String("mm-"), QLatin1String("MM-"))
                .replace(QLatin1String("-mm"), QLatin1String("-MM"));
        return shown.toDateTime().toString(format);
    }
    const bool numeric = type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong;
    if (numeric && (info.type == FieldType::Float || type == QMetaType::Double)) {
        int decimals = info.decimals;
        bool grouping = false;
        // A numeric display format overrides the field's own decimals. With neither, 15
        // significant digits are shown, which hides binary noise: 0.1 + 0.2 reads 0.3.
        numberFormat(info.displayFormat, decimals, grouping);
        QString text = decimals >= 0 ? QString::number(value.toDouble(), 'f', decimals)
                                     : QString::number(value.toDouble(), 'g', 15);
        // Rounding can leave a sign on zero: -0.004 at two decimals gives "-0.00". If nothing
        // remains once zeros and the point are taken out, the sign goes.
        if (text.startsWith(QLatin1Char('-')) && text.mid(1).remove(QLatin1Char('0')).remove(QLatin1Char('.')).isEmpty())
            text.remove(0, 1); // no "-0.00"
        return grouping ? groupDigits(text) : text;
    }
    return value.toString();
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // Cells of a table have no children, so a valid parent has no rows. The dataset pointer turns
    // null once the dataset is destroyed.
    return parent.isValid() || !m_dataset ? 0 : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataset)
        return {};
    const int field = fieldAt(index.column());
    if (field < 0)
        return {};
    const QVariant value = m_dataset->valueAt(index.row(), field);
    switch (role) {
    case Qt::DisplayRole:
        return displayText(m_dataset->fieldInfo(field), value);
    case Qt::EditRole:
        // The editor gets the stored form, not the display text, so grouping commas and rounding
        // do not find their way back into the value.
        return value.isNull() ? QString() : Connection::toStored(value).toString();
    case Qt::TextAlignmentRole: {
        const FieldType t = m_dataset->fieldInfo(field).type;
        const bool right = t == FieldType::Float || t == FieldType::Integer;
        return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_dataset)
        return false;
    const int field = fieldAt(index.column());
    // setText writes to the current row, so the cursor moves first; record numbers start at 1,
    // model rows at 0.
    if (field < 0 || !m_dataset->setRecNo(index.row() + 1))
        return false;
    m_dataset->field(field).setText(value.toString());
    return true;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_dataset)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const int field = fieldAt(section);
    return field < 0 ? QVariant() : QVariant(m_dataset->fieldInfo(field).label());
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int field = fieldAt(index.column());
    if (!m_readOnly && field >= 0 && !m_dataset->fieldInfo(field).readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace db
