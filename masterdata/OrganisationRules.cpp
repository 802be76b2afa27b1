/*
 * Applies the rules for departments, warehouses, positions and employees to datasets the caller
 * owns. Opening functions choose the rows, default setters fill a new row with a proposed code,
 * and save functions hand their required values and checks to SaveMasterRows, which does the
 * writing. For departments the same DepartmentNode has to be used for opening, defaults and
 * saving, because the parent code, the allowed types and the level all come from it. Setting a
 * password or fingerprint for a saved employee goes around the dataset and updates the table
 * directly.
 */
#include "masterdata/OrganisationRules.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/Lookups.h"
#include "core/OperationLog.h"
#include "core/Passwords.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "masterdata/CategoryRules.h"
#include "masterdata/MasterSave.h"
#include "masterdata/PickerRules.h"
#include "platform/ui/Messages.h"

#include <QSqlQuery>

namespace {

const QString CodeField = QStringLiteral("BM");
const QString FilledCode = QStringLiteral("当前行[编码]还没有填呢！");

// Built on the first call and kept for the whole run, so callers may hold the reference.
const RequiredValue &requiredCode()
{
    static const RequiredValue code{CodeField, QStringLiteral("编码"), FilledCode};
    return code;
}

QString valueAt(const db::Dataset &rows, int row, const QString &field)
{
    return rows.valueAt(row, rows.fieldIndex(field)).toString();
}

// The lists differ only in what they pass here: departments give the parent's code with fl,
// warehouses and employees their department's code with bmbm, and positions neither.
QString proposedCode(const QString &proposal, const QString &prefix, const QString &kind, const QString &table)
{
    return NextCode(proposal, prefix, QStringLiteral("01"), kind, table);
}

} // namespace

// --- departments --------------------------------------------------------------------------------

DepartmentNode DepartmentNodeOf(const QString &code, int level)
{
    // The root has no row to look up, so the default node is returned, with level 0 whatever level
    // was passed.
    if (code == QLatin1String("*"))
        return {};
    return {code, LookupValue(DepartmentTable, QStringLiteral("LX"), CodeField, code).toString(), level};
}

bool OpenDepartments(db::Dataset &list, const DepartmentNode &node)
{
    // Closing first matters for a section: otherwise the children of the node shown before would
    // stay in the list. A section is not an error, hence true, and SaveDepartments later returns
    // false because the list is inactive.
    list.close();
    if (node.type == SectionKind)
        return true;
    return list.open(QStringLiteral("select * from BM_BM where FL=:fl order by BM"), {{"fl", node.code}});
}

void SetNewDepartmentDefaults(db::Dataset &list, const QString &proposal, const DepartmentNode &node)
{
    // Under a store the new child starts as 科室, and under the root or a head office as 自营. This is
    // only a starting value; DepartmentRowProblem judges the type when the list is saved.
    const bool store = node.type == OwnStoreKind || node.type == FranchiseKind;
    list.field(CodeField).setValue(proposedCode(proposal, node.code, QStringLiteral("fl"), DepartmentTable));
    list.field(QStringLiteral("FL")).setValue(node.code);
    list.field(QStringLiteral("LX")).setValue(store ? SectionKind : OwnStoreKind);
    list.field(QStringLiteral("QY_FLAG")).setValue(QStringLiteral("T"));
}

QString DepartmentRowProblem(const DepartmentNode &node, const QString &code, const QString &type)
{
    // An empty type passes this test, so that under the root or a head office the message about
    // the missing type is not replaced by the one about a wrong type.
    const auto allowed = [&type](std::initializer_list<QString> kinds) {
        return type.isEmpty() || std::find(kinds.begin(), kinds.end(), type) != kinds.end();
    };
    QString problem;
    if (type.isEmpty())
        problem = QStringLiteral("当前行[部门类型]还没有填呢！");
    if (node.isRoot() && !allowed({HeadOfficeKind, OwnStoreKind, FranchiseKind}))
        problem = QStringLiteral("当前行[部门类型]应该是[总部、自营或加盟]");
    if (node.type == HeadOfficeKind && !allowed({OwnStoreKind, FranchiseKind, SectionKind}))
        problem = QStringLiteral("当前行[部门类型]应该是[自营、加盟或科室]");
    // Compared directly, so under a store an empty type also gets the message that names 科室.
    if ((node.type == OwnStoreKind || node.type == FranchiseKind) && type != SectionKind)
        problem = QStringLiteral("当前行[部门类型]应该是[科室]");
    // The code's problem outranks the type's: a row with both a bad code and a missing type
    // reports the code, and the type shows up at the next save.
    const QString codeProblem = CategoryCodeProblem(node.code, code);
    return codeProblem.isEmpty() ? problem : codeProblem;
}

