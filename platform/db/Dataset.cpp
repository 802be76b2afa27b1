/*
 * Keeps the rows of one select in memory, lets callers walk, filter, sort and edit them, and
 * writes the changes back in one transaction. m_rows holds the rows, m_view lists indexes into
 * m_rows in shown order, and m_cursor is a position in m_view, -1 when there is no current row. A
 * write through a Field lands in assign(), which opens an edit or an insert if none is open;
 * post() ends it, and moving the cursor posts it first. Each row remembers the values its edits
 * replaced, and updateBatch() turns these into statements that find the row by what it held when
 * read. After a successful commit the written values become the new originals.
 */
#include "platform/db/Dataset.h"
#include "platform/db/BoundStatements.h"
#include "platform/db/SqlText.h"
#include "platform/text/Decimal.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace db {
namespace {

// Bool and text holding digits do not count as numbers, so sameValue and compareValues take them
// through their text forms instead.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Unknown is a working answer, not an error: open() then tries to settle the type from the
// column's values.
FieldType typeOf(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return FieldType::Integer;
    case QMetaType::Double: case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::QDate: case QMetaType::QDateTime: case QMetaType::QTime:
        return FieldType::DateTime;
    case QMetaType::Bool:
        return FieldType::Bool;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    case QMetaType::QString:
        return FieldType::String;
    default:
        return FieldType::Unknown;
    }
}

// The margin is 0.000001 up to a magnitude of 1,000,000 and grows with the value from there,
// because a double's precision is relative: for 5,000,000,000 it is 0.005. sameValue narrows it by
// a further factor of 1000.
double tolerance(double value)
{
    return std::max(MoneyEpsilon, std::fabs(value) * 1e-12);
}

// The order rebuildView sorts by: null comes before every value and equals another null, numbers
// compare exactly without a margin, and the rest compare as stored text. A date's stored form is
// 'yyyy-mm-dd hh:mm:ss', so text order is also time order.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) // read in place: a sort compares often
        return static_cast<const QString *>(a.constData())->compare(*static_cast<const QString *>(b.constData()));
    return Connection::toStored(a).toString().compare(Connection::toStored(b).toString());
}

using KeptValues = std::vector<std::pair<int, QVariant>>;

// Gives null when the field was not replaced. The pointer leads into the vector and serves until
// the vector next changes.
const QVariant *keptValue(const KeptValues &kept, int field)
{
    for (const auto &[at, value] : kept)
        if (at == field)
            return &value;
    return nullptr;
}

// Keeps a field's value before its first replacement; later ones keep nothing.
void keepValue(KeptValues &kept, int field, const QVariant &value)
{
    if (!keptValue(kept, field))
        kept.emplace_back(field, value);
}

// A value set in place of the one kept, where one was.
void replaceKept(KeptValues &kept, int field, const QVariant &value)
{
    for (auto &[at, held] : kept)
        if (at == field)
            held = value;
}

} // namespace

// Decides whether an edit counts as a change, so noise from binary arithmetic must not pass for
// one: 0.1 + 0.2 against 0.3 differs by far less than the margin of 0.000000001 and is the same
// value. Null equals null but not an empty string or zero.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (isNumber(a) && isNumber(b))
        return std::fabs(a.toDouble() - b.toDouble()) <= tolerance(a.toDouble()) * 1e-3;
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return *static_cast<const QString *>(a.constData()) == *static_cast<const QString *>(b.constData());
    return Connection::toStored(a).toString() == Connection::toStored(b).toString();
}

// ---------------------------------------------------------------------------------------
// Field

FieldInfo &Field::info() const
{
    // Needs a valid field, since the index is used as it stands; setText tests isValid() before it
    // comes here.
    return m_dataset->m_fields[size_t(m_index)];
}

namespace {
// One null value that lives as long as the program, so methods that return a reference have
// something to refer to when there is no row or field.
const QVariant &noValue()
{
    static const QVariant none;
    return none;
}
} // namespace

const QVariant &Field::stored() const
{
    return isValid() ? m_dataset->currentValue(m_index) : noValue();
}

QVariant Field::value() const
{
    return stored();
}

QVariant Field::oldValue() const
{
    return isValid() ? m_dataset->currentOriginal(m_index) : QVariant();
}

bool Field::isNull() const
{
    return stored().isNull();
}

QString Field::asString() const
{
    const QVariant &v = stored();
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A time of exactly midnight is taken as a date without a time, so 2024-03-05 00:00:00
        // reads "2024-03-05" while 08:30 on that day keeps its time part.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd")) : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
        // Fifteen significant digits hide binary noise: the sum 0.1 + 0.2 reads "0.3", where
        // seventeen digits would show 0.30000000000000004.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    default:
        return v.toString();
    }
}

int Field::asInteger() const
{
    const QVariant &v = stored();
    // A double is cut towards zero, so 2.9 gives 2. Other values go through their text, which must
    // be a whole number: the text "2.9" gives 0, as null does.
    return v.typeId() == QMetaType::Double ? int(v.toDouble()) : v.toString().trimmed().toInt();
}

qlonglong Field::asLongLong() const
{
    const QVariant &v = stored();
    return v.typeId() == QMetaType::Double ? qlonglong(v.toDouble()) : v.toString().trimmed().toLongLong();
}

double Field::asFloat() const
{
    const QVariant &v = stored();
    if (v.isNull()) // a new row's amount, read before anything is added to it
        return 0;
    if (isNumber(v))
        return v.toDouble();
    return v.toString().trimmed().toDouble();
}

bool Field::asBool() const
{
    const QVariant &v = stored();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Flags kept as text are true for "T" or "t" alone; null, an empty text and "1" are false.
    // This is the counterpart of asString, which writes "T" and "F".
    return v.toString().trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
}

