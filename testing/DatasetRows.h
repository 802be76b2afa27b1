#pragma once
// Rows of datasets built in memory by tests.
#include "platform/db/Dataset.h"

#include <QStringList>
#include <QVariantMap>

namespace testing {

// Appends a row with the values (field name -> value) and posts it.
inline void AppendRow(db::Dataset &dataset, const QVariantMap &values)
{
    dataset.append();
    for (auto it = values.begin(); it != values.end(); ++it)
        dataset[it.key()].setValue(it.value());
    dataset.post();
}

// Sets the values on the current row and posts it.
inline void SetValues(db::Dataset &dataset, const QVariantMap &values)
{
    dataset.edit();
    for (auto it = values.begin(); it != values.end(); ++it)
        dataset[it.key()].setValue(it.value());
    dataset.post();
}

// Each row as its values joined by "|", numbers as shown without trailing zeros, null empty.
inline QStringList RowsAsText(db::Dataset &rows, const QStringList &fields)
{
    QStringList result;
    for (bool more = rows.first(); more; more = rows.next()) {
        QStringList values;
        for (const QString &field : fields) {
            const db::Field value = rows[field];
            values << (value.isNull() ? QString()
                       : value.info().type == db::FieldType::Float ? QString::number(value.asFloat(), 'g', 12)
                                                                    : value.asString());
        }
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

} // namespace testing
