#pragma once
#include "platform/files/RecordSet.h"

#include <QByteArray>
#include <QString>

// Recordsets in the XML persistence format of ADO (".dat" files), so that other tools can
// read what is written here and files from other tools can be read.
namespace files {

// Accepts UTF-8 (with or without BOM and declaration), UTF-16 with BOM, and GBK/GB18030
// when declared so or when the bytes are not UTF-8. Rows pending as inserts or updates read
// as ordinary rows (an update with its current values), pending deletions are skipped, and
// row attributes naming no declared field are ignored. On failure returns false, leaves
// `out` empty and describes the fault (with its line) in *error.
bool readAdoXml(const QByteArray &bytes, RecordSet &out, QString *error);
bool readAdoXmlFile(const QString &path, RecordSet &out, QString *error);

// UTF-8 without XML declaration, as ADO writes it. Numbers are plain decimals without
// exponent; a Numeric field with a precision is rounded (half away from zero) to its scale.
// Characters that XML cannot hold (control characters other than tab, CR, LF) are dropped.
QByteArray writeAdoXml(const RecordSet &set);
bool writeAdoXmlFile(const QString &path, const RecordSet &set, QString *error); // atomic

} // namespace files