QDateTime Field::asDateTime() const
{
    const QVariant &v = stored();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString text = v.toString().trimmed();
    // fromString accepts a text when it fits the whole format, so "2024-03-05" fails the first two
    // and is read by the third as midnight of that day. A text that fits none gives an invalid
    // date-time, as null does.
    for (const char *format : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm"}) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return {};
}

QDate Field::asDate() const
{
    return asDateTime().date();
}

QByteArray Field::asBlob() const
{
    return stored().toByteArray();
}

// Goes through assign(), so writing a field can open an edit, add a first row to an empty dataset
// and run the field's onChange handler. On an invalid field it does nothing.
void Field::setValue(QVariant value) const
{
    if (isValid())
        m_dataset->assign(m_index, std::move(value));
}

void Field::setText(const QString &text) const
{
    if (!isValid())
        return;
    Field self = *this;
    // A field with an onSetText handler leaves the whole conversion to it: nothing is stored here
    // unless the handler sets a value. Without one, an empty text becomes null rather than an
    // empty string.
    if (info().onSetText)
        info().onSetText(self, text);
    else
        setValue(text.isEmpty() ? QVariant() : QVariant(text));
}

const QVariant &RowView::value(const QString &field) const
{
    const int index = m_dataset.fieldIndex(field);
    // m_row counts in m_rows, not in the view: rebuildView hands a RowView to the filter before
    // the row has a place in the view.
    const QList<QVariant> &values = m_dataset.m_rows[size_t(m_row)].values;
    return index >= 0 && index < values.size() ? values[index] : noValue();
}

// ---------------------------------------------------------------------------------------
// Dataset: a row's originals

QVariant Dataset::Row::original(int field) const
{
    // An inserted row has nothing in the database yet, so its originals are null whatever it holds
    // now.
    if (state == RowState::Inserted)
        return {};
    const QVariant *kept = keptValue(originals, field);
    // Only replaced fields have an entry in originals; for the others the current value is still
    // the original.
    return kept ? *kept : values.value(field);
}

// A field changed and then changed back has an entry but does not differ, so post() leaves such a
// row Unchanged.
bool Dataset::Row::differsFromOriginal() const
{
    return std::any_of(originals.begin(), originals.end(),
                       [this](const auto &kept) { return !sameValue(values[kept.first], kept.second); });
}

// Must run before the new value is put in place, as it copies what values holds at that moment.
void Dataset::Row::keepOriginal(int field)
{
    if (state != RowState::Inserted)
        keepValue(originals, field, values[field]);
}

void Dataset::Row::revertToOriginals()
{
    for (auto &[field, value] : originals)
        values[field] = std::move(value);
    originals.clear();
}

void Dataset::Row::valuesStored()
{
    // With no entries left, original() answers with the current values, which makes them the
    // originals for the next save.
    originals.clear();
}

// ---------------------------------------------------------------------------------------
// Dataset: opening

Dataset::Dataset(Connection *connection, QObject *parent) : QObject(parent), m_connection(connection) {}

Dataset::~Dataset() = default;

// Returns false so that a method can record the reason and leave in one statement.
bool Dataset::fail(const QString &text)
{
    m_lastError = text;
    return false;
}

void Dataset::loadFieldInfo(FieldInfo &info, const QSqlField &field)
{
    info.name = field.name();
    info.type = typeOf(QMetaType::Type(field.metaType().id()));
    // Length and precision are taken over when the driver reports a positive one; otherwise the
    // defaults of FieldInfo stand.
    if (info.type == FieldType::String && field.length() > 0)
        info.size = field.length();
    if (info.type == FieldType::Float && field.precision() > 0)
        info.decimals = field.precision();
}

bool Dataset::open(const QString &sql, const Params &params)
{
    // Kept so that requery() and a plain open() can run the same select again.
    m_sql = sql;
    m_params = params;
    return open();
}

bool Dataset::open()
{
    // Closing first means that a failed select leaves the dataset inactive and without rows;
    // pending changes that were not saved are gone either way.
    close();
    m_lastError.clear();
    if (!m_connection)
        return fail(QStringLiteral("数据集没有连接"));
    SelectedRows selected;
    if (!m_connection->readAll(m_sql, m_params, selected))
        return fail(m_connection->lastError());
    const QSqlRecord &record = selected.record;
    fieldsChanged();
    m_fields.resize(size_t(record.count()));
    for (int i = 0; i < record.count(); ++i) {
        // Reopening the same fields keeps what the window set on them (labels, formats, handlers).
        FieldInfo fresh;
        loadFieldInfo(fresh, record.field(i));
        FieldInfo &info = m_fields[size_t(i)];
        // Fields are matched by position as well as name, so a column that moved to another place
        // starts with fresh settings. For a match, decimals already set (0 or more) win over what
        // the driver reports.
        if (info.name.compare(fresh.name, Qt::CaseInsensitive) != 0) {
            info = fresh;
            continue;
        }
        info.type = fresh.type;
        info.size = fresh.size;
        if (info.decimals < 0)
            info.decimals = fresh.decimals;
    }
    m_rows.reserve(selected.rows.size());
    for (QList<QVariant> &values : selected.rows)
        m_rows.push_back(Row{std::move(values), {}, RowState::Unchanged});
    // SQLite reports no declared type for computed columns: take it from the values.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].type != FieldType::Unknown)
            continue;
        // The first value that is not null decides. A column that is null in every row stays
        // Unknown.
        for (const Row &row : m_rows)
            if (!row.values[int(i)].isNull()) {
                m_fields[i].type = typeOf(QMetaType::Type(row.values[int(i)].typeId()));
                break;
            }
    }
    // Runs after the types are settled, since it looks at String fields, and before rebuildView,
    // whose signals should find the final types and an open dataset.
    markDateColumns();
    m_state = DatasetState::Browse;
    rebuildView();
    return true;
}

void Dataset::markDateColumns()
{
    // SQLite keeps dates as text: the declared type of the table's column tells them apart.
    if (!m_connection->isSQLite())
        return;
    const QString table = m_updateTable.isEmpty() ? firstTableOf(m_sql) : m_updateTable;
    if (table.isEmpty() || !m_connection->tableExists(table))
        return;
    // Only the field's type changes; the values stay text as read, and Field::asDateTime parses
    // them when asked. The test is by substring, so DATETIME matches as well as DATE. A field
    // renamed in the select has no column of that name and stays String.
    for (FieldInfo &info : m_fields)
        if (info.type == FieldType::String && m_connection->declaredType(table, info.name).contains(QLatin1String("DATE")))
            info.type = FieldType::DateTime;
}

