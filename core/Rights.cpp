/*
 * Decides whether the logged-in operator may do something by looking for a quoted item in the
 * rights strings of the login state, and shows a box when he may not. A rights check lets the
 * administrator through, searches with RightHeld, and ends in refuse, whose constant true becomes
 * the check's own result. MenuRightDenied differs in reading its string from the database at the
 * call. Department rights become an SQL condition instead of a yes or no, and rightItems takes
 * their string apart for it. Whatever queries through FormDM needs the data module to exist first.
 */
#include "core/Rights.h"
#include "core/DataModule.h"
#include "platform/ui/Messages.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

const QString TwoLines = QStringLiteral("\n\n");

struct DocAction {
    const char *word;
    char digit;
    const char *rightName;
};

// The digit is what the rights strings store after the document kind, so changing one here would
// give stored rights another meaning. The words are matched whole and in exact case.
const DocAction DocActions[] = {
    {"See", '1', "查看权"},  {"Add", '2', "新增权"},  {"Delete", '3', "删除权"}, {"Export", '4', "导出权"},
    {"Print", '5', "打印权"}, {"OK", '6', "审核权"}, {"Not OK", '7', "反审权(取消审核权)"},
};

const DocAction *docAction(const QString &word)
{
    for (const DocAction &action : DocActions)
        if (word == QLatin1String(action.word))
            return &action;
    return nullptr;
}

// Returns true whatever happens, so that a check can show the box and report "denied" in one
// return statement.
bool refuse(QWidget *window, const QString &text)
{
    ui::ShowMsg(window, text, ui::DefaultCaption, ui::IconWarning);
    return true;
}

// The items of a rights string: quoted items with doubled quotes inside, separated by commas;
// an unquoted item is taken up to the next comma.
QStringList rightItems(const QString &rights)
{
    // Example: 'a,b','it''s', 03 gives the three items a,b and it's and 03. A comma inside quotes
    // belongs to the item, and an empty quoted item is kept.
    QStringList items;
    int i = 0;
    const int n = int(rights.size());
    while (i < n) {
        while (i < n && (rights[i].isSpace() || rights[i] == QLatin1Char(',')))
            ++i;
        if (i >= n)
            break;
        QString item;
        if (rights[i] == QLatin1Char('\'')) {
            for (++i; i < n; ++i) {
                // A quote ends the item unless a second one follows it, in which case the pair
                // adds one quote. Without a closing quote the item runs to the end of the text.
                if (rights[i] != QLatin1Char('\''))
                    item += rights[i];
                else if (i + 1 < n && rights[i + 1] == QLatin1Char('\''))
                    item += rights[++i];
                else
                    break;
            }
            ++i; // the closing quote
            // Text between the closing quote and the next comma is dropped.
            while (i < n && rights[i] != QLatin1Char(','))
                ++i;
        } else {
            const int comma = rights.indexOf(QLatin1Char(','), i);
            const int end = comma < 0 ? n : comma;
            item = rights.mid(i, end - i).trimmed();
            i = end;
        }
        items << item;
    }
    return items;
}

} // namespace

bool RightHeld(const QString &rights, const QString &item)
{
    // The quotes in the search text mark both ends of the item, which makes a plain substring
    // search enough. Stored strings must therefore keep their items quoted.
    return rights.contains(db::Connection::quoted(item));
}

bool OtherRightDenied(QWidget *window, const QString &right)
{
    if (IsAdministrator() || RightHeld(OtherRights, right))
        return false;
    // The name is looked up only when there is a box to show, so a silent check costs no query.
    if (window)
        refuse(window, MissingOtherRightText(FormDM->MainConnection, right));
    return true;
}

QString MissingOtherRightText(db::Connection &connection, const QString &right)
{
    QString name = connection.scalar(QStringLiteral("select MC from GG_QX where ZJF=:zjf"), {{"zjf", right}}).toString();
    if (name.isEmpty())
        name = right;
    return QStringLiteral("对不起，您没有[") + name + QStringLiteral("]！") + TwoLines
           + QStringLiteral("请在[系统维护->权限设置->其它]中设置！");
}

