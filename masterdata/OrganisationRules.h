#pragma once
// The rules of the organisation's lists: departments (BM_BM) as a tree of head office, stores and
// sections, the warehouses of a department (BM_CK), positions (BM_ZW) and employees (BM_YG), whose
// rows are also the operators' accounts.
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <optional>

class QWidget;

inline const QString DepartmentTable = QStringLiteral("BM_BM");
inline const QString WarehouseTable = QStringLiteral("BM_CK");
inline const QString PositionTable = QStringLiteral("BM_ZW");
inline const QString EmployeeTable = QStringLiteral("BM_YG");
inline const QString EmployeeLayoutName = QStringLiteral("FormZL_YG");

// The department types, in the order the type column offers them.
inline const QString HeadOfficeKind = QStringLiteral("总部");
inline const QString OwnStoreKind = QStringLiteral("自营");
inline const QString FranchiseKind = QStringLiteral("加盟");

// --- departments --------------------------------------------------------------------------------
// The node of the departments tree whose children the list shows: the root ("*", type "*",
// level 0) or a department with its type and its depth below the root.
struct DepartmentNode {
    QString code = QStringLiteral("*");
    QString type = QStringLiteral("*");
    int level = 0;
    bool isRoot() const { return code == QLatin1String("*"); }
};
// The node of a department code ("*" the root), its type read from BM_BM.
DepartmentNode DepartmentNodeOf(const QString &code, int level);
// The children of the node, in code order; a section lists nothing (the list stays closed).
bool OpenDepartments(db::Dataset &list, const DepartmentNode &node);
// A new child of the node: the next code among its siblings, the type a child there usually has.
void SetNewDepartmentDefaults(db::Dataset &list, const QString &proposal, const DepartmentNode &node);
// The message of the last failing check of a department row under the node, empty when it passes:
// a type missing or not allowed at that place, a code missing, "*" or not below the node's.
QString DepartmentRowProblem(const DepartmentNode &node, const QString &code, const QString &type);
// Every shown row takes the node's level as CC, then the checked save.
bool SaveDepartments(QWidget *window, db::Dataset &list, const DepartmentNode &node);
// True, after its message, while the department has sub-departments or a table uses its code as
// BMBM (stock rows, warehouses, employees, documents).
bool DepartmentDeleteRefused(QWidget *window, const QString &code);

// --- lists of a department: warehouses and employees ----------------------------------------------
// The operator's departments; the warehouses' tree leaves sections out.
QString DepartmentTreeCondition(bool withSections);
// The rows of the table whose BMBM is within the operator's rights and, unless dept is "%", the
// department or one below it; ordered by department and code. columns: the select list.
bool OpenDepartmentRows(db::Dataset &list, const QString &table, const QString &dept,
                        const QString &columns = QStringLiteral("*"));
// The select list of the employees: every column and the name of the position, ZWMC.
inline const QString EmployeeColumns = QStringLiteral("BM_YG.*, (select MC from BM_ZW where BM_ZW.BM=BM_YG.ZW) as ZWMC");

// --- warehouses ---------------------------------------------------------------------------------
void SetNewWarehouseDefaults(db::Dataset &list, const QString &proposal, const QString &dept);
// A typed storage condition: empty clears, a text that no condition matches stays as typed, one
// match gives its name, several are chosen from ("存储条件"); nothing when that choice is cancelled.
std::optional<QString> ResolveStorageCondition(QWidget *window, const QString &typed);
// The storage conditions chosen from without a filter (the "…" button).
std::optional<QString> ChooseStorageCondition(QWidget *window, const QString &filter = {});
void HookWarehouseFieldRules(db::Dataset &list, QWidget *window);
bool SaveWarehouses(QWidget *window, db::Dataset &list);
// True, after its message, while a table uses the code as CKBM.
bool WarehouseDeleteRefused(QWidget *window, const QString &code);

// --- positions ----------------------------------------------------------------------------------
bool OpenPositions(db::Dataset &list);
void SetNewPositionDefaults(db::Dataset &list, const QString &proposal);
bool SavePositions(QWidget *window, db::Dataset &list);
// True, after its message, while an employee has the position.
bool PositionDeleteRefused(QWidget *window, const QString &code);

// --- employees ----------------------------------------------------------------------------------
void SetNewEmployeeDefaults(db::Dataset &list, const QString &proposal, const QString &dept);
// A typed code the table has is refused; every change of the name makes the login name its initials.
void HookEmployeeFieldRules(db::Dataset &list, QWidget *window);
// Rows whose code begins with the text or whose name, birthday, gender, address, telephone or
// login name contains it; no filter for an empty text.
db::Dataset::RowFilter EmployeeFilter(const QString &text);
// The login name of the row when another employee (of the list, or of the table when the list
// does not show that employee) has it as login name or code, letter case ignored, or when it is
// the administrator's: "当前行[登录名称]已被[name(code)]使用！". Empty when it is free.
QString LoginNameProblem(db::Dataset &list, int row);
// Codes 编码 and 登录名称 required, login names free; every new employee gets an initial
// password asked before the write.
bool SaveEmployees(QWidget *window, db::Dataset &list);
// A password typed twice for the employee; nothing after its message when cancelled, empty or
// typed differently.
std::optional<QString> AskNewPassword(QWidget *window, const QString &employee);
// Stores the password of a saved employee in its protected form and logs the change.
Outcome SetEmployeePassword(db::Connection &connection, const QString &code, const QString &password);
// Stores a fingerprint template in the saved employee's row at once.
Outcome StoreFingerprint(db::Connection &connection, const QString &code, const QString &fingerprint);