bool Dataset::requery()
{
    const int at = recNo();
    if (!open())
        return false;
    // Returns to the same position, not to the same record: from row 7 of 10, a result that shrank
    // to 5 rows ends on row 5. An empty result leaves no current row and still counts as success.
    if (at > 0)
        setRecNo(std::min(at, recordCount()));
    return true;
}

void Dataset::close()
{
    // Read before the state is reset, so closing a dataset that was not open sends no signal. The
    // fields, the select, the filter and the sort outlive the close.
    const bool wasActive = isActive();
    m_rows.clear();
    m_deleted.clear();
    m_view.clear();
    m_editBackup.clear();
    m_cursor = -1;
    m_eof = m_bof = true;
    m_state = DatasetState::Inactive;
    if (wasActive && !quiet())
        Q_EMIT layoutReset();
}

// Existing rows are not widened, so fields have to be added before the dataset has rows;
// createDataset() then opens it.
void Dataset::addField(const QString &name, FieldType type, int size, int decimals)
{
    FieldInfo info;
    info.name = name;
    info.type = type;
    info.size = size;
    info.decimals = decimals;
    m_fields.push_back(std::move(info));
    fieldsChanged();
}

// Opens the fields given by addField as an empty dataset without running a select. They are moved
// aside during close(), so a receiver of its layoutReset finds no fields.
void Dataset::createDataset()
{
    std::vector<FieldInfo> fields = std::move(m_fields);
    close();
    m_fields = std::move(fields);
    fieldsChanged();
    m_state = DatasetState::Browse;
    rebuildView();
}

// ---------------------------------------------------------------------------------------
// Fields

int Dataset::fieldIndex(const QString &name) const
{
    // The cache is keyed by the name as the caller spelled it, so "Amount" and "AMOUNT" take an
    // entry each. Misses are remembered too, as -1, which means a change to m_fields must be
    // followed by dropping the cache.
    if (const auto known = m_indexOfName.constFind(name); known != m_indexOfName.constEnd())
        return *known;
    int index = -1;
    // The first match wins when a select returns two columns of the same name.
    for (size_t i = 0; i < m_fields.size() && index < 0; ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            index = int(i);
    constexpr qsizetype MostNames = 1024; // names built at run time must not grow it without end
    if (m_indexOfName.size() >= MostNames)
        m_indexOfName.clear();
    m_indexOfName.insert(name, index);
    return index;
}

namespace {
bool &strictFieldNames()
{
    // The environment variable is looked at once, on first use, and its presence counts, not its
    // value. SetStrictFieldNames overrides it from then on.
    static bool strict = qEnvironmentVariableIsSet("KV_STRICT_FIELDS");
    return strict;
}
} // namespace

bool StrictFieldNames()
{
    return strictFieldNames();
}

void SetStrictFieldNames(bool strict)
{
    strictFieldNames() = strict;
}

Field Dataset::field(const QString &name)
{
    const int index = fieldIndex(name);
    // In strict mode an unknown name ends the program with the list of known fields. Otherwise the
    // caller gets an invalid Field, which reads as null and ignores writes.
    if (index < 0 && StrictFieldNames())
        qFatal("Dataset: no field %s (fields: %s)", qPrintable(name), qPrintable(fieldNames().join(QLatin1Char(','))));
    if (index < 0)
        qWarning("Dataset: no field %s", qPrintable(name));
    return Field(index < 0 ? nullptr : this, index);
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const FieldInfo &f : m_fields)
        names << f.name;
    return names;
}

// Needs a current row; callers make sure that m_cursor is not negative or that an edit or insert
// is open, which implies one.
Dataset::Row &Dataset::currentRow()
{
    return m_rows[size_t(currentRowIndex())];
}

const Dataset::Row &Dataset::currentRow() const
{
    return m_rows[size_t(currentRowIndex())];
}

const QVariant &Dataset::currentValue(int field) const
{
    if (m_cursor < 0)
        return noValue();
    const QList<QVariant> &values = currentRow().values;
    return field >= 0 && field < values.size() ? values[field] : noValue();
}

QVariant Dataset::currentOriginal(int field) const
{
    if (m_cursor < 0)
        return {};
    return currentRow().original(field);
}

void Dataset::assign(int field, QVariant &&value)
{
    // Writing to a field is enough to start editing: with a current row this opens an edit, and in
    // an empty dataset it appends a row first. If that fails, the next test returns without
    // storing the value.
    if (m_state == DatasetState::Browse) {
        if (m_cursor < 0)
            append();
        else
            edit();
    }
    if (m_cursor < 0 || m_state == DatasetState::Inactive)
        return;
    Row &row = currentRow();
    QVariant &slot = row.values[field];
    if (slot.typeId() == value.typeId() && sameValue(slot, value)) // the type first: a new row's slots have none
        return;
    // Two records of the old value are kept. m_editBackup lets cancel() undo this one edit, while
    // the row's originals reach back to the last load or save and serve updateBatch(). An insert
    // needs no backup, because cancel() drops the whole row.
    if (m_state == DatasetState::Edit)
        keepValue(m_editBackup, field, slot);
    row.keepOriginal(field);
    slot = std::move(value);
    if (!quiet())
        Q_EMIT rowChanged(m_cursor);
    FieldInfo &info = m_fields[size_t(field)];
    // The handler runs after the value is in place and may set other fields, which comes back into
    // assign(). Setting a value that is already there returns early, so handlers that keep each
    // other up to date come to rest.
    if (m_fieldEvents && info.onChange) {
        Field f(this, field);
        info.onChange(f);
    }
}

Dataset::BulkChange::BulkChange(Dataset &dataset) : m_dataset(dataset)
{
    // Changes may nest; the depth counts them so that only the end of the outermost one reports to
    // the receivers.
    ++m_dataset.m_bulkDepth;
}

Dataset::BulkChange::~BulkChange()
{
    if (--m_dataset.m_bulkDepth > 0)
        return;
    // One full reset stands for the single signals held back meanwhile, and is sent even if
    // nothing changed. The dataset must outlive this object, which holds a reference to it.
    Q_EMIT m_dataset.layoutReset();
    Q_EMIT m_dataset.currentChanged(m_dataset.m_cursor);
}

