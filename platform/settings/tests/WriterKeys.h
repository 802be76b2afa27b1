#pragma once
#include <QString>

// The keys that ini_writer rewrites, shared with the test that checks them.
namespace writer {

constexpr int keyCount = 12;

inline QString section()
{
    return QStringLiteral("压力测试");
}

inline QString key(int index)
{
    return QStringLiteral("键%1").arg(index);
}

} // namespace writer
