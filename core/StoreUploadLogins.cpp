#include "core/StoreUploadLogins.h"
#include "core/ServerLogins.h"

#include <QSqlQuery>

namespace {

// The partner columns the upload moves (the member level included).
const QStringList PartnerColumns{QStringLiteral("YINSYE"), QStringLiteral("YUSYE"), QStringLiteral("YINFYE"),
                                 QStringLiteral("YUFYE"), QStringLiteral("WLYE"), QStringLiteral("LJXF"),
                                 QStringLiteral("LJJF"), QStringLiteral("DXJF"), QStringLiteral("SYJF"),
                                 QStringLiteral("CARD_CZ"), QStringLiteral("CARD_XF"), QStringLiteral("CARD_YE"),
                                 QStringLiteral("ZJXFRQ"), QStringLiteral("HYJB"), QStringLiteral("SYJG"),
                                 QStringLiteral("SYZK")};

// Privileges by table: what is read, copied in, and which columns change ("*" the whole row).
struct TableRights {
    QString table;
    bool insert = false;
    QStringList updated;
};

QList<TableRights> uploadRights(db::Connection &head)
{
    QList<TableRights> rights{{QStringLiteral("GG_SCJL"), true, {}},
                              {QStringLiteral("GG_SCMD"), true, {}},
                              {QStringLiteral("BM_WLDW"), true, PartnerColumns},
                              {QStringLiteral("HY_CARD"), true, {}},
                              {QStringLiteral("BM_HYJB"), false, {}},
                              {QStringLiteral("KC_KCDTB"), true, {QStringLiteral("*")}},
                              {QStringLiteral("QCWLD_MX"), false, {QStringLiteral("EJS"), QStringLiteral("WJS")}},
                              {QStringLiteral("FSD_MX"), false, {QStringLiteral("ETX"), QStringLiteral("WTX")}}};
    for (const QString &table : UploadedDocumentTables()) {
        const QString prefix = table.left(table.indexOf(QLatin1Char('_')) + 1);
        const bool settled = head.tableColumns(table).contains(QStringLiteral("WJS"), Qt::CaseInsensitive);
        rights.append({table, true, settled ? QStringList{QStringLiteral("EJS"), QStringLiteral("WJS")} : QStringList()});
        rights.append({prefix + QStringLiteral("MX"), true, {}});
        rights.append({prefix + QStringLiteral("JS"), true, {}});
    }
    return rights;
}

// The rows a store login reaches, by table: its own binding, its own ledger rows (named by it and
// bound to its store) and the documents those rows list. Every other login keeps every row.
QList<QPair<QString, QString>> storeRowRules(db::Connection &head)
{
    const QString bound = QStringLiteral("(select m.StoreID from GG_SCMD m where m.DLM = current_user)");
    QList<QPair<QString, QString>> rules{
        {QStringLiteral("GG_SCMD"), QStringLiteral("using (DLM = current_user) with check (DLM = current_user)")},
        {QStringLiteral("GG_SCJL"), QStringLiteral("using (SCYH = current_user) with check (SCYH = current_user and StoreID = ") + bound
                                        + QLatin1Char(')')}};
    for (const QString &table : UploadedDocumentTables()) {
        const QString prefix = table.left(table.indexOf(QLatin1Char('_')) + 1);
        for (const QString &rows : QStringList{table, prefix + QStringLiteral("MX"), prefix + QStringLiteral("JS")}) {
            if (!head.tableExists(rows))
                continue;
            // The ledger's own policy leaves a store login its own rows only.
            const QString listed = QStringLiteral("(exists (select 1 from GG_SCJL j where j.TableName = '") + table
                                   + QStringLiteral("' and j.ID = ") + rows + QStringLiteral(".ID))");
            rules.append({rows, QStringLiteral("using ") + listed + QStringLiteral(" with check ") + listed});
        }
    }
    return rules;
}

// Whether a number is taken at the head office, by any store's ledger row or a header: all a
// store login learns of other stores' documents.
QString numberTakenFunction(const QString &schema)
{
    QStringList tables;
    for (const QString &table : UploadedDocumentTables())
        tables << QLatin1Char('\'') + table + QLatin1Char('\'');
    return QStringLiteral("create or replace function ") + StoreUploadNumberTaken
           + QStringLiteral("(t text, i text) returns boolean language plpgsql security definer set search_path = ")
           + QuotedIdentifier(schema)
           + QStringLiteral(", pg_temp as $kv$ declare found boolean; begin "
                            "if upper(t) not in (") + tables.join(QLatin1Char(','))
           + QStringLiteral(") then raise exception 'not an uploaded table'; end if; "
                            "if exists (select 1 from GG_SCJL where TableName = upper(t) and ID = i) then return true; end if; "
                            "execute format('select exists (select 1 from %I where ID = $1)', lower(t)) into found using i; "
                            "return found; end $kv$");
}

// Whether the role exists; false on a failed query (the connection's last error tells).
bool roleExists(db::Connection &head, const QString &role, bool &exists)
{
    QSqlQuery query;
    if (!head.run(query, QStringLiteral("select 1 from pg_roles where rolname=:r"), {{QStringLiteral("r"), role}}))
        return false;
    exists = query.next();
    return true;
}

Outcome knownServerLogin(db::Connection &head, const QString &login)
{
    if (head.isSQLite())
        return Outcome::failure(QStringLiteral("门店登录只用于服务器类型的总店帐套！"));
    if (login.trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("[用户名]还没有填写呢！"));
    bool known = false;
    if (!roleExists(head, login, known))
        return Outcome::failure(head.lastError());
    if (!known)
        return Outcome::failure(QStringLiteral("登录名[") + login + QStringLiteral("]不存在！"));
    return {};
}

} // namespace

