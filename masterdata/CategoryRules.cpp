/*
 * Edits category trees one level at a time: a list is opened on the children of one node, new rows
 * get their defaults from that node, and the save checks and stamps the shown rows against it. The
 * same CategoryLevel must therefore serve opening, defaults and saving. Deletion is refused by
 * querying the database, not the list. Goods defaults travel apart from the save: their statements
 * are first built from the shown rows and then run in a transaction of their own.
 */
#include "masterdata/CategoryRules.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "masterdata/MasterSave.h"
#include "platform/ui/Messages.h"

namespace {

const QString CodeField = QStringLiteral("BM");

// A null cell reads as an empty string, so callers cannot tell the two apart.
QString valueAt(const db::Dataset &rows, int row, const QString &field)
{
    return rows.valueAt(row, rows.fieldIndex(field)).toString();
}

// Reads one value of at most one row. A null result counts as no row, so the statement must select
// something that is never null, such as the constant 1.
bool anyRow(const QString &sql, const db::Params &params)
{
    db::Connection &connection = FormDM->MainConnection;
    return !connection.scalar(connection.limitSql(sql, 1), params).isNull();
}

// Writes the list's current row and does not post it.
void setNewCategoryValues(db::Dataset &list, const QString &code, const CategoryLevel &node)
{
    list.field(CodeField).setValue(code);
    list.field(QStringLiteral("FL")).setValue(node.parent);
    list.field(QStringLiteral("QY_FLAG")).setValue(QStringLiteral("T"));
}

// The goods columns a category passes on, in the order of the update's assignments.
const char *const DefaultNumberFields[] = {"FD_PFJ", "FD_LSJ", "FD_HYJ", "FD1",    "FD2",   "FD3",
                                           "FD4",    "FD5",    "TCL_LR", "TCL_JE", "TCL_SL"};
const QString PointsRuleField = QStringLiteral("JFGZ");

} // namespace

// --- shared by every level-edited tree -----------------------------------------------------------

QString CategoryCodeProblem(const QString &parent, const QString &code)
{
    // Each later check overwrites the message of an earlier one. An empty code under "01" fails
    // the prefix check too, but the user is told that the code is missing.
    QString problem;
    // The root is exempt because its "*" is no code prefix. Under "01" the code "0102" passes,
    // while "0201" is told that its first 2 characters must be 01.
    if (parent != QLatin1String("*") && !code.startsWith(parent))
        problem = QStringLiteral("当前行[编码]的前%1位必须是[%2]！").arg(parent.size()).arg(parent);
    if (code.isEmpty())
        problem = QStringLiteral("当前行[编码]还没有填呢！");
    if (code == QLatin1String("*"))
        problem = QStringLiteral("当前行[编码]不能为[*]！");
    return problem;
}

void SetCategoryLevel(db::Dataset &list, int level)
{
    const int field = list.fieldIndex(QStringLiteral("CC"));
    // Null is tested on its own because toInt() turns it into 0, which would pass for a correct
    // level directly under the root. Rows already at the level are not written again.
    for (int row = 0; row < list.recordCount(); ++row)
        if (list.valueAt(row, field).isNull() || list.valueAt(row, field).toInt() != level)
            list.setValueAt(row, field, level);
}

bool SaveCategoryLevel(QWidget *window, db::Dataset &list, const QString &table, const CategoryLevel &node)
{
    if (!list.isActive())
        return false;
    // A row still being edited must be posted before the loops over all rows; if the post is
    // refused, nothing is saved.
    if (list.state() != db::DatasetState::Browse && !list.post())
        return false;
    // Set before the save so that the corrected levels go out in the same batch.
    SetCategoryLevel(list, node.level);
    const RowCheck check = [parent = node.parent](db::Dataset &rows, int row) {
        return CategoryCodeProblem(parent, valueAt(rows, row, CodeField));
    };
    return SaveMasterRows(window, list, table, {}, false, {check, {}});
}

bool ChildCategoriesRefuse(QWidget *window, const QString &table, const QString &code, const QString &message)
{
    // The table name becomes part of the SQL text and only the code is bound, so callers must pass
    // a known table name.
    if (!anyRow(QStringLiteral("select 1 from ") + table + QStringLiteral(" where FL=:fl"), {{"fl", code}}))
        return false;
    ui::ShowMsg(window, message, ui::DefaultCaption, ui::IconWarning);
    return true;
}

// --- goods categories ----------------------------------------------------------------------------

bool OpenGoodsCategories(db::Dataset &list, const CategoryLevel &node)
{
    return list.open(QStringLiteral("select * from BM_SPLB where FL=:fl order by BM"), {{"fl", node.parent}});
}

void SetNewGoodsCategoryDefaults(db::Dataset &list, const QString &proposal, const CategoryLevel &node)
{
    setNewCategoryValues(list, NextCode(proposal, node.parent, QStringLiteral("01"), QStringLiteral("fl"), GoodsCategoryTable),
                         node);
}

