#pragma once
// Keeps the datasets of a step that writes several batches in one outer transaction: unless
// dismissed after the commit, it puts back their rows and pending changes (Dataset::snapshot), so a
// rolled-back step leaves them unsaved as they were instead of believing they are stored.
#include "platform/db/Dataset.h"

#include <QList>
#include <utility>
#include <vector>

namespace db {

class BatchGuard {
public:
    explicit BatchGuard(const QList<Dataset *> &datasets)
    {
        for (Dataset *dataset : datasets)
            if (dataset->isActive())
                m_kept.push_back({dataset, dataset->snapshot()});
    }
    ~BatchGuard()
    {
        if (!m_dismissed)
            restore();
    }
    BatchGuard(const BatchGuard &) = delete;
    BatchGuard &operator=(const BatchGuard &) = delete;

    void restore()
    {
        for (auto &[dataset, snapshot] : m_kept)
            dataset->restore(snapshot);
    }
    void dismiss() { m_dismissed = true; }

private:
    std::vector<std::pair<Dataset *, Dataset::Snapshot>> m_kept;
    bool m_dismissed = false;
};

} // namespace db
