#pragma once
#include "platform/db/Connection.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

namespace db {

class Dataset;
class Field;

enum class FieldType { Unknown, String, Integer, Float, DateTime, Bool, Blob };

// What a grid and the numeric checks need to know of a field.
struct FieldInfo {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;          // characters of a text field; 0 when not known
    int decimals = -1;     // scale of a decimal field; -1 when not known
    QString displayLabel;  // grid title; the name when empty
    bool visible = true;
    int displayWidth = 0;  // in characters; 0 = automatic
    bool readOnly = false;
    QString displayFormat; // "0.00", "#,##0.00", "yyyy-mm-dd" ...
    // Handler of text typed into the field (the numeric checks); without one the text is stored.
    std::function<void(Field &, const QString &)> onSetText;
    // Runs after the field's value changed (the line arithmetic).
    std::function<void(Field &)> onChange;

    QString label() const { return displayLabel.isEmpty() ? name : displayLabel; }
};

// A field of the dataset's current row. Cheap to copy; valid while the dataset keeps its fields.
class Field {
public:
    Field() = default;
    Field(Dataset *dataset, int index) : m_dataset(dataset), m_index(index) {}

    bool isValid() const { return m_dataset && m_index >= 0; }
    int index() const { return m_index; }
    Dataset *dataset() const { return m_dataset; }
    FieldInfo &info() const;
    QString name() const { return info().name; }

    QVariant value() const;
    QVariant oldValue() const; // as loaded or last written
    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    qlonglong asLongLong() const;
    double asFloat() const;
    bool asBool() const; // "T" / true
    QDateTime asDateTime() const;
    QDate asDate() const;
    QByteArray asBlob() const;

    void setValue(QVariant value) const; // a temporary is moved into the row
    void clear() const { setValue(QVariant()); }
    // Typed text, as a grid cell or edit box hands it over: runs the field's onSetText.
    void setText(const QString &text) const;

private:
    const QVariant &stored() const; // the value in the row, read without a copy

    Dataset *m_dataset = nullptr;
    int m_index = -1;
};

enum class RowState { Unchanged, Modified, Inserted };
enum class DatasetState { Inactive, Browse, Edit, Insert };

// A field name the dataset lacks is a fault in the code. Under the tests (KV_STRICT_FIELDS set in
// the environment, or after SetStrictFieldNames(true)) it ends the process naming the field, so
// the first test that runs the line fails; the program logs a warning and goes on.
bool StrictFieldNames();
void SetStrictFieldNames(bool strict);

// Read access to one row for filters.
class RowView {
public:
    RowView(const Dataset &dataset, int row) : m_dataset(dataset), m_row(row) {}
    const QVariant &value(const QString &field) const; // null for a field the dataset lacks
    QString string(const QString &field) const { return value(field).toString(); }
    double number(const QString &field) const { return value(field).toDouble(); }

private:
    const Dataset &m_dataset;
    int m_row;
};

// A client-side result set edited in batch mode: rows are loaded at open, edits stay in the
// client until updateBatch() writes every pending insert, update and delete in one transaction.
class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(Connection *connection = nullptr, QObject *parent = nullptr);
    ~Dataset() override;

    void setConnection(Connection *connection) { m_connection = connection; }
    Connection *connection() const { return m_connection; }

