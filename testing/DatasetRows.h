#pragma once
// Rows of datasets built in memory by tests.
#include "platform/db/Dataset.h"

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

} // namespace testing
