#pragma once
// The peak resident memory of the test process from a point on, through the kernel's own
// accounting: the high-water mark VmHWM is reset through /proc/self/clear_refs where the
// kernel allows it, else the growth of getrusage's peak is taken.
#include <QFile>
#include <sys/resource.h>

namespace testing {

class PeakMemory {
public:
    PeakMemory()
    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        m_reset = refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
        refs.close();
        m_start = m_reset ? statusKiB("VmHWM:") : maxRssKiB();
    }
    // MiB the peak rose by since construction.
    double growthMiB() const { return std::max<qint64>((m_reset ? statusKiB("VmHWM:") : maxRssKiB()) - m_start, 0) / 1024.0; }

private:
    static qint64 maxRssKiB()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }
    static qint64 statusKiB(const char *field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }
    bool m_reset = false;
    qint64 m_start = 0;
};

} // namespace testing
