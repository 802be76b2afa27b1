#pragma once
// The rules of a goods item's five sub-tables: department prices (SP_PRICE), shelf positions per
// department and warehouse (SP_HWBH), extra barcodes (SP_YPDM, one row per barcode), bundle sales
// (SP_KB, keyed by item and position) and department stock limits (SP_KCYJ). Each is edited
// as a batch of the item's rows and written in one transaction.
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QSet>
#include <functional>
#include <QString>
#include <QStringList>

class QWidget;

inline const QString DeptPriceTable = QStringLiteral("SP_PRICE");
inline const QString ShelfPositionTable = QStringLiteral("SP_HWBH");
inline const QString ExtraBarcodeTable = QStringLiteral("SP_YPDM");
inline const QString BundleTable = QStringLiteral("SP_KB");
inline const QString StockLimitTable = QStringLiteral("SP_KCYJ");

// The item's rows of a department table (SP_PRICE, SP_KCYJ) in the operator's departments, by
// department.
bool OpenDeptRows(db::Dataset &rows, const QString &table, const QString &goods);
// The item's shelf positions in the department, by warehouse.
bool OpenShelfPositions(db::Dataset &rows, const QString &dept, const QString &goods);
bool OpenExtraBarcodes(db::Dataset &rows, const QString &goods);
bool OpenBundles(db::Dataset &rows, const QString &goods);

// The values of the fields (comma list) of the goods row copied into the current row.
void CopyGoodsValues(db::Dataset &rows, db::Dataset &goods, const QString &fields);

// --- lists of departments and warehouses ---------------------------------------------------------
// A drop-down entry of a list row: its code, a blank and its name as listed.
QString ListEntryText(const QString &code, const QString &name);
QStringList ListEntries(db::Dataset &entries);
// The code of an entry's text (up to the first blank).
QString ListEntryCode(const QString &text);
// The current row takes the entry's code and its name as listed; false when the list has no such
// code (nothing changes).
bool AssignListEntry(db::Dataset &rows, const QString &codeField, const QString &nameField, db::Dataset &entries,
                     const QString &code);
// Appends a row for every entry whose code no row has yet (letter case ignored), each with the
// defaults, then goes to the first row.
void AppendMissingEntries(db::Dataset &rows, const QString &codeField, const QString &nameField, db::Dataset &entries,
                          const std::function<void()> &setDefaults);
// Deletes every row, from the last to the first (pending until the save).
void RemoveAllRows(db::Dataset &rows);

// --- extra barcodes --------------------------------------------------------------------------------
// "name(code)" of the other goods item whose extra barcode this is, empty when none has it.
QString ExtraBarcodeHolder(const QString &barcode, const QString &goods);
// The question before a barcode moves from its holder to the goods item being edited.
QString BarcodeMoveQuestion(const QString &holder);
// Whenever the row's MAIN is "T", every other row with a different barcode becomes "F".
void KeepOneMainBarcode(db::Dataset &rows, int mainRow);
// The barcode of the last row marked main, empty when none is.
QString MainBarcodeOf(db::Dataset &rows);
// Within the save's transaction: the moved barcodes that the rows still hold leave their other
// goods items before the rows are written.
Outcome MoveBarcodes(db::Connection &connection, const QSet<QString> &moved, db::Dataset &rows, const QString &goods);

// --- goods parts of a row ---------------------------------------------------------------------------
// The columns of a sub-table row that name another goods item: its code, its name, its quantity.
struct GoodsPartFields {
    QString code;
    QString name;
    QString qty;
};
// The goods the query found (opened is its open's result): an error says "读取数据失败！", none
// "无符合条件的商品！", several are chosen from the match list; the chosen goods' code, name,
// attributes and unit fill the current row with quantity 1. False when nothing was filled.
bool FillGoodsPart(db::Dataset &rows, db::Dataset &goods, bool opened, const GoodsPartFields &fields, QWidget *window);

// --- bundles ---------------------------------------------------------------------------------------
// The companion goods of a typed text (code, or initials containing it unless byCodeOnly): none
// says "无符合条件的商品！", several are chosen from the match list; the chosen goods' code, name,
// attributes and unit fill the current row with quantity 1. False when nothing was filled.
bool FillBundleGoods(db::Dataset &rows, const QString &text, bool byCodeOnly, QWidget *window);
// Rows without a companion code are dropped and the others numbered 1, 2, ...; then, in one
// transaction, the item's bundle rows are replaced by them and its KB_FLAG becomes "T" with rows
// or "" without. On success the rows are reloaded; the flag written is returned.
Result<QString> SaveBundles(db::Connection &connection, db::Dataset &rows, const QString &goods);