bool GoodsCategoryDeleteRefused(QWidget *window, const QString &code)
{
    if (ChildCategoriesRefuse(window, GoodsCategoryTable, code))
        return true;
    // Sub-category codes begin with their parent's code, so "01%" finds goods filed under 01 as
    // well as under 0102.
    if (!anyRow(QStringLiteral("select 1 from BM_SP where LB like :lb"), {{"lb", QString(code + QLatin1Char('%'))}}))
        return false;
    ui::ShowMsg(window, QStringLiteral("请先删除该商品类别所属的商品资料！"), ui::DefaultCaption, ui::IconWarning);
    return true;
}

QList<CategoryDefaultsUpdate> CategoryDefaultsUpdates(db::Dataset &list)
{
    QList<CategoryDefaultsUpdate> updates;
    for (int row = list.recordCount() - 1; row >= 0; --row) {
        QStringList assignments;
        db::Params params;
        for (const char *name : DefaultNumberFields) {
            const QString field = QLatin1String(name);
            const QVariant value = list.valueAt(row, list.fieldIndex(field));
            // An empty cell leaves the goods' own value alone, whereas an entered 0 is a value and
            // is passed on.
            if (value.isNull() || value.toString().trimmed().isEmpty())
                continue;
            assignments << field + QStringLiteral("=:") + field;
            params.insert(field, value.toDouble());
        }
        const QString rule = valueAt(list, row, PointsRuleField);
        if (!rule.isEmpty()) {
            assignments << PointsRuleField + QStringLiteral("=:") + PointsRuleField;
            params.insert(PointsRuleField, rule);
        }
        // Without assignments the statement would have an empty set clause, which is invalid SQL.
        if (assignments.isEmpty())
            continue;
        // A row with code 01 and only FD1 filled gives "update BM_SP set FD1=:FD1 where LB like
        // :lb" with lb = "01%".
        params.insert(QStringLiteral("lb"), QString(valueAt(list, row, CodeField) + QLatin1Char('%')));
        updates.append({QStringLiteral("update BM_SP set ") + assignments.join(QLatin1Char(',')) +
                            QStringLiteral(" where LB like :lb"),
                        params});
    }
    return updates;
}

Outcome PushCategoryDefaults(db::Connection &connection, const QList<CategoryDefaultsUpdate> &updates)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    // The first failure returns before the commit, so the updates already run do not stay. The
    // error text is fetched before the transaction object is destroyed.
    for (const CategoryDefaultsUpdate &update : updates)
        if (!connection.exec(update.sql, update.params))
            return Outcome::failure(connection.lastError());
    return transaction.commit() ? Outcome() : Outcome::failure(connection.lastError());
}

// --- partner categories --------------------------------------------------------------------------

bool OpenPartnerCategories(db::Dataset &list, int partnerType, const CategoryLevel &node)
{
    return list.open(QStringLiteral("select * from BM_DWLB where LX=:lx and FL=:fl order by BM"),
                     {{"lx", partnerType}, {"fl", node.parent}});
}

namespace {

// The type followed by the serial after the larger of the proposal and the type's highest
// top-level code (01 for the first); empty when that code is taken or its serial is no number. The type's
// sub-categories do not count: 10101 sorts after 101, and a code after it would be a child's.
QString nextTopLevelPartnerCategory(const QString &proposal, int partnerType)
{
    const QString prefix = QString::number(partnerType);
    const QString largest = FormDM->MainConnection
                                .scalar(QStringLiteral("select max(BM) from BM_DWLB where LX=:lx and FL='*'"), {{"lx", partnerType}})
                                .toString();
    // Codes are compared as text, not as numbers. Without any top-level row the maximum is null
    // and reads as empty, so a given proposal wins; if both are empty, type 1 starts at 101.
    const QString base = proposal.compare(largest) > 0 ? proposal : largest;
    QString next = prefix + QStringLiteral("01");
    if (!base.isEmpty()) {
        // Only the part after the type is counted up: for type 1, 112 splits into 1 and 12 and
        // becomes 113. A base that does not begin with the type is incremented whole and gets no
        // prefix.
        const bool prefixed = base.startsWith(prefix);
        const QString serial = IncrementDecimalText(prefixed ? base.mid(prefix.size()) : base);
        next = serial.isEmpty() ? QString() : prefixed ? prefix + serial : serial;
    }
    // The lookup filters by neither type nor level, so a code used anywhere in the table counts as
    // taken.
    if (next.isEmpty() || anyRow(QStringLiteral("select 1 from BM_DWLB where BM=:bm"), {{"bm", next}}))
        return {};
    return next;
}

} // namespace

void SetNewPartnerCategoryDefaults(db::Dataset &list, const QString &proposal, int partnerType, const CategoryLevel &node)
{
    // The root needs its own numbering because top-level codes begin with the partner type, not
    // with the parent "*". It may yield an empty code, which the save refuses until one is typed.
    const QString code = node.isRoot()
                             ? nextTopLevelPartnerCategory(proposal, partnerType)
                             : NextCode(proposal, node.parent, QStringLiteral("01"), QStringLiteral("fl"), PartnerCategoryTable);
    setNewCategoryValues(list, code, node);
    // OpenPartnerCategories filters by LX, so a row without it would be missing when the level is
    // opened again.
    list.field(QStringLiteral("LX")).setValue(partnerType);
}