const QStringList &UploadedDocumentTables()
{
    static const QStringList tables{
        QStringLiteral("XSD_ZB"), QStringLiteral("XTD_ZB"), QStringLiteral("BHD_ZB"), QStringLiteral("CLD_ZB"),
        QStringLiteral("PDD_ZB"), QStringLiteral("CZD_ZB"), QStringLiteral("DFD_ZB"), QStringLiteral("JBD_ZB"),
        QStringLiteral("RKD_ZB"), QStringLiteral("THD_ZB"), QStringLiteral("DHD_ZB"), QStringLiteral("XDD_ZB"),
        QStringLiteral("SKD_ZB"), QStringLiteral("FKD_ZB"), QStringLiteral("HXD_ZB"), QStringLiteral("SRD_ZB"),
        QStringLiteral("ZCD_ZB"), QStringLiteral("BSD_ZB"), QStringLiteral("BYD_ZB"), QStringLiteral("DBD_ZB"),
        QStringLiteral("ASS_ZB"), QStringLiteral("TZD_ZB"), QStringLiteral("TXD_ZB")};
    return tables;
}

QString StoreUploadRole(const QString &database)
{
    return QStringLiteral("kv_upload_") + database;
}

Outcome GrantStoreUpload(db::Connection &headOffice, const QString &login)
{
    if (const Outcome checked = knownServerLogin(headOffice, login); !checked)
        return checked;
    const auto failed = [&] { return Outcome::failure(QStringLiteral("授予门店上传权限失败！原因：") + headOffice.lastError()); };
    // The row policies stand on the ledger and the stores' bindings.
    if (!headOffice.tableExists(QStringLiteral("GG_SCJL")) || !headOffice.tableExists(QStringLiteral("GG_SCMD")))
        return Outcome::failure(QStringLiteral("总店帐套没有上传记录表(GG_SCJL、GG_SCMD)，请先升级帐套！"));
    const QString role = StoreUploadRole(headOffice.params().database);
    const QString dataGroup = DataGroupRole(headOffice.params().database);
    bool exists = false, dataGroupExists = false;
    if (!roleExists(headOffice, role, exists) || !roleExists(headOffice, dataGroup, dataGroupExists))
        return failed();
    QStringList statements;
    if (!exists)
        statements << QStringLiteral("create role ") + QuotedIdentifier(role) + QStringLiteral(" nologin");
    for (const TableRights &rights : uploadRights(headOffice)) {
        if (!headOffice.tableExists(rights.table))
            continue;
        const QString on = QStringLiteral(" on ") + rights.table + QStringLiteral(" to ") + QuotedIdentifier(role);
        statements << QStringLiteral("grant select") + (rights.insert ? QStringLiteral(", insert") : QString()) + on;
        if (rights.updated == QStringList{QStringLiteral("*")})
            statements << QStringLiteral("grant update") + on;
        else if (!rights.updated.isEmpty())
            statements << QStringLiteral("grant update (") + rights.updated.join(QLatin1Char(',')) + QLatin1Char(')') + on;
    }
    for (const auto &[table, rule] : storeRowRules(headOffice)) {
        const QString on = QStringLiteral(" on ") + table;
        statements << QStringLiteral("alter table ") + table + QStringLiteral(" enable row level security")
                   << QStringLiteral("drop policy if exists kv_every_login") + on
                   << QStringLiteral("create policy kv_every_login") + on + QStringLiteral(" using (true)")
                   << QStringLiteral("drop policy if exists kv_store_rows") + on
                   << QStringLiteral("create policy kv_store_rows") + on + QStringLiteral(" as restrictive to ") + QuotedIdentifier(role)
                          + QLatin1Char(' ') + rule;
    }
    const QString schema = headOffice.scalar(QStringLiteral("select current_schema()")).toString();
    const QString taken = QStringLiteral("function ") + StoreUploadNumberTaken + QStringLiteral("(text, text)");
    statements << numberTakenFunction(schema) << QStringLiteral("revoke all on ") + taken + QStringLiteral(" from public")
               << QStringLiteral("grant execute on ") + taken + QStringLiteral(" to ") + QuotedIdentifier(role);
    // The login keeps the upload's rights only, not the account set's data rights of an ordinary login.
    statements << QStringLiteral("grant ") + QuotedIdentifier(role) + QStringLiteral(" to ") + QuotedIdentifier(login);
    if (dataGroupExists)
        statements << QStringLiteral("revoke ") + QuotedIdentifier(dataGroup) + QStringLiteral(" from ") + QuotedIdentifier(login);
    db::Transaction transaction(headOffice);
    for (const QString &statement : statements)
        if (!headOffice.exec(statement))
            return failed();
    if (!transaction.commit())
        return failed();
    return {};
}

