/*
 * Gives typed access to an INI file through a cached IniDocument. Reads go through current(),
 * which reloads the cache when the file's stamp no longer matches; writes go through modify(),
 * which edits a copy and has save() replace the file. Inside a batch, modify() queues the edit
 * instead, and current() replays the queue over each reload until endBatch() saves. The reading
 * methods are const, so the cache, its stamp and m_loaded are mutable.
 */
#include "platform/settings/IniFile.h"

#include "platform/text/TextCodec.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <sys/stat.h>

namespace {

QString decode(QByteArray bytes)
{
    static const QByteArray utf8Bom("\xEF\xBB\xBF");
    if (bytes.startsWith(utf8Bom))
        bytes.remove(0, utf8Bom.size());
    // UTF-8 is tried first because its validity can be tested; bytes that fail the test are taken
    // as GBK. Plain ASCII passes as UTF-8.
    return text::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : text::fromGbk(bytes);
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

std::optional<int> parseInteger(const QString &text)
{
    bool ok = false;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // QString::toUInt would also take a sign, blanks or a second "0x" here.
        const QString digits = text.mid(2);
        // An empty digit string passes this test, but toUInt() then fails on it, so a bare "0x" is
        // not a number.
        if (!std::all_of(digits.begin(), digits.end(), isHexDigit))
            return std::nullopt;
        const uint bits = digits.toUInt(&ok, 16);   // 0xFFFFFFFF is -1, as with colours
        return ok ? std::optional<int>(static_cast<int>(bits)) : std::nullopt;
    }
    // Trailing text, a fraction or a value outside the int range fails the conversion, and the
    // caller's default is used.
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> parseFloat(QString text)
{
    // "1,25" reads as 1.25. A comma used for thousands does not work: "1,234.5" becomes "1.234.5",
    // which fails to convert.
    text.replace(u',', u'.');   // files written under a locale with a decimal comma
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

// Seconds and nanoseconds are joined into one 64-bit count, so two versions written within the
// same second can still differ.
IniFile::FileStamp::FileStamp(const struct stat &info)
    : exists(true),
      size(info.st_size),
      modifiedNs(qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec),
      inode(info.st_ino)
{
}

IniFile::IniFile(const QString &path)
    : m_path(path)
{
}

QString IniFile::path() const
{
    return m_path;
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    return current().value(section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const std::optional<QString> text = current().value(section, key);
    return text ? parseInteger(*text).value_or(defaultValue) : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const std::optional<QString> text = current().value(section, key);
    // Only integers count: "yes" and "true" do not parse and give the default, while 2 and -1 are
    // true.
    const std::optional<int> number = text ? parseInteger(*text) : std::nullopt;
    return number ? *number != 0 : defaultValue;
}

double IniFile::readFloat(const QString &section, const QString &key, double defaultValue) const
{
    const std::optional<QString> text = current().value(section, key);
    return text ? parseFloat(*text).value_or(defaultValue) : defaultValue;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (!IniDocument::canStore(section, key, value))
        return false;
    // The lambda captures by value because a batch may run it again after this call has returned
    // and its arguments are gone.
    return modify([=](IniDocument &document) { return document.setValue(section, key, value); });
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    // Locale-independent, '.' as the decimal point, the fewest digits that read back exactly.
    return writeString(section, key, QString::number(value, 'f', QLocale::FloatingPointShortest));
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    return modify([=](IniDocument &document) { return document.removeKey(section, key); });
}

bool IniFile::eraseSection(const QString &section)
{
    return modify([=](IniDocument &document) { return document.removeSection(section); });
}

bool IniFile::sectionExists(const QString &section) const
{
    return current().hasSection(section);
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return current().value(section, key).has_value();
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    for (const auto &[key, value] : current().entries(section))
        keys.append(key);
    return keys;
}

QStringList IniFile::readSections() const
{
    return current().sectionNames();
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList lines;
    for (const auto &[key, value] : current().entries(section))
        lines.append(key + u'=' + value);
    return lines;
}

IniFile::FileStamp IniFile::stampOf(const QString &path)
{
    struct stat info;
    // A failed stat() gives the default stamp with exists false. Two such stamps are equal, so a
    // file that stays missing does not cause a reload on each read.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? FileStamp(info) : FileStamp();
}

IniFile::FileStamp IniFile::stampOf(int openHandle)
{
    struct stat info;
    return ::fstat(openHandle, &info) == 0 ? FileStamp(info) : FileStamp();
}

// The returned reference is to m_document, whose content the next reload or edit replaces.
const IniDocument &IniFile::current() const
{
    const FileStamp onDisk = stampOf(m_path);
    if (m_loaded && onDisk == m_stamp)
        return m_document;
    m_document = IniDocument();
    m_stamp = onDisk;
    // A missing file counts as loaded and empty, so a write can create it. For an existing file
    // this stays false until the read succeeds, and until then each call tries again.
    m_loaded = !onDisk.exists;
    if (onDisk.exists) {
        // Stamp and content come from the same open file, even if it is replaced meanwhile.
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly)) {
            // Taken before reading: if the file is changed in place afterwards, the next stamp
            // differs and the content is read again.
            m_stamp = stampOf(file.handle());
            const QByteArray bytes = file.readAll();
            m_loaded = file.error() == QFileDevice::NoError;
            if (m_loaded)
                m_document = IniDocument::fromText(decode(bytes));
        }
    }
    for (const auto &edit : m_batched)
        edit(m_document);
    return m_document;
}

bool IniFile::modify(const std::function<bool(IniDocument &)> &edit)
{
    // Works on a copy, so when save() fails the cache still matches the file.
    IniDocument edited = current();
    if (!m_loaded)
        return false;   // an unreadable file must not be overwritten with a partial copy
    // An edit that changes nothing is a success and writes nothing; deleting a key from a missing
    // file therefore does not create it.
    if (!edit(edited))
        return true;
    // The edit is kept for replay and also applied to the cache now, so reads within the batch see
    // it.
    if (m_batchDepth > 0) {
        m_batched.push_back(edit);
        m_document = edited;
        return true;
    }
    if (!save(edited))
        return false;
    m_document = edited;
    return true;
}

bool IniFile::save(const IniDocument &document)
{
    // QSaveFile writes a temporary file beside the target, syncs it and renames it over
    // the target, so the file is always either the old or the new version.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = document.toText().toUtf8();
    // The flush moves buffered bytes to the temporary file before its stamp is taken, so the size
    // and time are final. An early return leaves the target untouched, as QSaveFile discards an
    // uncommitted file.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    const FileStamp written = stampOf(file.handle());
    if (!file.commit())
        return false;
    // The rename keeps the temporary file's inode, so its stamp is that of the new target and our
    // own write causes no reload. If another process replaces the file after that, the stamps
    // differ.
    m_stamp = written;
    return true;
}

IniFile::Batch::Batch(IniFile *file)
    : m_file(file)
{
    if (m_file)
        ++m_file->m_batchDepth;
}

IniFile::Batch::~Batch()
{
    if (m_file)
        m_file->endBatch();
}

void IniFile::endBatch()
{
    // Ending an inner batch only lowers the depth. The outermost one goes on, and only if some
    // edit was queued.
    if (--m_batchDepth > 0 || m_batched.empty())
        return;
    // This must come before the queue is cleared, because a reload inside current() replays
    // m_batched.
    const IniDocument edited = current(); // the file as it is now, with the batch's edits
    m_batched.clear();
    // A file that exists but could not be read is left as it is.
    if (m_loaded)
        (void)save(edited);
}
