#pragma once
#include <QString>

// An exclusive lock on a file, held by this open file until it is released or the process ends,
// however it ends: the system drops it with the process, so no stale lock needs detecting.
// Taking it writes nothing to the disk (a lock file with a synced owner record costs a disk
// flush at every start). The file stays in place: removing it could let two processes lock
// two different files of one name.
namespace files {

class InstanceLock {
public:
    explicit InstanceLock(const QString &path) : m_path(path) {}
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // False when another holder has it, or the file cannot be opened (a symbolic link there is
    // not followed).
    bool tryLock();
    void unlock();

    // Whether someone holds the lock of the file, asked without taking it.
    static bool isHeld(const QString &path);

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace files
