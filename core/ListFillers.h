#pragma once
// The lists behind the department, employee, warehouse and account boxes, and the fixed lists
// of invoice and payment kinds. Lists work on FormDM->MainConnection.
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>

// The code and name of the row that lists can show for "every entry".
inline const QString AllCode = QStringLiteral("%");
inline const QString AllName = QStringLiteral("全部");

// Each opens the list on MainConnection and leaves it on its first row. Names are indented for
// display and withAll adds the row AllCode/AllName (sorted first); these edits live in the list
// only, which is a lookup list and is never written back. False on a database error.
//
// Enabled departments (BM, MC indented 4 blanks per level CC, CC, FL, LX, XZ, MZ the plain name),
// optionally without sections and limited to the operator's departments. An empty
// CurrentOperatorDept becomes the first department.
bool FillDeptList(db::Dataset &list, bool excludeSections, bool limitToOperatorDepts, bool withAll);
// Enabled employees (BM, MC, DLMC) by department and code; with LimitEmployeesByDept only those of the
// department and its sub-departments (unless dept is AllCode or empty).
bool FillEmployeeList(db::Dataset &list, const QString &dept, bool withAll);
// The department's enabled warehouses (BM, MC), or its implicit default warehouse when it has none.
bool FillWarehouseList(db::Dataset &list, const QString &dept, bool withAll);
// Opens the list's own SQL (rows with BM, MC, CC) and indents MC 4 blanks per level.
bool IndentTreeList(db::Dataset &list, bool withAll);

QStringList InvoiceTypeNames();              // by PJLX 0, 1, 2
QStringList PaymentKindCodes();              // the kinds of settlement methods (BM_JSFS.LX)
QString PaymentKindName(const QString &code); // empty for any other text

// Reopens the chart-of-accounts list (BM_KM rows with ID, BM, MC, CC, FX, FL and the balance
// fields NC_JF, NC_DF, LJ_JF, LJ_DF, NC, YE, FZ_DW, FZ_BM, FZ_YG as far as it has them). Mode
// "fc" indents MC 2 blanks per level. With a year, the lines of that year's approved opening
// balances (QCKMD_ZB/QCKMD_MX) are added to the rows of their accounts (KMID = ID; a missing row
// is appended), NC becomes the row's opening balance on its side and YE gains the line's
// balance, each when not 0. The list is left on its first row. False on a database error.
bool CalcSubjectBalances(db::Dataset &subjects, const QString &mode, const QString &year);
