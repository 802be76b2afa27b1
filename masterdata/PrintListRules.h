#pragma once
// The per-operator print lists of barcode labels (SP_TMDY) and shelf price tags (SP_JQDY), the
// in-store EAN-13 barcodes given to listed goods, and the print copies of a list.
#include "core/Paging.h"
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>

// The EAN-13 check digit of twelve digits; -1 when the text is not exactly twelve digits.
int Ean13CheckDigit(const QString &twelveDigits);
// "20" + the goods code brought to 10 characters (zeros on the right, longer codes cut) + the check
// digit; the goods code itself when that code part holds anything but digits.
QString InStoreBarcode(const QString &goodsCode);

// The operator's whole list, in line order (XH).
bool OpenPrintList(db::Dataset &list, const QString &table, const QString &operatorCode);
// The same list a page at a time, keyset by XH; page size 0 reads every row.
bool OpenPrintListPage(db::Dataset &list, PageState &paging, const QString &table, const QString &operatorCode);
// Writes the edits of the rows read (rows added take the operator's code and the numbers after the
// stored list's last) and numbers the stored list 1..n in its order, in one transaction of the
// list's connection; a failure rolls back and leaves the rows read unsaved, as they were.
Outcome SavePrintList(db::Dataset &list, const QString &operatorCode);
// Empties the operator's stored list.
Outcome ClearPrintList(db::Connection &connection, const QString &table, const QString &operatorCode);

// The department's PFJ, LSJ and HYJ of the goods (SP_PRICE) onto the current list row when it has a
// row there; the goods' own prices otherwise.
void ApplyDepartmentPrices(db::Dataset &list, const QString &department, double ownWholesale, double ownRetail,
                           double ownMember);

// The goods of a generation that kept their barcode: a manufacturer's EAN-13 (not beginning "20"),
// or an in-store code another goods item already carries.
struct BarcodeGeneration {
    QStringList keptManufacturer; // goods codes
    QStringList takenByOther;     // "goods code: barcode"
};
// Saves the rows read, then gives every goods item of the stored list its in-store barcode in BM_SP.TM
// and on its list rows, all in one transaction; a failure rolls back and leaves the rows read as
// they were. The rows read are not refreshed.
Result<BarcodeGeneration> GenerateInStoreBarcodes(db::Dataset &list, const QString &operatorCode);

// The print dataset (the list's columns, in memory) with SL copies of every row, in list order.
void FillPrintCopies(db::Dataset &list, db::Dataset &copies);

// The enabled goods a text names (barcode, code or pinyin initials), or the one of a known code.
bool OpenGoodsMatches(db::Dataset &goods, const QString &text, bool knownCode);
// The goods code of an extra barcode (SP_YPDM); empty when none.
QString ExtraBarcodeHolder(db::Connection &connection, const QString &barcode);

// What a goods item brings to a list row.
enum class ListCount { Stock, One };
// The current list row takes the goods' data, the department's prices and its count: the
// department's available stock as a whole number (at least 1) or 1.
void FillListRow(db::Dataset &list, db::Dataset &goods, const QString &department, ListCount count);

// Adds the stock goods of the department to the operator's stored list, numbered after its last
// row in category and code order, in one statement: for labels every goods item with stock rows
// there, count = available stock (onlyInStore: only goods without a barcode or with one beginning
// "20"); for tags the enabled goods, count 1 (onlyInStore: only those with available stock above 0).
// category "%" is every category. Existing rows stay.
Outcome AppendStockGoods(db::Connection &connection, const QString &table, const QString &operatorCode,
                         const QString &department, const QString &category, bool onlyInStore, ListCount count);

// A barcode typed on a label row written to its goods item at once (BM_SP.TM); refused, with the
// holder named, when another goods item carries it as its barcode or an extra one.
Outcome WriteGoodsBarcode(db::Connection &connection, const QString &goodsCode, const QString &barcode);

// The lines of a purchase receipt with their goods' barcodes (TM), in line order; an empty
// selection flag reads "F".
bool OpenReceiptLines(db::Dataset &lines, const QString &receipt);
// The changed selection flags written in one transaction; a failure rolls back.
Outcome SaveReceiptFlags(db::Dataset &lines);
// Appends the goods of the receipt's lines flagged "T", in line order: count = the line's quantity
// as a whole number (labels) or 1 (tags).
bool AppendReceiptGoods(db::Dataset &list, const QString &receipt, const QString &department, ListCount count);
