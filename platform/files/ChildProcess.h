#pragma once
#include <QByteArray>
#include <functional>

namespace files {

// Runs `work` in a child process (a fork of this one) and hands back the bytes it returned.
// For libraries that trust the files they read: whatever a damaged file makes them do ends
// the child, not the program. False when the child crashed, failed or ran past the timeout
// (it is then killed). The child writes nothing to the program's error output.
bool runInChildProcess(const std::function<QByteArray()> &work, QByteArray &result, int timeoutMs);

} // namespace files
