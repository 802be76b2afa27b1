/*
 * Keeps the chart of accounts in BM_KM, where a row's ID is the comma-joined path of codes down to
 * it and FL is the ID of its parent. An AccountNode read from the table describes the parent whose
 * direct sub-accounts are listed, and it supplies the code prefix, side and level for the rows
 * beneath it. Rows typed in or extracted from other master tables get only their basic values at
 * first; ID, full name and level are derived when SaveAccounts checks each row. The remaining
 * functions read accounts back for pickers and other datasets and rely on that same path format.
 */
#include "masterdata/AccountRules.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/Lookups.h"
#include "masterdata/MasterSave.h"
#include "masterdata/PickerRules.h"
#include "platform/db/SqlText.h"
#include "platform/ui/Messages.h"

#include <QSet>

namespace {

const QString CodeField = QStringLiteral("BM");
const QString IdField = QStringLiteral("ID");
const QString NameField = QStringLiteral("MC");
const QString FullNameField = QStringLiteral("QC");
// Holds the ID of the parent row, or '*' on the class rows at the top.
const QString ParentField = QStringLiteral("FL");
const QString LevelField = QStringLiteral("CC");
const QString SideField = QStringLiteral("FX");
const QString EnabledField = QStringLiteral("QY_FLAG");
const QStringList AuxFlags = {QStringLiteral("FZ_DW"), QStringLiteral("FZ_BM"), QStringLiteral("FZ_YG")};
// Matched to AuxFlags by position, so both lists must keep the same order and length.
const QStringList AuxKinds = {QStringLiteral("DW"), QStringLiteral("BM"), QStringLiteral("YG")};
const QString FullNameSeparator = QStringLiteral(" - ");
const QString Yes = QStringLiteral("T");
const QString No = QStringLiteral("F");

// The widths of BM and ID, from the column dictionary when it has them.
int columnWidth(const QString &column, int fallback)
{
    return TextColumnWidths(AccountTable).value(column, {fallback, {}}).width;
}

QString pathOf(const AccountNode &parent, const QString &code)
{
    // Class digits are left out of the path: 1001 under class 1 gets ID "1001", and 1001001 under
    // that account gets "1001,1001001".
    return parent.isClass() ? code : parent.id + QLatin1Char(',') + code;
}

QString fullNameOf(const AccountNode &parent, const QString &name)
{
    // Class names stay out of the full name as well, so it starts at the first real account.
    return parent.isClass() ? name : parent.fullName + FullNameSeparator + name;
}

// ID, full name and level are not set here, because they depend on the final code and name; the
// row check in SaveAccounts fills them in.
void setNewRowValues(db::Dataset &list, const QString &code, const AccountNode &node)
{
    list.field(CodeField).setValue(code);
    list.field(ParentField).setValue(node.id);
    list.field(SideField).setValue(node.side);
    for (const QString &flag : AuxFlags)
        list.field(flag).setValue(No);
    list.field(EnabledField).setValue(Yes);
}

// Sets the field of the shown row when its value differs, so unchanged rows stay unchanged.
void setWhenDifferent(db::Dataset &rows, int row, const QString &field, const QVariant &value)
{
    const int index = rows.fieldIndex(field);
    if (!db::sameValue(rows.valueAt(row, index), value))
        rows.setValueAt(row, index, value);
}

QString textAt(const db::Dataset &rows, int row, const QString &field)
{
    return rows.valueAt(row, rows.fieldIndex(field)).toString();
}

// The saved ID and code of a listed account whose code was changed; nothing for other rows.
struct Recoding {
    // Both are the stored values, since other tables and sub-accounts still refer to the account
    // by them.
    QString id;
    QString code;
};
std::optional<Recoding> recodingOf(db::Dataset &rows, int row)
{
    // Inserted rows have nothing stored under an old code, so only modified ones count. Moving the
    // cursor is needed because old values are read through the current record; row indexes start
    // at 0 and record numbers at 1.
    if (rows.rowStateAt(row) != db::RowState::Modified || !rows.setRecNo(row + 1))
        return std::nullopt;
    const QString savedCode = rows.field(CodeField).oldValue().toString();
    if (savedCode == rows.field(CodeField).asString())
        return std::nullopt;
    return Recoding{rows.field(IdField).oldValue().toString(), savedCode};
}

// The renamed accounts' sub-accounts (any level below) take the new full name in front.
Outcome renameSubAccounts(db::Connection &connection, db::Dataset &rows)
{
    for (int row = 0; row < rows.recordCount(); ++row) {
        if (rows.rowStateAt(row) != db::RowState::Modified || !rows.setRecNo(row + 1))
            continue;
        const QString oldName = rows.field(FullNameField).oldValue().toString();
        const QString newName = rows.field(FullNameField).asString();
        // Without an old full name there is no known prefix length to cut off, so the sub-accounts
        // are left as they are.
        if (oldName == newName || oldName.isEmpty())
            continue;
        const QString id = rows.field(IdField).oldValue().toString();
        // Swaps only the leading part of each name. Renaming 现金 to 库存现金 gives n = 2 + 1 = 3, so
        // "现金 - 人民币" keeps " - 人民币" and becomes "库存现金 - 人民币".
        const QString sql = QStringLiteral("update BM_KM set QC=") +
                            connection.concatSql({QStringLiteral(":qc"), QStringLiteral("substr(QC, :n)")}) +
                            QStringLiteral(" where ID like :below") + db::likeEscapeSql();
        // The comma before the wildcard limits the match to rows below this account: "1001,%"
        // takes "1001,1001001" but neither 1001 itself nor a sibling 10011.
        if (!connection.exec(sql, {{"qc", QVariant(newName)},
                                   {"n", QVariant(int(oldName.size()) + 1)},
                                   {"below", QVariant(db::likeText(id, false) + QStringLiteral(",%"))}}))
            return Outcome::failure(connection.lastError());
    }
    return {};
}

// Each statement must select code and name in that order and end inside a where clause, because
// ExtractSubAccounts appends further "and" conditions to it.
struct SourceQuery {
    const char *word;
    const char *sql;
};
SourceQuery sourceQuery(AccountSource source)
{
    switch (source) {
    case AccountSource::Suppliers: return {"供货商", "select BM,MC from BM_WLDW where DWLX=1"};
    case AccountSource::Customers: return {"客户", "select BM,MC from BM_WLDW where DWLX>1"};
    case AccountSource::Departments: return {"部门", "select BM,MC from BM_BM where 1=1"};
    case AccountSource::Warehouses: return {"仓库或库房", "select BM,MC from BM_CK where 1=1"};
    // Leaves the switch for the return below it, so the function has a result on every path.
    case AccountSource::Employees: break;
    }
    return {"员工", "select BM,MC from BM_YG where 1=1"};
}

} // namespace

