#pragma once
#include "platform/settings/IniDocument.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct stat;

// A settings file such as "Default.ini": sections of "key=value" lines, often Chinese.
//
// Reads come from a cached copy that is reloaded whenever the file on disk changed, so a
// value written by another process sharing the file is seen. Every write reloads, edits
// and replaces the whole file atomically (temporary file + rename), keeping comments,
// blank lines and order. Files are written as UTF-8; a file that is not valid UTF-8 is
// read as GB18030, as older installations wrote it. Not thread-safe.
class IniFile
{
public:
    explicit IniFile(const QString &path);
    QString path() const;

    // Writes made while a batch is open are accepted into the cached copy (reads see them at
    // once) and reach the file in one replace when the outermost batch ends: a run of writes,
    // such as the windows' settings at exit, costs one durable write instead of one per key.
    // Values another process writes meanwhile are kept; the batch's own edits go over them.
    class Batch
    {
    public:
        explicit Batch(IniFile *file); // null: nothing to batch
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        IniFile *m_file;
    };

    // A missing file, section or key, or a value of the wrong form, reads as the default.
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = {}) const;
    int readInteger(const QString &section, const QString &key, int defaultValue = 0) const;  // decimal or 0x hex
    bool readBool(const QString &section, const QString &key, bool defaultValue = false) const;  // integer, 0 is false
    double readFloat(const QString &section, const QString &key, double defaultValue = 0.0) const;

    // Each write reaches the file before returning (outside a batch); false when it could not be stored.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool writeFloat(const QString &section, const QString &key, double value);
    bool deleteKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList readSection(const QString &section) const;        // key names in file order
    QStringList readSections() const;
    QStringList readSectionValues(const QString &section) const;  // "key=value" in file order

private:
    // Identifies one version of the file: a rename over it gives a new inode.
    struct FileStamp {
        FileStamp() = default;
        explicit FileStamp(const struct stat &info);
        bool exists = false;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        bool operator==(const FileStamp &) const = default;
    };

    static FileStamp stampOf(const QString &path);
    static FileStamp stampOf(int openHandle);
    const IniDocument &current() const;   // the cached document, reloaded when the file changed
    bool modify(const std::function<bool(IniDocument &)> &edit);
    bool save(const IniDocument &document);
    void endBatch();

    QString m_path;
    mutable IniDocument m_document;
    mutable FileStamp m_stamp;
    mutable bool m_loaded = false;     // m_document reflects the file as of m_stamp
    int m_batchDepth = 0;
    std::vector<std::function<bool(IniDocument &)>> m_batched; // applied over every reload until saved
};
