/*
 * Keeps running totals of the records and the estimated memory of one import and refuses the file
 * once a total passes its limit; a declared record count can be refused before any record is read.
 */
#include "platform/files/ImportBound.h"

namespace files {
namespace {

bool refuse(QString *error, const QString &reason)
{
    if (error)
        *error = beyondImportRange(reason);
    return false;
}

// What a value takes in memory: the variant, and the characters or bytes beside it.
qint64 valueBytes(const QVariant &value)
{
    // A text of 100 characters adds 200 bytes to the size of the variant itself.
    qint64 bytes = sizeof(QVariant);
    if (value.typeId() == QMetaType::QString)
        bytes += 2 * qint64(value.toString().size());
    else if (value.typeId() == QMetaType::QByteArray)
        bytes += value.toByteArray().size();
    return bytes;
}

} // namespace

QString beyondImportRange(const QString &reason)
{
    return QStringLiteral("文件超出了能够导入的范围，未导入任何数据：") + reason;
}

bool ImportBound::admitsDeclared(qint64 records, QString *error)
{
    if (records <= maxImportRecords)
        return true;
    return refuse(error, QStringLiteral("文件声明%1条记录，超过%2条").arg(records).arg(maxImportRecords));
}

bool ImportBound::admit(const QList<QVariant> &record, QString *error)
{
    // The count rises before the test, so record 1048576 still passes and the next one is refused.
    if (++m_records > maxImportRecords)
        return refuse(error, QStringLiteral("记录超过%1条").arg(maxImportRecords));
    m_valueBytes += sizeof(record);
    for (const QVariant &value : record)
        m_valueBytes += valueBytes(value);
    if (m_valueBytes > maxImportValueBytes)
        return refuse(error, QStringLiteral("数据超过%1MB").arg(maxImportValueBytes >> 20));
    return true;
}

} // namespace files
