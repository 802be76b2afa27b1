#pragma once
// How much an import file may bring: as many records as a worksheet has rows, and values up to a
// memory cap, so that a damaged or hostile file is refused whole before it costs the memory it
// declares, and nothing of it is imported.
#include <QList>
#include <QString>
#include <QVariant>

namespace files {

constexpr qsizetype maxImportRecords = 1048576;
constexpr qint64 maxImportValueBytes = qint64(1) << 30; // the memory the values read may take

// "文件超出了能够导入的范围，未导入任何数据：" + the reason.
QString beyondImportRange(const QString &reason);

// Counts what a reader keeps of one file, record by record.
class ImportBound {
public:
    // Whether the file may declare that many records; the refusal in *error otherwise.
    static bool admitsDeclared(qint64 records, QString *error);
    // Takes one more record; false with the refusal in *error once it is one too many or its
    // values pass the cap.
    bool admit(const QList<QVariant> &record, QString *error);

private:
    qsizetype m_records = 0;
    qint64 m_valueBytes = 0;
};

} // namespace files