QString FrontRightRefusal(const QString &loginName, const QString &menuRights, const QString &rightKey,
                          const QString &caption)
{
    // Uses only its arguments, no login state and no window, so the rule can be asked for any
    // operator. FrontRightDenied supplies the current one.
    if (rightKey.isEmpty() || loginName.toLower() == QLatin1String("admin") || RightHeld(menuRights, rightKey))
        return {};
    return QStringLiteral("对不起，您没有[") + caption + QStringLiteral("]权！") + TwoLines
           + QStringLiteral("请在[系统维护->权限设置->菜单->前台]中设置！");
}

bool FrontRightDenied(QWidget *window, const QString &rightKey, const QString &caption)
{
    const QString refusal = FrontRightRefusal(CurrentLoginName, MenuRights, rightKey, caption);
    // The box comes up only for a non-empty refusal, because && stops before refuse otherwise.
    return !refusal.isEmpty() && refuse(window, refusal);
}

bool DocRightDenied(const QString &kindOrTable, const QString &action)
{
    // Tested before the action word, so the administrator passes even with a word the table does
    // not know.
    if (IsAdministrator())
        return false;
    const DocAction *known = docAction(action);
    if (!known)
        return refuse(nullptr, QStringLiteral("权限错误！"));
    // "XSD_ZB" with "Add" becomes XSD2, looked up as 'XSD2'. A text without "_" is taken whole as
    // the kind.
    const QString kind = kindOrTable.section(QLatin1Char('_'), 0, 0);
    if (RightHeld(DocRights, kind + QLatin1Char(known->digit)))
        return false;
    return refuse(nullptr, QStringLiteral("对不起，您没有该单据的[") + QString::fromUtf8(known->rightName) + QStringLiteral("]！")
                               + TwoLines + QStringLiteral("请在[系统维护->权限设置->单据]中设置！"));
}

bool MenuRightDenied(const QString &menuItem, const QString &documentName)
{
    if (IsAdministrator())
        return false;
    db::Connection &connection = FormDM->MainConnection;
    QSqlQuery query;
    // The login state's MenuRights is left aside here, so a change saved to the operator's row
    // counts at his next menu click without a new login.
    if (!connection.run(query, QStringLiteral("select QX_CD from BM_YG where BM=:bm"), {{"bm", CurrentOperatorCode}})) {
        // A right that cannot be read is not granted.
        ui::ShowError(nullptr, QStringLiteral("读取操作权限失败！"), connection.lastError());
        return true;
    }
    const QString menuRights = query.next() ? query.value(0).toString() : QString();
    if (RightHeld(menuRights, menuItem)) // no menu rights at all grants nothing
        return false;
    return refuse(nullptr, QStringLiteral("对不起，您没有[") + documentName + QStringLiteral("]操作权限！") + TwoLines
                               + QStringLiteral("请在[系统维护->权限设置->菜单]中设置！"));
}

QString DeptScopeFilter(const QString &column, const QString &connector)
{
    if (IsAdministrator())
        return {};
    QStringList quotedItems;
    for (const QString &item : rightItems(DeptRights))
        quotedItems << db::Connection::quoted(item);
    // An empty list would leave "in ()", which is not valid SQL, and adding no condition would
    // show every department.
    if (quotedItems.isEmpty())
        return QLatin1Char(' ') + connector + QStringLiteral(" 1=2 ");
    // Only the items are quoted. Column and connector go into the SQL as given and must come from
    // the program, not from input.
    return QLatin1Char(' ') + connector + QLatin1Char(' ') + column + QStringLiteral(" in (") + quotedItems.join(QLatin1Char(','))
        + QLatin1Char(')');
}

bool CodeExists(QWidget *window, const QString &table, const QString &code)
{
    db::Connection &connection = FormDM->MainConnection;
    // One row is enough to prove the code taken, hence the limit. The table name is joined into
    // the text and must be a fixed name; only the code is bound.
    const QString sql = connection.limitSql(QStringLiteral("select 1 from ") + table + QStringLiteral(" where BM=:bm"), 1);
    if (connection.scalar(sql, {{"bm", code}}).isNull())
        return false;
    return refuse(window, QStringLiteral("该编码已存在!"));
}

bool HasUnsavedChanges(db::Dataset &dataset)
{
    if (!dataset.isActive())
        return false;
    // Values typed into a record still being edited count as changes only once posted, so the
    // order of post and question matters. Asking can thus alter the dataset's state.
    if (dataset.state() == db::DatasetState::Edit || dataset.state() == db::DatasetState::Insert)
        dataset.post();
    return dataset.hasUnsavedChanges();
}