const QList<AccountClass> &AccountClasses()
{
    // The digit serves as both ID and code of the class row, and the side is what new accounts
    // directly under the class start with.
    static const QList<AccountClass> classes = {
        {QStringLiteral("1"), QStringLiteral("资产类"), QStringLiteral("借")},
        {QStringLiteral("2"), QStringLiteral("负债类"), QStringLiteral("贷")},
        {QStringLiteral("3"), QStringLiteral("权益类"), QStringLiteral("贷")},
        {QStringLiteral("4"), QStringLiteral("成本类"), QStringLiteral("借")},
        {QStringLiteral("5"), QStringLiteral("损益类"), QStringLiteral("贷")},
    };
    return classes;
}

QString AccountClassTabCaption(int index)
{
    // The index must lie within the class list. Index 0 gives "&1.资产类", where the ampersand makes
    // the digit the tab's shortcut key.
    const AccountClass &accountClass = AccountClasses().at(index);
    return QLatin1Char('&') + accountClass.digit + QLatin1Char('.') + accountClass.word;
}

QStringList AccountTypes()
{
    return {QStringLiteral("流动资产"), QStringLiteral("长期资产"), QStringLiteral("流动负债"), QStringLiteral("长期负债"),
            QStringLiteral("所有者权益"), QStringLiteral("成本"), QStringLiteral("营业收入"), QStringLiteral("营业成本及税金"),
            QStringLiteral("期间费用"), QStringLiteral("其它收益"), QStringLiteral("其它损失"), QStringLiteral("所得税"),
            QStringLiteral("其它类型")};
}

// Adds only the class rows that are absent, so it can be run repeatedly; the result is the number
// added. It stops at the first database error, and rows inserted before that are not taken back
// here.
Result<int> EnsureAccountClasses(db::Connection &connection)
{
    int added = 0;
    for (const AccountClass &accountClass : AccountClasses()) {
        const QVariant present = connection.scalar(QStringLiteral("select count(*) from BM_KM where ID=:id"), {{"id", accountClass.digit}});
        // A count query always yields a row, so an invalid value means that the query itself
        // failed.
        if (!present.isValid())
            return Outcome::failure(connection.lastError());
        if (present.toInt() > 0)
            continue;
        if (!connection.exec(QStringLiteral("insert into BM_KM (ID,BM,MC,FL,FX,QY_FLAG) values (:id,:id,:mc,'*',:fx,'T')"),
                             {{"id", QVariant(accountClass.digit)},
                              {"mc", QVariant(QStringLiteral("<<") + accountClass.word + QStringLiteral(">>"))},
                              {"fx", QVariant(accountClass.side)}}))
            return Outcome::failure(connection.lastError());
        ++added;
    }
    return added;
}

