/*
 * Turns rights strings into rows and items for editing and back, and writes them to employees or
 * groups. A save goes from ReadSubjectRights, which fetches the stored strings, through
 * GrantableRights, which merges them with the wanted ones, to writeRights. Pushing a group takes
 * the same path once for each member, with the group's strings as the wanted ones. The limits come
 * from the rights strings in the login state, so these must be loaded before anything is saved.
 * Both writers read and write inside one transaction, so the merge rests on the strings being
 * replaced.
 */
#include "core/RightsEditing.h"
#include "core/DataModule.h"
#include "core/Rights.h"

#include <QSqlQuery>

namespace {

const QString SaveFailed = QStringLiteral("保存失败！原因：");

const char *tableOf(RightsSubject subject)
{
    return subject == RightsSubject::Employee ? "BM_YG" : "BM_QXZ";
}

// The wanted items the operator holds, then the stored items he does not hold.
QString limitedTo(const QString &held, const QString &wanted, const QString &stored)
{
    // Example: held A,B, wanted A,C and stored B,C,D give A,C,D. A is held and wanted; B is held
    // but no longer wanted, so it goes; C and D are not held and stay because they were stored.
    // Had C not been stored, wanting it would not add it.
    QStringList items;
    for (const QString &item : RightItems(wanted))
        if (RightHeld(held, item))
            items << item;
    for (const QString &item : RightItems(stored))
        if (!RightHeld(held, item) && !items.contains(item))
            items << item;
    return QuotedItems(items);
}

bool writeRights(db::Connection &connection, const QString &table, const QString &code, const RightsStrings &rights,
                 const QString *group)
{
    db::Params params{{"cd", rights.menu}, {"dj", rights.doc}, {"bm", rights.dept}, {"qt", rights.other}, {"code", code}};
    QString sql = QStringLiteral("update ") + table + QStringLiteral(" set QX_CD=:cd, QX_DJ=:dj, QX_BM=:bm, QX_QT=:qt");
    // Without a group pointer QXZ is left out of the statement and keeps its value. A pointer to
    // an empty text overwrites it.
    if (group) {
        sql += QStringLiteral(", QXZ=:qxz");
        params.insert(QStringLiteral("qxz"), *group);
    }
    return connection.exec(sql + QStringLiteral(" where BM=:code"), params);
}

} // namespace

QString QuotedItems(const QStringList &items)
{
    // An empty list gives an empty string, in which RightHeld finds nothing.
    QStringList quoted;
    for (const QString &item : items)
        quoted << db::Connection::quoted(item);
    return quoted.join(QLatin1Char(','));
}

