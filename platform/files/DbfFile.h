#pragma once
#include "platform/Outcome.h"
#include "platform/files/RecordSet.h"

#include <QString>

// dBASE tables (".dbf"), as the dBASE drivers of Windows read and write them: text in the
// Chinese code page GBK. Failures come back as a Chinese text for the operator.
namespace files {

// Field kinds by dBASE type: C String, N and F without decimals (up to 18 digits) Integer,
// other N and F Numeric (precision = width, scale = decimals), L Boolean, D DateTime at
// midnight. Fields of other types (memo, binary) are not read. Deleted records are skipped.
// Text is GBK unless the file's code page says UTF-8; dBASE keeps no leading or trailing
// blanks, and empty text reads as null.
Result<RecordSet> readDbfFile(const QString &path);

// Writes a dBASE table marked with the GBK code page. Field names are cut to dBASE's 10
// bytes (two names that then agree are refused); binary fields have no dBASE type and are
// left out. Widths and decimals fit the values: text as wide as its longest value (at most
// 254 GBK bytes, a longer value is refused), numbers as many decimals as the values need
// (a Numeric field its scale), dates as D; a DateTime field with times of day becomes text
// "yyyy-MM-dd hh:mm:ss", since dBASE dates have none. Replaces an existing file only when
// the whole table was written.
Outcome writeDbfFile(const QString &path, const RecordSet &set);

} // namespace files