bool SaveDepartments(QWidget *window, db::Dataset &list, const DepartmentNode &node)
{
    if (!list.isActive())
        return false;
    if (list.state() != db::DatasetState::Browse && !list.post())
        return false;
    // The level is set after the pending edit is posted and before the checked save, so it is
    // written in the same batch as the operator's changes.
    SetCategoryLevel(list, node.level);
    const RowCheck check = [node](db::Dataset &rows, int row) {
        return DepartmentRowProblem(node, valueAt(rows, row, CodeField), valueAt(rows, row, QStringLiteral("LX")));
    };
    // The list of required values is empty because the row check already covers a missing code and
    // a missing type.
    return SaveMasterRows(window, list, DepartmentTable, {}, false, {check, {}});
}

bool DepartmentDeleteRefused(QWidget *window, const QString &code)
{
    // Sub-departments are looked for first; the search for uses of the code runs only when there
    // are none.
    return ChildCategoriesRefuse(window, DepartmentTable, code, QStringLiteral("请先删除该部门的下级部门！")) ||
           CodeInUse(QStringLiteral("BMBM"), code, QStringLiteral("部门"), window);
}

// --- lists of a department ------------------------------------------------------------------------

QString DepartmentTreeCondition(bool withSections)
{
    QString condition = DeptScopeFilter(CodeField, QStringLiteral("and"));
    // The kind is quoted into the text because the function returns a bare condition, with no
    // place for bound parameters.
    if (!withSections)
        condition += QStringLiteral(" and LX<>") + db::Connection::quoted(SectionKind);
    return condition;
}

// The operator's rights always limit the rows; the department only narrows them further, and "%"
// adds nothing.
bool OpenDepartmentRows(db::Dataset &list, const QString &table, const QString &dept, const QString &columns)
{
    QString condition = DeptScopeFilter(QStringLiteral("BMBM"), QStringLiteral("and"));
    db::Params params;
    if (dept != QLatin1String("%")) {
        condition += QStringLiteral(" and BMBM like :dept");
        // The wildcard is part of the bound value: department 01 becomes 01%, which matches rows
        // of 01 itself and of 0103.
        params.insert(QStringLiteral("dept"), QString(dept + QLatin1Char('%')));
    }
    QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from ") + table;
    AppendWhere(condition, sql);
    // The select list may hold columns the table does not have, such as ZWMC for employees, so the
    // table to write and its key are named explicitly.
    list.setUpdateTable(table, {CodeField});
    return list.open(sql + QStringLiteral(" order by BMBM,BM"), params);
}

// --- warehouses ---------------------------------------------------------------------------------

void SetNewWarehouseDefaults(db::Dataset &list, const QString &proposal, const QString &dept)
{
    list.field(CodeField).setValue(proposedCode(proposal, dept, QStringLiteral("bmbm"), WarehouseTable));
    list.field(QStringLiteral("BMBM")).setValue(dept);
    list.field(QStringLiteral("QY_FLAG")).setValue(QStringLiteral("T"));
}

std::optional<QString> ChooseStorageCondition(QWidget *window, const QString &filter)
{
    QString code, name;
    // The chosen code is dropped and the name returned, since the CCTJ field holds the condition's
    // name. A cancelled choice gives no value, which callers must keep apart from an empty text.
    if (!ChooseCode(code, name, CodeTableQuery{QStringLiteral("存储条件"), filter, QStringLiteral("BM_CCTJ")}, window))
        return std::nullopt;
    return name;
}

std::optional<QString> ResolveStorageCondition(QWidget *window, const QString &typed)
{
    if (typed.isEmpty())
        return typed;
    const QStringList names = CodeNameMatches(QStringLiteral("BM_CCTJ"), typed);
    if (names.isEmpty())
        return typed;
    if (names.size() == 1)
        return names.first();
    // Several matches: the typed text becomes the filter of the choice.
    return ChooseStorageCondition(window, typed);
}

void HookWarehouseFieldRules(db::Dataset &list, QWidget *window)
{
    HookCodeRule(list, WarehouseTable, window);
    // Only a returned value is written. A cancelled choice therefore leaves the field alone, while
    // an empty text or one of only spaces is written and clears it. The handler keeps the plain
    // window pointer, so the window must live as long as the handler can run.
    list.field(QStringLiteral("CCTJ")).info().onSetText = [window](db::Field &field, const QString &text) {
        if (const std::optional<QString> condition = ResolveStorageCondition(window, text.trimmed()))
            field.setValue(*condition);
    };
}

