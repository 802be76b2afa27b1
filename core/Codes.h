#pragma once
// Codes of master data: the next code of a table, the pinyin initials kept in JP, the test that
// a code is still referenced before it is deleted, and the checks of a typed goods barcode.
// (A typed code that already exists is refused by CodeExists in core/Rights.h.)
#include "platform/db/Dataset.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

class QWidget;

// Table and column names reach SQL as identifiers: only plain names (letters, digits, "_") pass.
bool IsPlainName(const QString &name);

// The next code after the larger of the proposal (usually the last loaded row's code, maybe not
// yet saved) and max(BM) of the table's rows of the kind's scope; the prefix value selects the
// scope and is kept in front of the serial. Kinds: empty (whole table), "lx", "dwlx" (numeric
// value), "fl", "ck", "dq", "smz", "cmz", "ssks", "bmbm" (equal to the value), "ssbm", "lb"
// (starting with the value). An empty scope gives the prefix (none for "*") and the first
// suffix. Empty when no code can be proposed: a serial that is no number, or a code taken
// anywhere in the table (the first one too).
QString NextCode(const QString &proposal, const QString &prefix, const QString &firstSuffix, const QString &kind,
                 const QString &table);
// A decimal text plus one, left-padded with "0" to its length ("0009" -> "0010", "99" -> "100");
// empty when the text is empty or not all digits.
QString IncrementDecimalText(const QString &text);

// The initial of one double-byte character of the Chinese code page: GB2312 level 1 by the
// letter ranges, level 2 by the built-in table, anything else from GG_HZ of the open account
// set; a null QChar when there is none (also while no account set is open).
QChar PinyinInitialOf(uchar lead, uchar trail);
// Initials of a name, as JP keeps them: "A4纸" -> "A4Z", "可口可乐" -> "KKKL". Single-byte
// characters are copied; characters without an initial contribute nothing.
QString PinyinInitials(const QString &text);
// The same over the code-page bytes; a last lone byte is kept as it is.
QByteArray PinyinInitialsGbk(const QByteArray &gbk);

// After "您确信要重新生成简拼吗？": the target column of every row becomes the initials of the
// source column, and the dataset's whole batch is written in one transaction.
bool MakeSearchInitials(QWidget *window, const QString &sourceColumn, const QString &targetColumn, db::Dataset &dataset);

// True, after "该[label]在[table]中已使用，不能删除！", when a table that the column dictionary
// GG_TB_MX lists with the column, other than the excepted ones, holds the code. A failed
// look-up also refuses the deletion.
bool CodeInUse(const QString &column, const QString &code, const QString &label, QWidget *window = nullptr,
               const QStringList &exceptTables = {});

// The EAN-13 check digit (the 13th) agrees with the first twelve digits.
bool Ean13Valid(const QString &barcode);

// A barcode typed into the goods row being edited. True when handled here and the caller must
// not store the typed text: the operator declined a barcode that another goods item uses, or a
// valid EAN-13 was found in the barcode library and its columns were copied into the row
// (TM included). The library is the SQLite file of "Default.ini" Public/CodeBarStorage
// (default "DB_Codebar.db" in the DATA folder), table CodeBar keyed by TM; a library that is
// missing or cannot be opened is skipped without a message. An empty barcode is nobody's
// duplicate.
bool CheckBarcode(db::Dataset &goods, const QString &table, const QString &barcode, QWidget *window = nullptr);
// The first half of CheckBarcode: true when another goods item has the barcode and the operator
// answered No to "该条码已被[name(code)]使用，您确信输入正确吗?".
bool BarcodeDuplicateDeclined(db::Dataset &goods, const QString &table, const QString &barcode, QWidget *window = nullptr);
QString BarcodeLibraryPath();

// The level new members get: the one with the largest discount rate ZK, ties to the lowest code.
// Without levels only the price type ("零售价") and the discount ("100") are set.
void DefaultMemberLevel(QString &level, QString &priceType, QString &doublePoints, QString &discount, QString &upgrade);
