#pragma once
// Lookups of one value, SQL text helpers, record navigation and the department and warehouse a
// document line defaults to. Lookups work on FormDM->MainConnection.
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QVariant>

class QComboBox;
class QWidget;

// The kind (BM_BM.LX) of a department that is a section of its parent.
inline const QString SectionKind = QStringLiteral("科室");
// The implicit warehouse of a department without warehouses: dept + "01" with this name.
inline const QString DefaultWarehouseName = QStringLiteral("默认仓库");

// Moves the dataset one record back ("P") or forward ("N"), then enables the buttons by the
// position; without a dataset both buttons are hidden.
void UpdateNavButtons(QWidget *priorButton, QWidget *nextButton, db::Dataset *dataset, const QString &move);
// Appends " where " and the condition, trimmed and without a leading word "and" in any letter case;
// nothing for a condition of blanks only.
void AppendWhere(const QString &condition, QString &sql);
// The combo's items become the non-empty values of "select distinct " + expression, where the
// expression is "column from table [conditions]" written by the program.
bool FillDistinctValues(const QString &expression, QComboBox *combo);
// The first column of the first row of a select with "?" markers bound by position, as text;
// empty when there is none (the reason of a failure in the connection's lastError()). The
// statement stays prepared on the connection: one round trip on the server kind.
QString FirstTextOf(db::Connection &connection, const QString &sql, const QVariantList &values);
// MC of the table's row whose BM is the code; empty for a null code, no row or any error.
QString LookupName(const QString &table, const QVariant &code);
// The column of the first row whose keyColumn equals key; null when there is none. A database
// error gives null with *ok false (the reason in MainConnection's lastError()).
QVariant LookupValue(const QString &table, const QString &column, const QString &keyColumn, const QVariant &key,
                     bool *ok = nullptr);
// Whether the table has a row whose column equals value; a database error fails with its reason.
Result<bool> FindRecord(const QString &table, const QString &column, const QVariant &value);
// KMBM of the GG_KM row whose standard name KMMC ends with the name; empty when there is none.
QString SubjectCodeByName(const QString &name);
// Goods codes beginning with CostItemPrefix are cost items, which carry no stock.
bool IsCostItem(const QString &goodsCode);
bool IsCostItem(db::Dataset &line); // by the line's SPBM

// --- stock departments and warehouses -----------------------------------------------------------
// The department whose stock a department uses: a section (LX "科室") uses its parent's. A code
// with no BM_BM row stays as it is.
QString StockDeptOf(const QString &dept);
QString StockDeptOf(db::Dataset &deptRow); // a current row with BM, FL and LX

struct WarehouseChoice {
    QString code;
    QString name;
};
// The department's only enabled warehouse (of that storage condition when one is given). Without
// a condition, a department with none gets its implicit default (dept + "01", "默认仓库"); several
// matches, or none with a condition, give empty results: the operator chooses.
WarehouseChoice DefaultWarehouse(const QString &dept, const QString &storageCondition = {});
// Every line with goods (SPBM) gets CKBM and CKMC: the fixed warehouse when a code is given,
// otherwise DefaultWarehouse of the department for the goods' storage condition (BM_SP.CCTJ).
void AssignLineWarehouses(db::Dataset &lines, const QString &dept, const QString &fixedCode = {},
                          const QString &fixedName = {});
