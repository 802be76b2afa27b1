#pragma once
// Small routines every window uses: checks of entered values with their messages, text helpers,
// lookups of one value, the department and warehouse a document line defaults to, the list
// fillers behind the department, employee and warehouse boxes, the fixed lists of invoice and
// payment kinds, the tests of what is typed into a document's barcode box, and a few platform
// wrappers. Lookups and lists work on FormDM->MainConnection.
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QComboBox;
class QKeyEvent;
class QObject;
class QWidget;

// The action the hot-key table gave the last key-down in the active document window; 0 when
// that key was no hot key.
inline int LastHotKeyAction = 0;

// The code and name of the row that lists can show for "every entry".
inline const QString AllCode = QStringLiteral("%");
inline const QString AllName = QStringLiteral("全部");

// --- checks of entered values -----------------------------------------------------------------
// Each shows its warning (caption "提示：") and returns true when the value is refused.
bool WarnIf(QWidget *window, bool condition, const QString &text);    // shows text when condition
bool RequireField(QWidget *window, const QString &value, const QString &label); // "请先填写[label]！"
bool RequireNonZero(QWidget *window, const QString &label, double number);      // "[label]不能为零！"

// True with the value when the text is a number of that kind. Otherwise false, after
// "[label]不是合法的整数！" or "…小数！" unless the label is empty.
bool TryParseInteger(QWidget *window, const QString &text, const QString &label, int &value);
bool TryParseDecimal(QWidget *window, const QString &text, const QString &label, double &value);
bool IsNumeric(const QString &text); // a finite floating-point number; empty is not

// --- text ---------------------------------------------------------------------------------------
// The value with that many decimals; empty for 0 unless showZero.
QString FormatNumber(int decimals, bool showZero, double value);
// The text in a field of `width` bytes of the system code page (a Chinese character counts 2):
// alignment "L" keeps its start and pads on the right, any other its end and pads on the left.
// A double-byte character cut by the width becomes a blank. Width 0 leaves the text as it is.
QString PadText(const QString &text, int width, const QString &alignment);
QString IfThenStr(bool flag, const QString &whenTrue, const QString &whenFalse);

// --- navigation, SQL text and lookups -----------------------------------------------------------
// Moves the dataset one record back ("P") or forward ("N"), then enables the buttons by the
// position; without a dataset both buttons are hidden.
void UpdateNavButtons(QWidget *priorButton, QWidget *nextButton, db::Dataset *dataset, const QString &move);
// Appends " where " and the condition, trimmed and without a leading word "and" in any letter case.
void AppendWhere(const QString &condition, QString &sql);
// The combo's items become the non-empty values of "select distinct " + expression, where the
// expression is "column from table [conditions]" written by the program.
bool FillDistinctValues(const QString &expression, QComboBox *combo);
// MC of the table's row whose BM is the code; empty for a null code, no row or any error.
QString LookupName(const QString &table, const QVariant &code);
// The column of the first row whose keyColumn equals key; null when there is none. A database
// error gives null with *ok false (the reason in MainConnection's lastError()).
QVariant LookupValue(const QString &table, const QString &column, const QString &keyColumn, const QVariant &key,
                     bool *ok = nullptr);
bool FindRecord(const QString &table, const QString &column, const QVariant &value, bool *ok = nullptr);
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

// --- list fillers -------------------------------------------------------------------------------
// Each opens the list on MainConnection and leaves it on its first row. Names are indented for
// display and withAll adds the row AllCode/AllName (sorted first); these edits live in the list
// only, which is a lookup list and is never written back. False on a database error.
//
// Enabled departments (BM, MC indented 4 blanks per level CC, CC, FL, LX, XZ, MZ the plain name),
// optionally without sections and limited to the operator's departments. An empty
// CurrentOperatorDept becomes the first department.
bool FillDeptList(db::Dataset &list, bool excludeSections, bool limitToOperatorDepts, bool withAll);
// Enabled employees (BM, MC) by department and code; with LimitEmployeesByDept only those of the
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

// --- what is typed into a document's barcode box ------------------------------------------------
bool IsScaleBarcode(const QString &prefix, const QString &text); // a weighed-goods barcode
// At most 2 characters naming a settlement method by BM (any letter case): the list moves to it.
bool LocateSettlementCode(const QString &text, db::Dataset &methods);
bool IsPriceEntry(const QString &text);    // a number with "." of at most 12 characters: a unit price
bool IsQuantityEntry(const QString &text); // "+" and a number of at most 12 characters: a quantity

// --- windows ------------------------------------------------------------------------------------
// Controls carry their tag in the dynamic property "Tag" (0 when not set).
int ControlTag(const QObject *control);
inline constexpr int KeepEnterTag = 8; // Enter keeps its own meaning in a control of this tag

// One key press in the window. Returns true when it is swallowed: every key while the last
// key-down was a hot key (lastHotKeyAction > 0), and Enter in a control that is neither inside
// a grid nor tagged KeepEnterTag, which moves the focus to the next control.
bool EnterToTab(QWidget *window, QWidget *activeControl, const QKeyEvent &key, int lastHotKeyAction);
// Applies EnterToTab with LastHotKeyAction to every key press inside the window from now on.
// Application event filters run newest first: install the window's hot-key lookup afterwards.
void InstallEnterToTab(QWidget *window);

// Enables or disables the window's edit boxes, combo boxes, memos, date boxes and push buttons
// whose tag is at least minimumTag.
void EnableEditControls(QWidget *window, bool enabled, int minimumTag);

// --- connections, files and programs -----------------------------------------------------------
// No time limit for statements of the connection (PostgreSQL's statement_timeout; SQLite has none).
bool SetCommandTimeouts(db::Connection &connection);
// Copies the file when the target does not exist yet; true when it copied.
bool CopyFileIfMissing(const QString &source, const QString &target);

enum class RunOutcome { Finished, NotStarted, Crashed, TimedOut, Cancelled };
struct RunResult {
    RunOutcome outcome = RunOutcome::NotStarted;
    int exitCode = 0; // when Finished
};
// Runs the program and waits at most timeoutSeconds for it to end. A modal waiting window keeps
// the program responsive and lets the operator cancel; a program that runs too long or is
// cancelled is stopped.
RunResult RunAndWait(const QString &program, const QStringList &arguments, int timeoutSeconds,
                     QWidget *parent = nullptr);
// Writes the program's resource ":/<type>/<name>" to the target file; false on any error.
bool ExtractResource(const QString &type, const QString &name, const QString &target);
// Closes the data module's scratch queries and its connections (on exit, after a cancelled login).
void CloseConnections();
