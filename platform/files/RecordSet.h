#pragma once
#include <QList>
#include <QString>
#include <QVariant>

// A table of typed values detached from any database: what a ".dat" file holds.
namespace files {

enum class FieldKind { String, Integer, Float, Numeric, Boolean, DateTime, Blob };

struct RecordField {
    QString name;
    FieldKind kind = FieldKind::String;
    // String: characters, Blob: bytes, 0 = unbounded. Integer and Float: storage bytes
    // (1, 2, 4, 8) choosing the stored type; 0 means the default (4-byte int, 8-byte float).
    // Not used by the other kinds.
    int width = 0;
    // Numeric only: total and decimal digits. With precision 0 the scale is unknown and
    // values are stored with all their digits.
    int precision = 0;
    int scale = 0;
    bool nullable = true;

    bool operator==(const RecordField &) const = default;
};

// Values by kind: String QString, Integer qlonglong, Float and Numeric double, Boolean bool,
// DateTime QDateTime (local time), Blob QByteArray. A null QVariant is a null cell.
struct RecordSet {
    QList<RecordField> fields;
    QList<QList<QVariant>> rows; // one value per field

    int indexOf(const QString &name) const // case-insensitive, -1 when missing
    {
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
};

} // namespace files
