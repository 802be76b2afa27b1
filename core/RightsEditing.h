#pragma once
// Granting rights: the four rights strings of an employee (BM_YG) or a rights group (BM_QXZ) as
// the rights editor shows and writes them, and pushing a group's strings into its employees.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

struct RightsStrings {
    QString menu;  // QX_CD: menu items, "POS" and the front-desk codes
    QString doc;   // QX_DJ: document kind + action digit
    QString dept;  // QX_BM: department codes
    QString other; // QX_QT: codes ZJF of GG_QX
    bool operator==(const RightsStrings &) const = default;
};

enum class RightsSubject { Employee, Group };

// "'a','b'" from the items; the items of such a string.
QString QuotedItems(const QStringList &items);
QStringList RightItems(const QString &rights);

// The front-desk rights, shown under the node "前台" (item "POS"): code and node text.
struct FrontDeskRight {
    QString code;
    QString text;
};
const QList<FrontDeskRight> &FrontDeskRights();

// A menu caption as a node text: the part before "(&" when there is one.
QString MenuCaptionText(const QString &caption);

// One row of the document-rights page: the kind (first three characters of the header table) and
// its seven actions 查看 新增 删除 导出 打印 审核 反审, in the order of their digits 1 .. 7.
struct DocumentRightRow {
    QString kind;
    QString name;
    std::array<bool, 7> actions{};
};
inline const QStringList DocumentActionCaptions{QStringLiteral("查看权"), QStringLiteral("新增权"), QStringLiteral("删除权"),
                                                 QStringLiteral("导出权"), QStringLiteral("打印权"), QStringLiteral("审核权"),
                                                 QStringLiteral("反审权")};
// Every document kind of the table dictionary in its order, then the four opening and voucher kinds.
Result<QList<DocumentRightRow>> DocumentRightRows(db::Connection &connection);
void ShowDocumentRights(QList<DocumentRightRow> &rows, const QString &docRights);
QString DocumentRightsText(const QList<DocumentRightRow> &rows);

// The subject's stored strings (and its group for an employee); an unknown code gives none.
struct SubjectRights {
    RightsStrings rights;
    QString group; // BM_YG.QXZ
};
Result<SubjectRights> ReadSubjectRights(db::Connection &connection, RightsSubject subject, const QString &code);

// What the logged-in operator may write: the administrator anything; anyone else changes only the
// items he holds himself (menus, document actions and other rights of his own strings, departments
// of his scope), every other item keeping its stored state.
RightsStrings GrantableRights(const RightsStrings &wanted, const RightsStrings &stored);

// Writes the subject's strings (limited by GrantableRights), for an employee also his group, in
// one transaction. Refused for the operator's own row unless he is the administrator. The
// failure text is the box text.
Outcome SaveSubjectRights(db::Connection &connection, RightsSubject subject, const QString &code,
                          const RightsStrings &rights, const QString &group = {});
// Gives every employee of the group (but the operator himself) the group's saved strings,
// limited as above; one transaction.
Outcome PushGroupRights(db::Connection &connection, const QString &group);