AccountNode AccountNodeOf(db::Connection &connection, const QString &id)
{
    AccountNode node;
    node.id = id;
    connection.forEachRow(QStringLiteral("select BM,QC,FX,FL,CC from BM_KM where ID=:id"), {{"id", id}}, [&](const db::Row &row) {
        node.code = row.value(0).toString();
        node.fullName = row.value(1).toString();
        node.side = row.value(2).toString();
        // The level is the one that children of this node will store in CC: 0 under a class, and
        // one more than the node's own CC otherwise. When no row has this ID, the node keeps just
        // the ID and its default values.
        node.level = row.value(3).toString() == QLatin1String("*") ? 0 : row.value(4).toInt() + 1;
    });
    return node;
}

bool OpenSubAccounts(db::Dataset &list, const AccountNode &node)
{
    list.setUpdateTable(AccountTable, {IdField});
    if (!list.open(QStringLiteral("select * from BM_KM where FL=:fl order by BM"), {{"fl", node.id}}))
        return false;
    for (const auto &[field, label] : {std::pair{"ID", "科目路径"}, {"BM", "编码"}, {"MC", "名称"}, {"QC", "科目全称"}})
        list.field(QLatin1String(field)).info().displayLabel = QString::fromUtf8(label);
    return true;
}

bool SubAccountRefused(QWidget *window, const AccountNode &node)
{
    // Accounts below a class store levels 0, 1 and 2. A node with CC = 2 has level 3 here, so a
    // child of it would be a fourth tier.
    if (node.level < 3)
        return false;
    ui::ShowMsg(window, QStringLiteral("科目编码不能超过三级！"), ui::DefaultCaption, ui::IconWarning);
    return true;
}

void SetNewAccountDefaults(db::Dataset &list, const QString &proposal, const AccountNode &node)
{
    setNewRowValues(list, NextCode(proposal, node.code, QStringLiteral("001"), QStringLiteral("fl"), AccountTable), node);
}

// Keeps at most one auxiliary flag set on a row: switching one to T resets the others to F. A null
// window leaves out the code rule but not the flag rule.
void HookAccountFieldRules(db::Dataset &list, QWidget *codeCheckWindow)
{
    if (codeCheckWindow)
        HookCodeRule(list, AccountTable, codeCheckWindow);
    for (const QString &flag : AuxFlags)
        list.field(flag).info().onChange = [flag](db::Field &field) {
            // Resetting the other flags gives them a value other than T, so a handler run for such
            // a change ends here and cannot bounce back.
            if (field.asString() != Yes)
                return;
            for (const QString &other : AuxFlags)
                if (other != flag)
                    field.dataset()->field(other).setValue(No);
        };
}

QString AccountRowProblem(const AccountNode &node, const QString &code, const QString &side)
{
    static const QString classRuns = QStringLiteral("12345");
    // Later checks overwrite earlier ones, so the last failing test decides the message; a missing
    // code therefore outranks a wrong prefix, and both outrank a missing side.
    QString problem;
    if (side.trimmed().isEmpty())
        problem = QStringLiteral("当前行[余额方向]还没有填呢！");
    // Refuses any unbroken piece of "12345", such as 1 or 23, which covers the codes of the
    // classes themselves. The empty test is needed because every string contains the empty one.
    if (!code.isEmpty() && classRuns.contains(code))
        problem = QStringLiteral("当前行[编码]不能为[") + code + QStringLiteral("]！");
    if (!code.startsWith(node.code))
        problem = QStringLiteral("当前行[编码]的前%1位必须是[%2]！").arg(node.code.size()).arg(node.code);
    if (code.trimmed().isEmpty())
        problem = QStringLiteral("当前行[编码]还没有填呢！");
    return problem;
}

