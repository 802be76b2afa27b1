/*
 * Copies rows between a dataset and a record set in both directions. Reading builds the field list
 * first, because the kind chosen there decides how a value is converted; writing matches fields by
 * name and posts one new record per row.
 */
#include "platform/files/DatasetRecords.h"

namespace files {
namespace {

FieldKind kindOf(const db::FieldInfo &info)
{
    switch (info.type) {
    case db::FieldType::Integer: return FieldKind::Integer;
    // Decimals of 2 give Numeric, later stored with precision 16 and scale 2; a negative count
    // means no fixed scale and gives Float.
    case db::FieldType::Float: return info.decimals >= 0 ? FieldKind::Numeric : FieldKind::Float;
    case db::FieldType::DateTime: return FieldKind::DateTime;
    case db::FieldType::Bool: return FieldKind::Boolean;
    case db::FieldType::Blob: return FieldKind::Blob;
    default: return FieldKind::String;
    }
}

} // namespace

RecordSet toRecordSet(db::Dataset &dataset)
{
    RecordSet set;
    for (int i = 0; i < dataset.fieldCount(); ++i) {
        const db::FieldInfo &info = dataset.fieldInfo(i);
        RecordField field{info.name, kindOf(info)};
        if (field.kind == FieldKind::String)
            field.width = info.size;
        if (field.kind == FieldKind::Numeric) {
            field.precision = 16;
            field.scale = info.decimals;
        }
        set.fields.append(field);
    }
    for (int row = 0; row < dataset.recordCount(); ++row) {
        QList<QVariant> values;
        for (int i = 0; i < dataset.fieldCount(); ++i) {
            // Text in a DateTime field is cut to 19 characters, which drops fractions of a second;
            // text that does not fit the pattern becomes an invalid QDateTime.
            QVariant v = dataset.valueAt(row, i);
            // Dates of the embedded kind are stored as text.
            if (set.fields[i].kind == FieldKind::DateTime && v.typeId() == QMetaType::QString)
                v = QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            values.append(v);
        }
        set.rows.append(values);
    }
    return set;
}

void appendRecords(const RecordSet &records, db::Dataset &target)
{
    QList<QPair<int, int>> mapping; // record field -> dataset field
    for (int i = 0; i < records.fields.size(); ++i) {
        const int field = target.fieldIndex(records.fields[i].name);
        if (field >= 0)
            mapping.append({i, field});
    }
    for (const QList<QVariant> &row : records.rows) {
        target.append();
        // For a row shorter than the field list, value() yields an invalid QVariant instead of
        // reading past the end.
        for (const auto &[from, to] : mapping)
            target.field(to).setValue(row.value(from));
        target.post();
    }
}

} // namespace files