// ---------------------------------------------------------------------------------------
// Navigation

void Dataset::setCurrent(int cursor)
{
    // currentChanged is sent when the position differs, not when the row behind it does. Code that
    // puts another row at the same position therefore sets m_cursor to -1 first, as cancel() and
    // remove() do.
    const int before = m_cursor;
    m_cursor = m_view.empty() ? -1 : std::clamp(cursor, 0, int(m_view.size()) - 1);
    if (m_cursor != before && !quiet())
        Q_EMIT currentChanged(m_cursor);
}

// The gate in front of each move or structural change: an open edit is posted, and if beforePost
// refuses it, the move does not happen and the edit stays open. Gives false on a closed dataset.
bool Dataset::checkBrowse()
{
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return post();
    return isActive();
}

bool Dataset::first()
{
    if (!checkBrowse())
        return false;
    setCurrent(0);
    // Being on the first row is not what sets m_bof; first() or a failed prior() does. In an empty
    // view both flags are true, so a loop that tests m_eof runs zero times.
    m_bof = true;
    m_eof = m_view.empty();
    return !m_view.empty();
}

bool Dataset::last()
{
    if (!checkBrowse())
        return false;
    setCurrent(int(m_view.size()) - 1);
    m_eof = true;
    m_bof = m_view.empty();
    return !m_view.empty();
}

bool Dataset::next()
{
    if (!checkBrowse())
        return false;
    // Stepping onto the last row leaves m_eof false; the next call, which cannot move, sets it.
    // With three rows next() gives true, true, false, so a loop that runs until m_eof sees the
    // last row as well.
    if (m_cursor + 1 < int(m_view.size())) {
        setCurrent(m_cursor + 1);
        m_bof = false;
        m_eof = false;
        return true;
    }
    m_eof = true;
    return false;
}

bool Dataset::prior()
{
    if (!checkBrowse())
        return false;
    if (m_cursor > 0) {
        setCurrent(m_cursor - 1);
        m_bof = false;
        m_eof = false;
        return true;
    }
    m_bof = true;
    return false;
}

bool Dataset::setRecNo(int recNo)
{
    // Record numbers start at 1 while m_cursor starts at 0. A number out of range leaves the
    // cursor where it is, rather than clamping it as setCurrent does.
    if (!checkBrowse() || recNo < 1 || recNo > int(m_view.size()))
        return false;
    setCurrent(recNo - 1);
    m_bof = m_eof = false;
    return true;
}