// Tells the user the reason itself and returns true at the first use found, so callers only have
// to stop. Opening balances and sub-accounts are looked up by ID, the remaining uses by code.
bool AccountInUse(QWidget *window, const QString &id, const QString &code)
{
    db::Connection &connection = FormDM->MainConnection;
    const auto refuse = [window](const QString &message) {
        ui::ShowMsg(window, message, ui::DefaultCaption, ui::IconWarning);
        return true;
    };
    // The balance table may not exist in a database, and querying it then would fail.
    if (connection.tableExists(QStringLiteral("QCKMD_MX")) &&
        !connection.scalar(connection.limitSql(QStringLiteral("select 1 from QCKMD_MX where KMID=:id"), 1), {{"id", id}}).isNull())
        return refuse(QStringLiteral("当前科目在[期初科目余额单]中已使用，不能删除！"));
    if (!connection.scalar(connection.limitSql(QStringLiteral("select 1 from BM_KM where FL=:id"), 1), {{"id", id}}).isNull())
        return refuse(QStringLiteral("请先删除当前科目所属的子科目(明细科目)！"));
    return CodeInUse(QStringLiteral("KMBM"), code, QStringLiteral("科目"), window);
}

bool SaveAccounts(QWidget *window, db::Dataset &list, const AccountNode &node)
{
    SaveChecks checks;
    checks.rowCheck = [&node](db::Dataset &rows, int row) {
        const QString code = textAt(rows, row, CodeField);
        const QString problem = AccountRowProblem(node, code, textAt(rows, row, SideField));
        if (problem.isEmpty()) {
            // The derived columns follow the code and name on every save. Under node "1001" with
            // level 1, code 1001001 gets ID "1001,1001001", the parent's full name in front of its
            // own, and level 1.
            setWhenDifferent(rows, row, IdField, pathOf(node, code));
            setWhenDifferent(rows, row, FullNameField, fullNameOf(node, textAt(rows, row, NameField)));
            setWhenDifferent(rows, row, LevelField, node.level);
        }
        return problem;
    };
    checks.beforeWrite = [window](db::Dataset &rows) {
        // A changed code also changes the ID, which sub-accounts carry in their own ID and FL.
        // Recoding is therefore refused under the same conditions as deleting, tested with the
        // saved values.
        for (int row = 0; row < rows.recordCount(); ++row)
            if (const auto recoding = recodingOf(rows, row); recoding && AccountInUse(window, recoding->id, recoding->code))
                return false;
        return true;
    };
    checks.companionWrite = [&list](db::Connection &connection) { return renameSubAccounts(connection, list); };
    return SaveMasterRows(window, list, AccountTable, {}, false, checks);
}

void ClearListedAccounts(QWidget *window, db::Dataset &list)
{
    if (!list.isActive() || !ui::AskYesNo(window, QStringLiteral("您确信要清空科目吗?")))
        return;
    list.post();
    // All rows are checked before any is removed, so one account in use leaves the whole list
    // untouched, with the cursor on that account. Rows not yet saved cannot be in use and are
    // passed over.
    for (int row = 0; row < list.recordCount(); ++row)
        if (list.rowStateAt(row) != db::RowState::Inserted &&
            AccountInUse(window, textAt(list, row, IdField), textAt(list, row, CodeField))) {
            list.setRecNo(row + 1);
            return;
        }
    while (!list.isEmpty() && list.first())
        list.remove();
}

QString AccountSourceWord(AccountSource source)
{
    return QString::fromUtf8(sourceQuery(source).word);
}

Extraction ExtractSubAccounts(QWidget *window, db::Dataset &list, const AccountNode &node, AccountSource source)
{
    Extraction extraction;
    const SourceQuery query = sourceQuery(source);
    if (!list.isActive() ||
        !ui::AskYesNo(window, QStringLiteral("您确信要提取") + QString::fromUtf8(query.word) + QStringLiteral("吗?")))
        return extraction;
    // Ends a pending edit first, so that its code is among those collected below.
    list.post();
    QSet<QString> listed;
    for (int row = 0; row < list.recordCount(); ++row)
        listed.insert(textAt(list, row, CodeField));
    const int codeWidth = columnWidth(CodeField, 20);
    const int pathWidth = columnWidth(IdField, 30);
    // The source rows are read completely before the list is changed.
    QList<std::pair<QString, QString>> rows;
    FormDM->MainConnection.forEachRow(QString::fromUtf8(query.sql) + QStringLiteral(" and QY_FLAG='T' order by BM"), {},
                                      [&rows](const db::Row &row) { rows.append({row.value(0).toString(), row.value(1).toString()}); });
    for (const auto &[sourceCode, name] : rows) {
        const QString code = node.code + sourceCode;
        // Codes already listed are passed over silently and do not count as skipped, so extracting
        // twice adds nothing new.
        if (listed.contains(code))
            continue;
        // The path can overflow while the code still fits. With the fallback widths 20 and 30, an
        // 18-character code under "1001,1001001" needs 12 + 1 + 18 = 31 characters of path.
        if (code.size() > codeWidth || pathOf(node, code).size() > pathWidth) {
            ++extraction.skipped;
            continue;
        }
        if (!list.append())
            break;
        setNewRowValues(list, code, node);
        list.field(NameField).setValue(name);
        list.post();
        listed.insert(code);
        ++extraction.appended;
    }
    list.first();
    if (extraction.skipped > 0)
        ui::ShowMsg(window,
                    QStringLiteral("有%1个编码未提取：科目编码不能超过%2位，科目路径不能超过%3位。").arg(extraction.skipped).arg(codeWidth).arg(pathWidth),
                    ui::DefaultCaption, ui::IconWarning);
    return extraction;
}