    // --- opening -------------------------------------------------------------------------
    void setSql(const QString &sql) { m_sql = sql; }
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value) { m_params.insert(name, value); }
    Params &params() { return m_params; }
    bool open();                                             // runs sql() with params()
    bool open(const QString &sql, const Params &params = {}); // sets both, then opens
    bool requery();                                          // opens again, keeping the record number
    void close();
    bool isActive() const { return m_state != DatasetState::Inactive; }
    QString lastError() const { return m_lastError; }

    // In-memory dataset with declared fields: addField ... then createDataset().
    void addField(const QString &name, FieldType type, int size = 0, int decimals = -1);
    void createDataset();

    // --- fields ----------------------------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    int fieldIndex(const QString &name) const; // case-insensitive; -1 when missing
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    Field field(int index) { return Field(this, index); }
    // An invalid Field and a warning when missing; a fatal error with strict field names.
    Field field(const QString &name);
    Field operator[](const QString &name) { return field(name); }
    FieldInfo &fieldInfo(int index) { return m_fields[index]; }
    const FieldInfo &fieldInfo(int index) const { return m_fields[index]; }
    QStringList fieldNames() const;

    // --- navigation ------------------------------------------------------------------------
    int recordCount() const { return int(m_view.size()); }
    bool isEmpty() const { return m_view.empty(); }
    int recNo() const { return m_cursor + 1; } // 1-based; 0 when empty
    bool setRecNo(int recNo);
    bool first();
    bool last();
    bool next();
    bool prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Finds the first row whose fields (separated by ';') equal the values; moves to it.
    bool locate(const QString &fields, const QVariantList &values, bool caseInsensitive = false,
                bool partialKey = false);

    // Rows shown: a filter and a sort order ("BM desc;MC" or "BM DESC,MC").
    using RowFilter = std::function<bool(const RowView &)>;
    void setFilter(RowFilter filter);
    void clearFilter() { setFilter(nullptr); }
    void setSort(const QString &sort);
    QString sort() const { return m_sort; }

    // --- editing ---------------------------------------------------------------------------
    DatasetState state() const { return m_state; }
    bool edit();
    bool append();
    bool insert();       // before the current row
    bool post();
    void cancel();
    bool remove();       // deletes the current row (pending until updateBatch)
    // Many new rows at once, each its values in field order (a shorter list leaves the last fields
    // null), shown from position on (0-based among the shown rows; the end when past it) and saved
    // by updateBatch() as appended rows are. Unlike append() row by row it runs no onNewRecord,
    // beforePost, afterPost or field events and sends no per-row signals: the values are stored as
    // given. A pending edit is posted first. The last new row becomes the current one; layoutReset
    // and currentChanged follow once (from the end of the BulkChange inside one). A later sort or
    // filter places the rows like any other. False when inactive or the pending edit is refused.
    bool insertRows(int position, std::vector<QList<QVariant>> rows);
    bool appendRows(std::vector<QList<QVariant>> rows) { return insertRows(recordCount(), std::move(rows)); }
    RowState rowState() const;
    bool hasUnsavedChanges() const;
    // The stored values of a field in the rows deleted since the last batch.
    QVariantList deletedValues(const QString &field) const;

    // Where updateBatch() writes: by default the first table after "from" and its primary key.
    void setUpdateTable(const QString &table, const QStringList &keyFields = {});
    QString updateTable() const;
    bool updateBatch();  // false with lastError(): nothing written, pending changes kept
    void cancelBatch();  // drops every pending change
    // The rows with their pending changes as they stand, to put back when an outer transaction
    // that wrote this batch among others is rolled back: updateBatch() takes what it wrote as
    // stored, so without restore() a repeated save would pass over those changes.
    class Snapshot;
    Snapshot snapshot(); // posts a pending edit first
    void restore(const Snapshot &snapshot);

    // Many rows appended or changed in one go: while one lives the dataset sends no per-row
    // signals (rowChanged, rowInserted, rowRemoved, currentChanged); the end of the outermost one
    // sends layoutReset and currentChanged once, so a model reads every row anew a single time.
    // Field events (onChange) still run.
    class BulkChange {
    public:
        explicit BulkChange(Dataset &dataset);
        ~BulkChange();
        BulkChange(const BulkChange &) = delete;
        BulkChange &operator=(const BulkChange &) = delete;

    private:
        Dataset &m_dataset;
    };

    std::function<void(Dataset &)> onNewRecord;  // defaults of a new row
    std::function<bool(Dataset &)> beforePost;   // false refuses the post
    std::function<void(Dataset &)> afterPost;
    void setFieldEventsEnabled(bool enabled) { m_fieldEvents = enabled; }

    // Raw access by shown row (0-based) and field, for models and filters.
    // A null value outside the rows and fields; valid until the row or the dataset changes.
    const QVariant &valueAt(int row, int field) const;
    double numberAt(int row, int field) const; // the value as a number, 0 for none
    bool setValueAt(int row, int field, const QVariant &value);
    // A value the window computes for a shown row (a calculated field such as a choice mark):
    // stored as loaded, so the row neither changes state nor counts as an unsaved change.
    void setCalculatedValue(int row, int field, const QVariant &value);
    RowState rowStateAt(int row) const;