QStringList RightItems(const QString &rights)
{
    QStringList items;
    // The split comes before the quotes are looked at, so items must not contain a comma. Quotes
    // are then removed and doubled ones halved; empty items are skipped.
    for (const QString &part : rights.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString item = part.trimmed();
        if (item.size() >= 2 && item.startsWith(QLatin1Char('\'')) && item.endsWith(QLatin1Char('\'')))
            item = item.mid(1, item.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

const QList<FrontDeskRight> &FrontDeskRights()
{
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference. The codes are what gets stored in QX_CD; changing one cuts it off from rights
    // already granted.
    static const QList<FrontDeskRight> rights = {
        {QStringLiteral("QT_XS"), QStringLiteral("前台销售")},   {QStringLiteral("QT_TH"), QStringLiteral("前台退货")},
        {QStringLiteral("QT_JB"), QStringLiteral("前台交班")},   {QStringLiteral("QT_XSMX"), QStringLiteral("销售明细")},
        {QStringLiteral("QT_HYGL"), QStringLiteral("会员管理")}, {QStringLiteral("QT_XGMM"), QStringLiteral("修改密码")},
        {QStringLiteral("QT_SCXZ"), QStringLiteral("上传下载")}, {QStringLiteral("QT_CSPZ"), QStringLiteral("参数配置")},
    };
    return rights;
}

QString MenuCaptionText(const QString &caption)
{
    // "销售(&S)" becomes "销售"; a caption without "(&" comes back unchanged.
    const int cut = caption.indexOf(QLatin1String("(&"));
    return cut < 0 ? caption : caption.left(cut);
}

Result<QList<DocumentRightRow>> DocumentRightRows(db::Connection &connection)
{
    QList<DocumentRightRow> rows;
    // XSD_ZB gives the kind XSD. DocRightDenied cuts at the first "_" instead, so the two agree
    // only for tables with three characters before it.
    const bool ok = connection.forEachRow(QStringLiteral("select TableName,BillName from GG_TB_ZB where BillName<>'' order by ID"), {},
                                          [&](const db::Row &q) { rows.append({q.value(0).toString().left(3), q.value(1).toString(), {}}); });
    if (!ok)
        return Outcome::failure(connection.lastError());
    // These kinds are written out in full because they are longer than three characters: cut like
    // the others, QCKCD and QCKMD would both become QCK.
    for (const auto &[kind, name] : {std::pair{"QCKCD", "期初库存单"}, {"QCWLD", "期初往来单"}, {"QCKMD", "期初科目单"}, {"JZPZ", "记帐凭证(单)"}})
        rows.append({QLatin1String(kind), QString::fromUtf8(name), {}});
    return rows;
}

void ShowDocumentRights(QList<DocumentRightRow> &rows, const QString &docRights)
{
    for (DocumentRightRow &row : rows)
        for (int n = 0; n < 7; ++n)
            row.actions[size_t(n)] = RightHeld(docRights, row.kind + QString::number(n + 1));
}

QString DocumentRightsText(const QList<DocumentRightRow> &rows)
{
    // The reverse of ShowDocumentRights, built from the rows alone: a stored item whose kind has
    // no row does not appear in the text.
    QStringList items;
    for (const DocumentRightRow &row : rows)
        for (int n = 0; n < 7; ++n)
            if (row.actions[size_t(n)])
                items << row.kind + QString::number(n + 1);
    return QuotedItems(items);
}

Result<SubjectRights> ReadSubjectRights(db::Connection &connection, RightsSubject subject, const QString &code)
{
    QSqlQuery q;
    // Selecting all columns lets one statement serve both tables, since QXZ is read only for an
    // employee.
    if (!connection.run(q, QStringLiteral("select * from ") + QLatin1String(tableOf(subject)) + QStringLiteral(" where BM=:bm"), {{"bm", code}}))
        return Outcome::failure(connection.lastError());
    SubjectRights read;
    // A missing row counts as a successful read with empty strings; only a failed query is a
    // failure.
    if (!q.next())
        return read;
    auto text = [&](const char *column) { return q.value(QLatin1String(column)).toString(); };
    read.rights = {text("QX_CD"), text("QX_DJ"), text("QX_BM"), text("QX_QT")};
    if (subject == RightsSubject::Employee)
        read.group = text("QXZ");
    return read;
}

RightsStrings GrantableRights(const RightsStrings &wanted, const RightsStrings &stored)
{
    if (IsAdministrator())
        return wanted;
    // Each string is limited by the operator's own string of the same sort. The stored argument
    // has to be what the database holds now, or items he may not touch would be lost or brought
    // back.
    return {limitedTo(MenuRights, wanted.menu, stored.menu), limitedTo(DocRights, wanted.doc, stored.doc),
            limitedTo(DeptRights, wanted.dept, stored.dept), limitedTo(OtherRights, wanted.other, stored.other)};
}

Outcome SaveSubjectRights(db::Connection &connection, RightsSubject subject, const QString &code,
                          const RightsStrings &rights, const QString &group)
{
    // Checked before the transaction begins, so a refusal touches no data.
    if (subject == RightsSubject::Employee && code == CurrentOperatorCode && !IsAdministrator())
        return Outcome::failure(SaveFailed + QStringLiteral("不能修改自己的权限"));
    db::Transaction transaction(connection);
    const Result<SubjectRights> stored = ReadSubjectRights(connection, subject, code);
    // The chain stops at the first step that fails, so commit is reached only after a successful
    // write. An employee's group is written each time, so a caller who leaves it at its default
    // empties QXZ.
    const bool written = stored && transaction.active()
        && writeRights(connection, QLatin1String(tableOf(subject)), code, GrantableRights(rights, stored->rights),
                       subject == RightsSubject::Employee ? &group : nullptr)
        && transaction.commit();
    if (!written)
        return Outcome::failure(SaveFailed + (stored ? connection.lastError() : stored.message()));
    return {};
}

Outcome PushGroupRights(db::Connection &connection, const QString &group)
{
    db::Transaction transaction(connection);
    const Result<SubjectRights> saved = ReadSubjectRights(connection, RightsSubject::Group, group);
    if (!saved)
        return Outcome::failure(SaveFailed + saved.message());
    QList<std::pair<QString, RightsStrings>> members;
    // The members are collected before the first update, so no row is changed while the query over
    // the same table is still being read.
    if (!connection.forEachRow(QStringLiteral("select BM,QX_CD,QX_DJ,QX_BM,QX_QT from BM_YG where QXZ=:g"), {{"g", group}},
                               [&](const db::Row &q) {
                                   members.append({q.value(0).toString(), {q.value(1).toString(), q.value(2).toString(),
                                                                           q.value(3).toString(), q.value(4).toString()}});
                               }))
        return Outcome::failure(SaveFailed + connection.lastError());
    for (const auto &[code, stored] : members) {
        // The operator is skipped, not refused, so the rest of his group still gets the rights.
        if (code == CurrentOperatorCode && !IsAdministrator())
            continue;
        // Limited member by member, since each has other stored items. An operator holding only
        // QT_XS who pushes QT_XS,QT_TH to a member with QT_JB leaves him QT_XS,QT_JB. The null
        // pointer keeps the membership as it is.
        if (!writeRights(connection, QStringLiteral("BM_YG"), code, GrantableRights(saved->rights, stored), nullptr))
            return Outcome::failure(SaveFailed + connection.lastError());
    }
    if (!transaction.commit())
        return Outcome::failure(SaveFailed + connection.lastError());
    return {};
}