bool SaveWarehouses(QWidget *window, db::Dataset &list)
{
    return SaveMasterRows(window, list, WarehouseTable, {requiredCode()});
}

bool WarehouseDeleteRefused(QWidget *window, const QString &code)
{
    return CodeInUse(QStringLiteral("CKBM"), code, QStringLiteral("仓库"), window);
}

// --- positions ----------------------------------------------------------------------------------

bool OpenPositions(db::Dataset &list)
{
    return list.open(QStringLiteral("select * from BM_ZW order by BM"));
}

void SetNewPositionDefaults(db::Dataset &list, const QString &proposal)
{
    // Positions belong to no department, so their codes get neither a prefix nor a kind column.
    list.field(CodeField).setValue(proposedCode(proposal, {}, {}, PositionTable));
    list.field(QStringLiteral("QY_FLAG")).setValue(QStringLiteral("T"));
}

bool SavePositions(QWidget *window, db::Dataset &list)
{
    return SaveMasterRows(window, list, PositionTable, {requiredCode()});
}

bool PositionDeleteRefused(QWidget *window, const QString &code)
{
    return CodeInUse(QStringLiteral("ZW"), code, QStringLiteral("职务"), window);
}

// --- employees ----------------------------------------------------------------------------------

namespace {

const QString LoginField = QStringLiteral("DLMC");

// "name(code)" of the employee other than the row's whose login name or code is the name.
QString loginNameHolder(db::Dataset &list, int row, const QString &name)
{
    // The administrator's name is refused before any row is looked at, in whatever letter case it
    // is typed.
    if (name.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("管理员(000)");
    const auto same = [&name](const QString &text) { return text.compare(name, Qt::CaseInsensitive) == 0; };
    const auto holder = [](const QString &mc, const QString &bm) -> QString { return mc + QLatin1Char('(') + bm + QLatin1Char(')'); };
    // Codes shown in the list, in upper case. For these employees the list is newer than the
    // table, so their stored rows must not count. If 03 has just been changed from LM to LMX but
    // not saved, the table still says LM, yet another row may take LM.
    QSet<QString> listed;
    for (int other = 0; other < list.recordCount(); ++other) {
        const QString code = valueAt(list, other, CodeField);
        // The row's own code is added too, before it is skipped below; otherwise its stored record
        // would be reported as a conflict with itself.
        listed.insert(code.toUpper());
        if (other != row && (same(valueAt(list, other, LoginField)) || same(code)))
            return holder(valueAt(list, other, QStringLiteral("MC")), code);
    }
    QString found;
    FormDM->MainConnection.forEachRow(
        QStringLiteral("select BM, MC from BM_YG where upper(DLMC)=upper(:n) or upper(BM)=upper(:n) order by BM"),
        {{"n", name}}, [&](const db::Row &employee) {
            // The query is ordered by code and only the first employee outside the list is kept,
            // so the message names the lowest such code.
            if (found.isEmpty() && !listed.contains(employee.value(0).toString().toUpper()))
                found = holder(employee.value(1).toString(), employee.value(0).toString());
        });
    return found;
}

QString employeeWho(db::Dataset &rows, int row)
{
    return valueAt(rows, row, QStringLiteral("MC")) + QLatin1Char('(') + valueAt(rows, row, CodeField) + QLatin1Char(')');
}

// New employees get their initial password before the write; a cancelled or empty one stops it.
bool askInitialPasswords(QWidget *window, db::Dataset &rows)
{
    const int password = rows.fieldIndex(QStringLiteral("MM"));
    for (int row = 0; row < rows.recordCount(); ++row) {
        // Rows that already hold a password are passed over. If the operator enters one for the
        // first new employee and cancels at the second, the next save asks only for the second.
        if (rows.rowStateAt(row) != db::RowState::Inserted || !rows.valueAt(row, password).toString().isEmpty())
            continue;
        // The employee being asked about becomes the current row; SaveMasterRows puts the cursor
        // back afterwards.
        rows.setRecNo(row + 1);
        const std::optional<QString> typed = AskNewPassword(window, employeeWho(rows, row));
        if (!typed)
            return false;
        // The row receives only the protected form, not the typed text.
        rows.setValueAt(row, password, ProtectPassword(*typed));
    }
    return true;
}

} // namespace

void SetNewEmployeeDefaults(db::Dataset &list, const QString &proposal, const QString &dept)
{
    list.field(CodeField).setValue(proposedCode(proposal, dept, QStringLiteral("bmbm"), EmployeeTable));
    list.field(QStringLiteral("BMBM")).setValue(dept);
    list.field(QStringLiteral("QY_FLAG")).setValue(QStringLiteral("T"));
    list.field(QStringLiteral("PrintFormatDJ")).setValue(QStringLiteral("2"));
    list.field(QStringLiteral("PrintFormatBB")).setValue(QStringLiteral("2"));
}

void HookEmployeeFieldRules(db::Dataset &list, QWidget *window)
{
    HookCodeRule(list, EmployeeTable, window);
    // The width is read once, when the rules are hooked. With a width of 10, twelve initials are
    // cut to the first ten, so the generated login name does not fail the save's width check; a
    // width of 0 means no cut.
    const int width = TextColumnWidths(EmployeeTable).value(LoginField).width;
    list.field(QStringLiteral("MC")).info().onChange = [width](db::Field &field) {
        const QString initials = PinyinInitials(field.asString());
        field.dataset()->field(LoginField).setValue(width > 0 ? initials.left(width) : initials);
    };
}

db::Dataset::RowFilter EmployeeFilter(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    // The text is copied into the filter, which outlives this call. The code must begin with it,
    // while the other fields may hold it anywhere: 01 finds code 0102, but not 1001 by its code.
    return [text](const db::RowView &row) {
        if (row.string(CodeField).startsWith(text))
            return true;
        for (const char *field : {"MC", "SR", "XB", "DZ", "DH", "DLMC"})
            if (row.string(QLatin1String(field)).contains(text))
                return true;
        return false;
    };
}

QString LoginNameProblem(db::Dataset &list, int row)
{
    const QString name = valueAt(list, row, LoginField).trimmed();
    // An empty login name passes here because SaveEmployees lists it as a required value, and that
    // check runs before this one.
    if (name.isEmpty())
        return {};
    const QString holder = loginNameHolder(list, row, name);
    return holder.isEmpty() ? QString() : QStringLiteral("当前行[登录名称]已被[") + holder + QStringLiteral("]使用！");
}

bool SaveEmployees(QWidget *window, db::Dataset &list)
{
    const QList<RequiredValue> required = {
        requiredCode(), {LoginField, QStringLiteral("登录名称"), QStringLiteral("当前行[登录名称]还没有填呢！")}};
    // The passwords are asked for in the step before the write, so the operator is not prompted
    // until each row has passed its checks, and no transaction waits on the dialogs.
    return SaveMasterRows(window, list, EmployeeTable, required, false,
                          {LoginNameProblem, [window](db::Dataset &rows) { return askInitialPasswords(window, rows); }});
}

std::optional<QString> AskNewPassword(QWidget *window, const QString &employee)
{
    const QString caption = QStringLiteral("员工密码");
    const std::optional<QString> first =
        ui::InputLine(window, caption, QStringLiteral("请输入员工[") + employee + QStringLiteral("]的密码："), {}, true);
    if (!first)
        return std::nullopt;
    // Checked before the second prompt, so an empty password is refused without asking for it
    // again.
    if (first->isEmpty()) {
        ui::ShowMsg(window, QStringLiteral("密码不能为空！"), ui::DefaultCaption, ui::IconWarning);
        return std::nullopt;
    }
    const std::optional<QString> second = ui::InputLine(window, caption, QStringLiteral("请再输入一次密码："), {}, true);
    if (!second)
        return std::nullopt;
    // The comparison is exact: letter case and spaces count.
    if (*second != *first) {
        ui::ShowMsg(window, QStringLiteral("两次输入的密码不一致！"), ui::DefaultCaption, ui::IconWarning);
        return std::nullopt;
    }
    return first;
}

Outcome SetEmployeePassword(db::Connection &connection, const QString &code, const QString &password)
{
    const QString protectedPassword = ProtectPassword(password);
    // An empty result is treated as a failed encryption and stops here, before the update could
    // blank the stored password.
    if (protectedPassword.isEmpty())
        return Outcome::failure(QStringLiteral("密码加密失败。"));
    if (!connection.exec(QStringLiteral("update BM_YG set MM=:mm where BM=:bm"), {{"mm", protectedPassword}, {"bm", code}}))
        return Outcome::failure(connection.lastError());
    // Logged only after the update has succeeded, and with the employee's code alone, not the
    // password.
    WriteLog(QStringLiteral("设置员工[") + code + QStringLiteral("]的密码"));
    return {};
}

// Writes straight to the table, so a list that is already open does not receive the new value
// through this call.
Outcome StoreFingerprint(db::Connection &connection, const QString &code, const QString &fingerprint)
{
    if (!connection.exec(QStringLiteral("update BM_YG set Fingerprint=:fp where BM=:bm"), {{"fp", fingerprint}, {"bm", code}}))
        return Outcome::failure(connection.lastError());
    return {};
}