// Searches the shown rows from the top, wherever the cursor is, and stops at the first match;
// without one the cursor does not move. Field names are separated by semicolons and paired with
// values by position; a value missing from the list counts as null.
bool Dataset::locate(const QString &fields, const QVariantList &values, bool caseInsensitive, bool partialKey)
{
    if (!checkBrowse())
        return false;
    QList<int> indexes;
    for (const QString &name : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int index = fieldIndex(name.trimmed());
        if (index < 0)
            return fail(QStringLiteral("没有字段%1").arg(name));
        indexes << index;
    }
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t v = 0; v < m_view.size(); ++v) {
        const Row &row = m_rows[size_t(m_view[v])];
        bool match = true;
        for (int k = 0; k < indexes.size() && match; ++k) {
            const QVariant &have = row.values[indexes[k]];
            const QVariant want = values.value(k);
            // Two numbers are compared as numbers even with partialKey, so 12 does not match 123.
            // For other values partialKey tests the beginning: "AB" finds "AB12".
            if (isNumber(have) && isNumber(want)) {
                match = sameValue(have, want);
            } else {
                const QString a = Connection::toStored(have).toString();
                const QString b = Connection::toStored(want).toString();
                // Null has an empty text form, so the null test is needed to keep it apart from an
                // empty string.
                match = (have.isNull() == want.isNull())
                    && (partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0);
            }
        }
        if (match) {
            setCurrent(int(v));
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

void Dataset::setFilter(RowFilter filter)
{
    // An edit that cannot be posted is given up, because rebuildView moves the cursor and an open
    // edit has to belong to the current row.
    if (!checkBrowse() && isActive())
        cancel();
    m_filter = std::move(filter);
    rebuildView();
}

void Dataset::setSort(const QString &sort)
{
    // As in setFilter, no edit may stay open across the rebuild.
    if (!checkBrowse() && isActive())
        cancel();
    m_sort = sort;
    rebuildView();
}

// Computes the view anew from m_rows and puts the cursor on the first row. Filter and sort take
// effect here and nowhere else, so a row that was inserted or edited later keeps its place until
// the next rebuild.
void Dataset::rebuildView()
{
    m_view.clear();
    m_view.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_filter || m_filter(RowView(*this, int(i))))
            m_view.push_back(int(i));

    struct SortKey { int field; bool descending; };
    QList<SortKey> keys;
    static const QRegularExpression separators(QStringLiteral("[;,]")); // compiled once: every open rebuilds the view
    // "A; B desc" gives A ascending, then B descending among equal A. The direction word needs a
    // space before it, which keeps a field whose name merely ends in "desc" intact. Names that are
    // not fields are skipped.
    for (QString part : m_sort.split(separators, Qt::SkipEmptyParts)) {
        part = part.trimmed();
        const bool descending = part.endsWith(QLatin1String(" desc"), Qt::CaseInsensitive);
        if (descending || part.endsWith(QLatin1String(" asc"), Qt::CaseInsensitive))
            part = part.left(part.lastIndexOf(QLatin1Char(' '))).trimmed();
        const int index = fieldIndex(part);
        if (index >= 0)
            keys.append({index, descending});
    }
    if (!keys.isEmpty()) {
        // Stable, so rows equal in every key keep their order in m_rows. The comparison gives
        // false for equal rows in both directions, as std::stable_sort requires; turning the sign
        // of c for descending keys preserves that.
        std::stable_sort(m_view.begin(), m_view.end(), [&](int a, int b) {
            for (const SortKey &key : keys) {
                const int c = compareValues(m_rows[size_t(a)].values[key.field], m_rows[size_t(b)].values[key.field]);
                if (c != 0)
                    return key.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    // Set directly instead of through setCurrent: position 0 may now show a different row, so
    // currentChanged has to go out even when the number is the same.
    m_cursor = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    if (quiet())
        return;
    Q_EMIT layoutReset();
    Q_EMIT currentChanged(m_cursor);
}

// ---------------------------------------------------------------------------------------
// Editing

bool Dataset::edit()
{
    // An insert counts as being edited already, so callers may call edit() without looking at the
    // state.
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return true;
    if (m_state != DatasetState::Browse || m_cursor < 0)
        return fail(QStringLiteral("没有可编辑的记录"));
    // The row's own state is not touched yet; post() marks it Modified if a value really differs.
    m_editBackup.clear();
    m_state = DatasetState::Edit;
    return true;
}

bool Dataset::startInsert(int viewPosition)
{
    if (!checkBrowse())
        return false;
    // The row goes to the end of m_rows, so the indexes already in m_view stay right; its shown
    // place is decided by m_view alone. All its values start as null.
    m_rows.push_back(Row{QList<QVariant>(fieldCount()), {}, RowState::Inserted});
    viewPosition = std::clamp(viewPosition, 0, int(m_view.size()));
    m_view.insert(m_view.begin() + viewPosition, int(m_rows.size()) - 1);
    m_state = DatasetState::Insert;
    if (!quiet())
        Q_EMIT rowInserted(viewPosition);
    setCurrent(viewPosition);
    m_bof = m_eof = false;
    // Called last, when the new row is current and the state is Insert, so default values the
    // handler sets through fields land in this row.
    if (onNewRecord)
        onNewRecord(*this);
    return true;
}

// Adds rows in bulk without opening an insert: onNewRecord, beforePost and afterPost do not run,
// and the rows wait as Inserted for updateBatch(). The cursor ends on the last new row.
bool Dataset::insertRows(int position, std::vector<QList<QVariant>> rows)
{
    if (!checkBrowse())
        return false;
    if (rows.empty())
        return true;
    const size_t first = m_rows.size(), count = rows.size();
    if (m_rows.capacity() < first + count) // grown by half at least: callers may add run after run
        m_rows.reserve(std::max(first + count, first + first / 2));
    for (QList<QVariant> &values : rows) {
        // A short row is filled up with nulls and a long one is cut, so each row has one value per
        // field.
        values.resize(fieldCount());
        m_rows.push_back(Row{std::move(values), {}, RowState::Inserted});
    }
    position = std::clamp(position, 0, int(m_view.size()));
    // Makes room first, then numbers the places: with 10 rows held and 3 added at position 2,
    // places 2 to 4 of the view receive 10, 11 and 12, and m_cursor becomes 4.
    const auto placed = m_view.insert(m_view.begin() + position, count, 0);
    std::iota(placed, placed + std::ptrdiff_t(count), int(first));
    m_cursor = position + int(count) - 1;
    m_bof = m_eof = false;
    if (quiet())
        return true;
    Q_EMIT layoutReset();
    Q_EMIT currentChanged(m_cursor);
    return true;
}

bool Dataset::append()
{
    return startInsert(int(m_view.size()));
}

bool Dataset::insert()
{
    // The new row goes before the current one, or to position 0 when there is none.
    return startInsert(std::max(m_cursor, 0));
}

bool Dataset::post()
{
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return isActive();
    // A refusal leaves the edit open with its values, so that the user can correct them or cancel.
    if (beforePost && !beforePost(*this))
        return false;
    Row &row = currentRow();
    // Inserted rows stay Inserted, since they still need an insert however often they are edited.
    // A Modified row edited back to its originals stays Modified, and writeRow then sends nothing
    // for it.
    if (row.state == RowState::Unchanged && row.differsFromOriginal())
        row.state = RowState::Modified;
    // The edit is closed before afterPost runs, so the handler may move the cursor or start
    // another edit.
    m_state = DatasetState::Browse;
    m_editBackup.clear();
    if (afterPost)
        afterPost(*this);
    return true;
}

void Dataset::cancel()
{
    // Undoes this edit alone: changes posted earlier remain, and the row's originals stay as they
    // are, since they describe the last load or save.
    if (m_state == DatasetState::Edit) {
        Row &row = currentRow();
        for (auto &[field, value] : m_editBackup)
            row.values[field] = std::move(value);
        m_editBackup.clear();
        m_state = DatasetState::Browse;
        if (!quiet())
            Q_EMIT rowChanged(m_cursor);
    } else if (m_state == DatasetState::Insert) {
        const int rowIndex = currentRowIndex();
        const int at = m_cursor;
        m_view.erase(m_view.begin() + at);
        m_rows.erase(m_rows.begin() + rowIndex);
        // Erasing from m_rows moves the later rows down by one, so indexes above the erased one
        // follow: with row 4 gone, 6 becomes 5.
        for (int &v : m_view)
            if (v > rowIndex)
                --v;
        m_state = DatasetState::Browse;
        if (!quiet())
            Q_EMIT rowRemoved(at);
        // Forces setCurrent to see a change, as the row now at this position is another one. If
        // the last row went, the cursor falls back to the new last row.
        m_cursor = -1;
        setCurrent(at);
    }
}

bool Dataset::remove()
{
    if (m_state == DatasetState::Insert) {
        cancel();
        return true;
    }
    if (!checkBrowse() || m_cursor < 0)
        return fail(QStringLiteral("没有可删除的记录"));
    const int rowIndex = currentRowIndex();
    const int at = m_cursor;
    Row row = std::move(m_rows[size_t(rowIndex)]);
    // A row the database does not know is simply forgotten; others wait in m_deleted, with their
    // originals, for the delete statement.
    if (row.state != RowState::Inserted)
        m_deleted.push_back(std::move(row));
    m_rows.erase(m_rows.begin() + rowIndex);
    m_view.erase(m_view.begin() + at);
    for (int &v : m_view)
        if (v > rowIndex)
            --v;
    if (!quiet())
        Q_EMIT rowRemoved(at);
    m_cursor = -1;
    setCurrent(at);
    // Deleting the last shown row sets m_eof although the cursor steps back onto the row before
    // it. A loop that deletes and tests m_eof therefore ends there and does not turn back to
    // earlier rows.
    m_eof = m_view.empty() || at >= int(m_view.size());
    m_bof = m_view.empty();
    return true;
}

RowState Dataset::rowState() const
{
    return m_cursor < 0 ? RowState::Unchanged : currentRow().state;
}

bool Dataset::hasUnsavedChanges() const
{
    // An open insert counts even when nothing has been entered. An open edit counts when a value
    // differs from its backup, since the row's state changes no earlier than post().
    if (m_state == DatasetState::Insert)
        return true;
    if (m_state == DatasetState::Edit) {
        const Row &row = currentRow();
        for (const auto &[field, value] : m_editBackup)
            if (!sameValue(row.values[field], value))
                return true;
    }
    if (!m_deleted.empty())
        return true;
    return std::any_of(m_rows.begin(), m_rows.end(), [](const Row &r) { return r.state != RowState::Unchanged; });
}

QVariantList Dataset::deletedValues(const QString &field) const
{
    QVariantList values;
    const int index = fieldIndex(field);
    if (index >= 0)
        for (const Row &row : m_deleted)
            values << row.original(index);
    return values;
}

const QVariant &Dataset::valueAt(int row, int field) const
{
    // Row is a position in the view counted from 0, not an index into m_rows. Anything out of
    // range reads as null.
    if (row < 0 || row >= int(m_view.size()) || field < 0 || field >= fieldCount())
        return noValue();
    return m_rows[size_t(m_view[size_t(row)])].values[field];
}

bool Dataset::setValueAt(int row, int field, const QVariant &value)
{
    // Going to another row posts the edit open on the current one; if that is refused, or the row
    // does not exist, nothing is written.
    if (row != m_cursor && !setRecNo(row + 1))
        return false;
    Field(this, field).setValue(value);
    return true;
}

double Dataset::numberAt(int row, int field) const
{
    if (row < 0 || row >= int(m_view.size()) || field < 0 || field >= fieldCount())
        return 0;
    const QVariant &value = m_rows[size_t(m_view[size_t(row)])].values[field];
    // Numbers are mostly read as doubles; QVariant::toDouble converts through the meta type.
    return value.typeId() == QMetaType::Double ? *static_cast<const double *>(value.constData()) : value.toDouble();
}

// Stores a value without making it a change: no edit is opened, the row's state stays, and
// onChange does not run.
void Dataset::setCalculatedValue(int row, int field, const QVariant &value)
{
    if (row < 0 || row >= int(m_view.size()) || field < 0 || field >= fieldCount())
        return;
    Row &target = m_rows[size_t(m_view[size_t(row)])];
    target.values[field] = value;
    // The kept original follows as well, or the field would look edited and be written on save.
    // For the same reason the edit backup is renewed below: cancel() would otherwise bring the old
    // value back.
    replaceKept(target.originals, field, value);
    if (row == m_cursor && m_state == DatasetState::Edit)
        replaceKept(m_editBackup, field, value);
    if (!quiet())
        Q_EMIT rowChanged(row);
}

RowState Dataset::rowStateAt(int row) const
{
    if (row < 0 || row >= int(m_view.size()))
        return RowState::Unchanged;
    return m_rows[size_t(m_view[size_t(row)])].state;
}

// ---------------------------------------------------------------------------------------
// Writing back

void Dataset::setUpdateTable(const QString &table, const QStringList &keyFields)
{
    // Either may be empty: the table is then the first one the select names, and the keys are the
    // table's primary key.
    m_updateTable = table;
    m_updateKeys = keyFields;
}

QString Dataset::updateTable() const
{
    return m_updateTable.isEmpty() ? firstTableOf(m_sql) : m_updateTable;
}

bool Dataset::resolveUpdateTarget(WriteTarget &target)
{
    if (!m_connection)
        return fail(QStringLiteral("数据集没有连接"));
    target.table = updateTable();
    if (target.table.isEmpty() || !m_connection->tableExists(target.table))
        return fail(QStringLiteral("无法确定要保存的表"));
    // The keys must identify a row, because the update and delete statements are built around
    // them.
    const QStringList keys = m_updateKeys.isEmpty() ? m_connection->primaryKey(target.table) : m_updateKeys;
    if (keys.isEmpty())
        return fail(QStringLiteral("表%1没有主键，无法保存").arg(target.table));
    // Only fields that are columns of the table are written; joined and computed fields are not.
    target.scales = QList<int>(fieldCount(), -1);
    // These lists are indexed by field, like m_fields, whereas target.columns holds the field
    // indexes of the table's columns.
    target.isKey = QList<bool>(fieldCount(), false);
    target.defaulted = QList<bool>(fieldCount(), false);
    for (const QString &column : m_connection->tableColumns(target.table)) {
        const int field = fieldIndex(column);
        if (field < 0)
            continue;
        target.columns << field;
        target.scales[field] = m_connection->declaredScale(target.table, column);
        target.defaulted[field] = m_connection->hasDefault(target.table, column);
    }
    std::sort(target.columns.begin(), target.columns.end());
    for (const QString &key : keys) {
        const int field = fieldIndex(key);
        // A key missing from the select is refused, since a statement without it could touch other
        // rows.
        if (field < 0 || !target.columns.contains(field))
            return fail(QStringLiteral("数据集缺少主键字段%1").arg(key));
        target.isKey[field] = true;
        if (m_connection->isAutoIncrement(target.table, key)) {
            target.generatedKey = field;
            // Counts as filled by the table even without a declared default, so an insert that
            // leaves the key null reads the new number back.
            target.defaulted[field] = true;
        }
    }
    return true;
}

namespace {

// How a statement tests that a column still holds the row's original value.
enum OriginalTest : char { NoTest = '-', IsNull = 'n', Equal = '=', AtScale = '~' };
// Stands at a column's first place in a shape when the statement writes it; '-' stands there when
// it does not.
const char SetMark = 'S';
// Added at the end of an insert's shape. Without it a shape ends in an OriginalTest character,
// none of which is 'R', so looking at the last character is enough.
const char ReturningMark = 'R';

OriginalTest originalTest(const QVariant &original, int scale)
{
    // In SQL a comparison with null by "=" is not true even for null, so a null original needs a
    // test of its own.
    if (original.isNull())
        return IsNull;
    // Numbers of a column with declared decimals are equal when they agree at that scale.
    return scale >= 0 && isNumber(original) ? AtScale : Equal;
}

// A number written to a column with declared decimals, rounded to them as the server kind stores it.
QVariant atScale(const QVariant &value, int scale)
{
    if (scale < 0 || value.isNull())
        return value;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return text::roundDecimal(value.toDouble(), scale);
    // Text that reads as a number is rounded too and becomes a number; other text, and
    // whole-number types, pass unchanged.
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return text::roundDecimal(number, scale);
    }
    return value;
}

QString halfUnitSql(int scale)
{
    // Half of the last decimal place: scale 2 gives 0.005, so an original of 1.23 matches stored
    // values above 1.225 and below 1.235.
    return QString::number(0.5 * std::pow(10.0, -scale), 'g', 3);
}

// A value an insert read back, typed as the field's values are.
QVariant storedValue(const BoundRow &row, int column, FieldType type)
{
    switch (type) {
    case FieldType::Float: return row.number(column);
    case FieldType::Integer: return qlonglong(row.number(column));
    default: return row.text(column);
    }
}

} // namespace

// A row's statement as its shape (the operation, then per column whether it is written and how its
// original is tested) and its values in marker order: written values, then the originals tested.
Dataset::RowStatement Dataset::rowStatement(const WriteTarget &target, const Row &row, bool deleting) const
{
    // Example: a row with an unchanged whole-number key and an amount of scale 2 changed from 5 to
    // 7 gives the shape "U-=S~" and the values 7, key, 5. statementSql makes of it: set amount = ?
    // where key = ? and abs(amount - ?) < 0.005.
    RowStatement statement;
    const char operation = deleting ? 'D' : row.state == RowState::Modified ? 'U' : 'I';
    statement.shape.resize(1 + 2 * target.columns.size());
    statement.shape[0] = operation;
    statement.values.reserve(2 * target.columns.size());
    for (int i = 0; i < target.columns.size(); ++i) {
        const int field = target.columns[i];
        const QVariant &value = row.values[field];
        // An insert leaves null fields out, so that the table's defaults can apply. An update
        // writes just the fields that differ.
        const bool written = operation == 'I' ? !value.isNull() : operation == 'U' && !sameValue(value, row.original(field));
        statement.shape[1 + 2 * i] = written ? SetMark : '-';
        if (written)
            statement.values << atScale(value, target.scales[field]);
    }
    // A second pass, because the markers of the where clause follow all the markers of written
    // values in the SQL text.
    for (int i = 0; i < target.columns.size(); ++i) {
        const int field = target.columns[i];
        // A delete tests every column the dataset has of the table, so a change to one of them
        // elsewhere stops it. An update tests its keys and the fields it writes, so two users
        // changing different fields of a row do not get in each other's way.
        const bool tested = operation == 'D' || (operation == 'U' && (statement.shape[1 + 2 * i] == SetMark || target.isKey[field]));
        // A pending insert has no originals.
        const QVariant original = tested ? row.original(field) : QVariant();
        const OriginalTest test = tested ? originalTest(original, target.scales[field]) : NoTest;
        statement.shape[2 + 2 * i] = char(test);
        if (test == Equal || test == AtScale)
            statement.values << original;
    }
    if (operation == 'I' && !storedByTable(target, statement.shape).isEmpty())
        statement.shape += ReturningMark;
    return statement;
}

// The fields an insert of the shape leaves to the table (a default or the generated key), which it
// reads back in this order.
QList<int> Dataset::storedByTable(const WriteTarget &target, const QByteArray &shape)
{
    // Worked out from the shape alone, so the SQL text, the reading of the returned row and the
    // copying into the dataset agree on fields and order.
    QList<int> fields;
    for (int i = 0; i < target.columns.size(); ++i)
        if (shape[1 + 2 * i] != SetMark && target.defaulted[target.columns[i]])
            fields << target.columns[i];
    return fields;
}

// Depends on the shape and the target, not on the row's values, which is what lets rows of equal
// shape share one text. The markers must come out in the order rowStatement lists the values; a
// null test has neither marker nor value.
QString Dataset::statementSql(const WriteTarget &target, const QByteArray &shape) const
{
    const char operation = shape[0];
    QStringList written, tests;
    for (int i = 0; i < target.columns.size(); ++i) {
        const int field = target.columns[i];
        const QString name = columnSql(m_fields[size_t(field)].name);
        if (shape[1 + 2 * i] == SetMark)
            written << (operation == 'I' ? name : name + QStringLiteral(" = ?"));
        switch (shape[2 + 2 * i]) {
        case IsNull: tests << name + QStringLiteral(" is null"); break;
        case Equal: tests << name + QStringLiteral(" = ?"); break;
        case AtScale: tests << QStringLiteral("abs(%1 - ?) < %2").arg(name, halfUnitSql(target.scales[field])); break;
        default: break;
        }
    }
    const QString where = tests.join(QStringLiteral(" and "));
    if (operation == 'D')
        return QStringLiteral("delete from %1 where %2").arg(target.table, where);
    if (operation == 'U')
        return QStringLiteral("update %1 set %2 where %3").arg(target.table, written.join(QStringLiteral(", ")), where);
    // SQL has no insert with an empty column list, so a row with nothing but nulls uses "default
    // values".
    QString sql = written.isEmpty()
        ? QStringLiteral("insert into %1 default values").arg(target.table)
        : QStringLiteral("insert into %1 (%2) values (%3)")
              .arg(target.table, written.join(QLatin1Char(',')), QStringList(written.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    if (shape.endsWith(ReturningMark)) {
        QStringList stored;
        for (int field : storedByTable(target, shape))
            stored << columnSql(m_fields[size_t(field)].name);
        sql += QStringLiteral(" returning ") + stored.join(QLatin1Char(','));
    }
    return sql;
}

bool Dataset::writeRow(const WriteTarget &target, const RowStatement &statement, QHash<QByteArray, QString> &sqlByShape,
                       QVariantList *stored)
{
    const char operation = statement.shape[0];
    // A row that was changed and changed back has nothing to set; an update without a set list
    // would not be valid SQL.
    if (operation == 'U' && !statement.shape.contains(SetMark))
        return true;
    // Each shape's text is built once per batch. The same text also lets the connection reuse its
    // prepared statement from row to row.
    auto sql = sqlByShape.find(statement.shape);
    if (sql == sqlByShape.end())
        sql = sqlByShape.insert(statement.shape, statementSql(target, statement.shape));
    const bool readsBack = stored && statement.shape.endsWith(ReturningMark);
    const bool ran = !readsBack ? m_connection->execPositional(*sql, statement.values)
                                : m_connection->execPositional(*sql, statement.values, [&](const BoundRow &row) {
                                      const QList<int> fields = storedByTable(target, statement.shape);
                                      for (int i = 0; i < fields.size(); ++i)
                                          stored->append(storedValue(row, i, m_fields[size_t(fields[i])].type));
                                  });
    if (!ran)
        return fail(m_connection->lastError());
    // An update or delete that finds no row with the originals met another workstation's change.
    if (operation != 'I' && m_connection->lastRowsAffected() != 1)
        return fail(QStringLiteral("记录已被其他用户修改或删除，请重新打开后再保存"));
    return true;
}

// The values a statement wrote (rounded to their columns' scales) become the row's values; true
// when that changed one.
bool Dataset::takeWrittenValues(const WriteTarget &target, const RowStatement &statement, Row &row)
{
    bool changed = false;
    int next = 0;
    for (int i = 0; i < target.columns.size(); ++i) {
        if (statement.shape[1 + 2 * i] != SetMark)
            continue;
        // The written values stand first in statement.values, in column order, so counting the
        // marks finds each one. The count has to advance for columns without a scale as well.
        const QVariant &stored = statement.values[next++];
        QVariant &value = row.values[target.columns[i]];
        if (target.scales[target.columns[i]] >= 0 && value != stored) { // only rounding changes a value
            value = stored;
            changed = true;
        }
    }
    return changed;
}

bool Dataset::updateBatch()
{
    // Cleared before the post, so a text found after a refusal belongs to this call and is passed
    // on in place of the general message.
    m_lastError.clear();
    if (!checkBrowse())
        return fail(m_lastError.isEmpty() ? QStringLiteral("当前记录不能提交") : m_lastError);
    if (!hasUnsavedChanges())
        return true;
    WriteTarget target;
    if (!resolveUpdateTarget(target))
        return false;

    // Each early return below rolls back through the destructor. The rows and their states are not
    // touched before the commit, so a failed batch can be corrected and tried again. Inside a
    // caller's own transaction this level is a savepoint, and the rows count as stored once it is
    // committed.
    Transaction transaction(*m_connection);
    if (!transaction.active())
        return fail(m_connection->lastError());
    QHash<QByteArray, QString> sqlByShape;
    // Deletes go first, so that an inserted or changed row may take over a unique value that a
    // deleted one held.
    for (const Row &row : m_deleted)
        if (!writeRow(target, rowStatement(target, row, true), sqlByShape, nullptr))
            return false;
    // What has to be copied into the rows is set aside here until the commit has succeeded.
    struct Written {
        size_t row;
        RowStatement statement;
        QVariantList storedByTable; // an insert's values the table gave
    };
    std::vector<Written> written;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].state == RowState::Unchanged)
            continue;
        written.push_back({i, rowStatement(target, m_rows[i], false), {}});
        if (!writeRow(target, written.back().statement, sqlByShape, &written.back().storedByTable))
            return false;
    }
    if (!transaction.commit())
        return fail(m_connection->lastError());

    // Written: the values as stored become the originals.
    m_deleted.clear();
    bool shownChanged = false;
    for (const Written &w : written) {
        // The index is still right, as nothing has been added to or removed from m_rows since it
        // was noted.
        Row &row = m_rows[w.row];
        shownChanged = takeWrittenValues(target, w.statement, row) || shownChanged;
        if (!w.storedByTable.isEmpty()) {
            const QList<int> fields = storedByTable(target, w.statement.shape);
            for (int i = 0; i < fields.size(); ++i)
                row.values[fields[i]] = w.storedByTable.value(i);
            shownChanged = true;
        }
        // Clears the originals after the rounded values and those given by the table are in place,
        // so that the next save tests against what the database really holds.
        row.valuesStored();
        row.state = RowState::Unchanged;
    }
    // One reset for the whole batch, sent when rounding or the table changed a value that may be
    // on display.
    if (shownChanged && !quiet())
        Q_EMIT layoutReset();
    return true;
}

void Dataset::cancelBatch()
{
    // An open edit or insert goes first, while m_rows and the cursor still fit together.
    cancel();
    std::vector<Row> kept;
    for (Row &row : m_rows) {
        if (row.state == RowState::Inserted)
            continue;
        row.revertToOriginals();
        row.state = RowState::Unchanged;
        kept.push_back(std::move(row));
    }
    // Deleted rows come back at the end of m_rows, not at their former places; only a sort brings
    // them back into order.
    for (Row &row : m_deleted) {
        row.revertToOriginals();
        row.state = RowState::Unchanged;
        kept.push_back(std::move(row));
    }
    m_deleted.clear();
    m_rows = std::move(kept);
    rebuildView();
}

Dataset::Snapshot Dataset::snapshot()
{
    // Posts an open edit so that its row is copied with its final state. The snapshot covers rows,
    // deletions and cursor, but not the fields, the filter or the sort.
    checkBrowse();
    Snapshot taken;
    taken.rows = m_rows;
    taken.deleted = m_deleted;
    taken.cursor = m_cursor;
    return taken;
}

void Dataset::restore(const Snapshot &snapshot)
{
    // Must precede the replacement of m_rows, because the edit backup and the cursor belong to the
    // rows being dropped.
    cancel();
    m_rows = snapshot.rows;
    m_deleted = snapshot.deleted;
    rebuildView();
    // The cursor is a position in the view, so it leads to the same row if filter and sort are as
    // they were; setCurrent clamps it when the view is now shorter.
    setCurrent(snapshot.cursor);
    if (!quiet())
        Q_EMIT layoutReset();
}

} // namespace db