Outcome RevokeStoreUpload(db::Connection &headOffice, const QString &login)
{
    if (const Outcome checked = knownServerLogin(headOffice, login); !checked)
        return checked;
    bool exists = false;
    const QString role = StoreUploadRole(headOffice.params().database);
    if (!roleExists(headOffice, role, exists))
        return Outcome::failure(headOffice.lastError());
    if (exists && !headOffice.exec(QStringLiteral("revoke ") + QuotedIdentifier(role) + QStringLiteral(" from ") + QuotedIdentifier(login)))
        return Outcome::failure(QStringLiteral("撤销门店上传权限失败！原因：") + headOffice.lastError());
    return {};
}

Result<bool> IsStoreUploadLogin(db::Connection &headOffice)
{
    if (headOffice.isSQLite())
        return false;
    QSqlQuery query;
    if (!headOffice.run(query,
                        QStringLiteral("select 1 from pg_auth_members m join pg_roles g on g.oid = m.roleid join pg_roles u on u.oid = m.member "
                                       "where g.rolname = :g and u.rolname = current_user"),
                        {{QStringLiteral("g"), StoreUploadRole(headOffice.params().database)}}))
        return Outcome::failure(headOffice.lastError());
    return query.next();
}

Outcome BindStoreUploadLogin(db::Connection &headOffice, const QString &storeId)
{
    const auto failed = [&] { return Outcome::failure(headOffice.lastError()); };
    if (!headOffice.exec(QStringLiteral("insert into GG_SCMD (DLM, StoreID) values (current_user, :s) on conflict do nothing"),
                         {{QStringLiteral("s"), storeId}}))
        return failed();
    QSqlQuery query;
    if (!headOffice.run(query, QStringLiteral("select StoreID, current_user from GG_SCMD where DLM = current_user")))
        return failed();
    if (!query.next())
        return Outcome::failure(QStringLiteral("无法确定登录名的门店！"));
    if (query.value(0).toString() != storeId)
        return Outcome::failure(QStringLiteral("登录名[") + query.value(1).toString() + QStringLiteral("]属于另一门店，不能为本店上传！"));
    return {};
}