SubjectChoice AccountChoiceOf(db::Dataset &row)
{
    SubjectChoice choice{row.field(IdField).asString(), row.field(FullNameField).asString(), {}};
    // If several flags are set the last one wins; with none set the kind stays empty.
    for (int i = 0; i < AuxFlags.size(); ++i)
        if (row.field(AuxFlags[i]).asString() == Yes)
            choice.auxKind = AuxKinds[i];
    return choice;
}

std::optional<SubjectChoice> AccountChoiceById(db::Connection &connection, const QString &id)
{
    db::Dataset row(&connection);
    // Class rows are headings and cannot be chosen, hence the test on FL. A failed query and an
    // unknown ID both give no choice.
    if (!row.open(QStringLiteral("select * from BM_KM where ID=:id and FL<>'*'"), {{"id", id}}) || row.isEmpty())
        return std::nullopt;
    return AccountChoiceOf(row);
}

// Loads the enabled accounts whose ID starts with a root code, which suits first-level accounts
// because their ID is the code alone. Ordering by ID puts a parent ahead of its sub-accounts, and
// a failed query discards what was gathered.
Result<QList<ListedAccount>> LoadAccountSubtrees(db::Connection &connection, const QStringList &rootCodes)
{
    QList<ListedAccount> accounts;
    QSet<QString> listed;
    for (const QString &root : rootCodes) {
        // A root that came in with an earlier one is not queried again; the test inside the row
        // callback catches single accounts reached twice.
        if (listed.contains(root))
            continue;
        if (!connection.forEachRow(QStringLiteral("select ID,BM,MC,QC,CC from BM_KM where ID like :prefix") + db::likeEscapeSql()
                                       + QStringLiteral(" and QY_FLAG='T' order by ID"),
                                   {{QStringLiteral("prefix"), QString(db::likeText(root, false) + u'%')}}, [&](const db::Row &row) {
                                       const QString code = row.value(1).toString();
                                       if (listed.contains(code))
                                           return;
                                       listed.insert(code);
                                       accounts.append({row.value(0).toString(), code,
                                                        QString(2 * row.value(4).toInt(), u' ') + row.value(2).toString(),
                                                        row.value(3).toString()});
                                   }))
            return Outcome::failure(connection.lastError());
    }
    return accounts;
}

Result<QList<ListedAccount>> LoadAccountsNamed(db::Connection &connection, const QStringList &accountNames)
{
    QStringList roots;
    // Names for which no code is found are left out, so a list of unknown names yields an empty
    // result and not a failure.
    for (const QString &name : accountNames)
        if (const QString code = SubjectCodeByName(name); !code.isEmpty())
            roots << code;
    return LoadAccountSubtrees(connection, roots);
}

Result<QList<ListedAccount>> LoadMoneyAccounts(db::Connection &connection)
{
    return LoadAccountsNamed(connection, {QStringLiteral("现金"), QStringLiteral("银行存款")});
}

// Writes the account into columns that share the prefix and leaves the dataset in edit mode, so
// posting is up to the caller. An empty account sets all these columns to null.
void PutAccount(db::Dataset &dataset, const QString &prefix, const ListedAccount &account)
{
    const auto orNull = [](const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    const QStringList path = account.id.split(u',');
    dataset.edit();
    dataset[prefix + QStringLiteral("KMBM")].setValue(orNull(account.code));
    // Spreads the ID path over the three level columns: "1001,1001001" fills KM1BM and KM2BM.
    // Positions past the end of the path read as empty, so KM3BM becomes null and no code from an
    // earlier account remains.
    for (int level = 0; level < 3; ++level)
        dataset[prefix + QStringLiteral("KM%1BM").arg(level + 1)].setValue(orNull(path.value(level)));
    dataset[prefix + QStringLiteral("KMQC")].setValue(orNull(account.fullName.trimmed()));
}
