#pragma once
#include <QString>

// A temporary file beside a target, for writers that open files by name themselves: they
// write the temporary file, and commit() puts it in the target's place in one rename, so
// a failed or interrupted write leaves an earlier target as it was.
namespace files {

class FileReplacement {
public:
    explicit FileReplacement(const QString &target); // the temporary file keeps the target's suffix
    ~FileReplacement();                              // removes the temporary file unless committed
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    bool isValid() const { return !m_temp.isEmpty(); }
    QString errorString() const { return m_error; }
    QString tempPath() const { return m_temp; }
    bool commit(QString *error);

private:
    QString m_target;
    QString m_temp;
    QString m_error;
    bool m_committed = false;
};

} // namespace files