Q_SIGNALS:
    void layoutReset();               // opened, closed, filtered, sorted, reloaded
    void rowChanged(int row);         // a value of the shown row changed
    void rowInserted(int row);
    void rowRemoved(int row);
    void currentChanged(int row);     // the current row moved (-1 when empty)

private:
    friend class Field;
    friend class RowView;

    // Values written into a row or the current edit keep the ones they replaced, field by field:
    // a first write then costs one value, not a copy of the whole row.
    using KeptValues = std::vector<std::pair<int, QVariant>>;
    struct Row {
        QList<QVariant> values;
        // The value as read or last written of each field changed since; none while Inserted.
        KeptValues originals;
        RowState state = RowState::Unchanged;

        QVariant original(int field) const;
        bool differsFromOriginal() const;
        void keepOriginal(int field);          // before the field's value is replaced
        void setOriginal(int field, const QVariant &value);
        void revertToOriginals();
        void valuesStored();                   // the values as they stand become the originals
    };

    bool fail(const QString &text);
    bool checkBrowse();                  // posts a pending edit before moving
    void setCurrent(int cursor);
    void rebuildView();
    Row &currentRow();
    const Row &currentRow() const;
    int currentRowIndex() const { return m_cursor >= 0 ? m_view[size_t(m_cursor)] : -1; }
    const QVariant &currentValue(int field) const; // a null value off the rows and fields
    QVariant currentOriginal(int field) const;
    void assign(int field, QVariant &&value);
    bool startInsert(int viewPosition);
    // Where updateBatch() writes: the table, its fields (indexes in field order) and their scales.
    struct WriteTarget {
        QString table;
        QList<int> columns;    // fields that are columns of the table
        QList<int> scales;     // by field: the column's declared decimals, -1 when none
        QList<bool> isKey;     // by field
        int generatedKey = -1; // the key field the database numbers, -1 when none
        QList<bool> defaulted; // by field: the table fills the column when an insert leaves it out
    };
    struct RowStatement {
        QByteArray shape;      // rows of one shape share one statement
        QVariantList values;   // in marker order
    };
    bool resolveUpdateTarget(WriteTarget &target);
    RowStatement rowStatement(const WriteTarget &target, const Row &row, bool deleting) const;
    QString statementSql(const WriteTarget &target, const QByteArray &shape) const;
    static QList<int> storedByTable(const WriteTarget &target, const QByteArray &shape);
    bool writeRow(const WriteTarget &target, const RowStatement &statement, QHash<QByteArray, QString> &sqlByShape,
                  QVariantList *stored);
    static bool takeWrittenValues(const WriteTarget &target, const RowStatement &statement, Row &row);
    static void loadFieldInfo(FieldInfo &info, const class QSqlField &field);
    void markDateColumns();
    void fieldsChanged() { m_indexOfName.clear(); }
    bool quiet() const { return m_bulkDepth > 0; } // per-row signals held back by a BulkChange

    Connection *m_connection = nullptr;
    QString m_sql;
    Params m_params;
    QString m_lastError;
    std::vector<FieldInfo> m_fields;
    std::vector<Row> m_rows;       // every live row, in load order
    std::vector<Row> m_deleted;    // rows deleted since the last batch
    std::vector<int> m_view;       // indexes into m_rows of the shown rows, in shown order
    int m_cursor = -1;             // index into m_view
    bool m_eof = true;
    bool m_bof = true;
    DatasetState m_state = DatasetState::Inactive;
    KeptValues m_editBackup;       // values of the current row before edit(), of the fields written since
    RowFilter m_filter;
    QString m_sort;
    QString m_updateTable;
    QStringList m_updateKeys;
    bool m_fieldEvents = true;
    int m_bulkDepth = 0;
    // fieldIndex's answers by the name as asked: most callers name fields in loops over many rows.
    mutable QHash<QString, int> m_indexOfName;

public:
    class Snapshot {
        friend class Dataset;
        std::vector<Row> rows, deleted;
        int cursor = -1;
    };
};

// Value comparison of the dataset: nulls equal only nulls, numbers by value, the rest as stored text.
bool sameValue(const QVariant &a, const QVariant &b);

} // namespace db
