#pragma once
#include "platform/Outcome.h"
#include "platform/files/RecordSet.h"

#include <QByteArray>
#include <QString>

// Recordsets in the XML persistence format of ADO (".dat" files), so that other tools can
// read what is written here and files from other tools can be read.
namespace files {

// Accepts UTF-8 (with or without BOM and declaration), UTF-16 with BOM, and GBK/GB18030
// when declared so or when the bytes are not UTF-8. Rows pending as inserts or updates read
// as ordinary rows (an update with its current values), pending deletions are skipped, and
// row attributes naming no declared field are ignored. A failure describes the fault (with its
// line; the file's with its path).
Result<RecordSet> readAdoXml(const QByteArray &bytes);
Result<RecordSet> readAdoXmlFile(const QString &path);

// UTF-8 without XML declaration, as ADO writes it. Numbers are plain decimals without
// exponent; a Numeric field with a precision is rounded (half away from zero) to its scale.
// Characters that XML cannot hold (control characters other than tab, CR, LF) are dropped.
QByteArray writeAdoXml(const RecordSet &set);
Outcome writeAdoXmlFile(const QString &path, const RecordSet &set); // atomic

} // namespace files
