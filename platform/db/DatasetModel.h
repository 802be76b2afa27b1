#pragma once
#include "platform/db/Dataset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <vector>

namespace db {

enum class FooterKind { None, Sum, Count, Text };

// A dataset shown in a QTableView: one column per shown field, editable through the fields'
// text handlers, with a footer value per column (sums and counts) for the grid's footer row.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset *dataset, QObject *parent = nullptr);

    Dataset *dataset() const { return m_dataset; }
    // Fields shown, by name, in order; by default every visible field in dataset order.
    void setColumns(const QStringList &fieldNames);
    void resetColumns();
    int fieldAt(int column) const { return m_columns.value(column, -1); }
    int columnOf(const QString &fieldName) const;
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    void setFooter(const QString &fieldName, FooterKind kind, const QString &text = {});
    QString footerText(int column) const;
    double footerValue(int column) const;

    // The text a cell shows: numbers by the field's decimals or display format, dates by format.
    static QString displayText(const FieldInfo &info, const QVariant &value);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void footerChanged();

private:
    void onLayoutReset();
    void invalidateFooter();
    void resetColumnsQuiet();

    QPointer<Dataset> m_dataset;
    QList<int> m_columns;
    bool m_customColumns = false;
    bool m_readOnly = false;
    // A summed field's value in each shown row beside their total: a changed, added or removed
    // row moves the total by its own difference; only a reset sums every row again.
    struct Sum {
        std::vector<double> rows;
        double total = 0;
    };
    Sum &sumOf(int field) const;
    void rowValuesChanged(int row);
    void rowAdded(int row);
    void rowDropped(int row);

    struct Footer { FooterKind kind = FooterKind::None; QString text; };
    QHash<int, Footer> m_footers; // by field index
    mutable QHash<int, Sum> m_sums; // by field index, filled when first shown
};

} // namespace db
