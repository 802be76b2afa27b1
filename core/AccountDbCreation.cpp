/*
 * Creates the database of an account set and fills it, using the table dictionary kept in the
 * registry. CreateAccountDatabase runs the steps in order: an empty SQLite file or PostgreSQL
 * database, the main connection opened on it, CreateTable for tables and indexes, InputData for
 * the base data, print formats and a copy of the dictionary. Each step reports its own errors to
 * the user and returns false to end the run. Nothing is rolled back, so a run that stops midway
 * leaves what was made so far.
 */
#include "core/AccountDbCreation.h"
#include "core/SearchIndex.h"
#include "core/AccountConnect.h"
#include "core/DataModule.h"
#include "core/Dictionary.h"
#include "platform/db/Dataset.h"
#include "platform/files/AdoXml.h"
#include "platform/files/DatasetRecords.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

const QString Caption = QStringLiteral("提示：");
const QString AskCaption = QStringLiteral("提示");

// Run one by one by CreateTable once the tables exist, with errors ignored. An entry whose table
// is not marked as used in the dictionary therefore fails without effect on the others.
const QStringList FixedIndexes = {
    QStringLiteral("Create index INDEX_BM_YP_JP   on BM_YP(JP)"),
    QStringLiteral("Create index INDEX_BM_SP_JP   on BM_SP(JP)"),
    QStringLiteral("Create index INDEX_BM_SP_HH   on BM_SP(HH)"),
    QStringLiteral("Create index INDEX_BM_YP_TM   on BM_YP(TM)"),
    QStringLiteral("Create index INDEX_BM_SP_TM   on BM_SP(TM)"),
    QStringLiteral("Create index INDEX_BM_CP_TM   on BM_CP(TM)"),
    QStringLiteral("Create index INDEX_XSD_ZB_ZDR on XSD_ZB(ZDR)"),
    QStringLiteral("Create index INDEX_XTD_ZB_ZDR on XTD_ZB(ZDR)"),
    QStringLiteral("Create index INDEX_GG_QX_ZJF on GG_QX(ZJF)"),
    QStringLiteral("Create index INDEX_XSD_ZB_DWBM on XSD_ZB(DWBM)"),
    QStringLiteral("Create index INDEX_WLDW_DWLX on BM_WLDW(DWLX)"),
    QStringLiteral("Create index INDEX_WLDW_DWLX_LB on BM_WLDW(DWLX,LB)"),
    StockLookupIndex,
    VoucherNumberIndex,
    QStringLiteral("Create index INDEX_HY_CARD_KHBM on HY_CARD(KHBM)"),
    QStringLiteral("Create index INDEX_PDD_FB_CKBM on PDD_FB(CKBM,SPBM)"),
    QStringLiteral("Create index INDEX_JZPZ_ZB_RQ on JZPZ_ZB(RQ)"),
    QStringLiteral("Create index INDEX_JZPZ_MX_KM1BM on JZPZ_MX(KM1BM)"), // the ledgers by account level
    QStringLiteral("Create index INDEX_JZPZ_MX_KM2BM on JZPZ_MX(KM2BM)"),
    QStringLiteral("Create index INDEX_JZPZ_MX_KM3BM on JZPZ_MX(KM3BM)"),
    QStringLiteral("Create index INDEX_TJD_MX_SPBM on TJD_MX(SPBM)"), // every sale line asks PromotionPrice
    QStringLiteral("Create index INDEX_XDD_ZB_RQ on XDD_ZB(RQ)"), // the money reports by date
    QStringLiteral("Create index INDEX_XSD_ZB_RQ on XSD_ZB(RQ)"),
    QStringLiteral("Create index INDEX_THD_ZB_RQ on THD_ZB(RQ)"),
    QStringLiteral("Create index INDEX_SKD_ZB_RQ on SKD_ZB(RQ)"),
    QStringLiteral("Create index INDEX_SRD_ZB_RQ on SRD_ZB(RQ)"),
    QStringLiteral("Create index INDEX_CZD_ZB_RQ on CZD_ZB(RQ)"),
    QStringLiteral("Create index INDEX_WXD_ZB_RQ on WXD_ZB(RQ)"),
    QStringLiteral("Create index INDEX_DHD_ZB_RQ on DHD_ZB(RQ)"),
    QStringLiteral("Create index INDEX_RKD_ZB_RQ on RKD_ZB(RQ)"),
    QStringLiteral("Create index INDEX_XTD_ZB_RQ on XTD_ZB(RQ)"),
    QStringLiteral("Create index INDEX_FKD_ZB_RQ on FKD_ZB(RQ)"),
    QStringLiteral("Create index INDEX_ZCD_ZB_RQ on ZCD_ZB(RQ)"),
    QStringLiteral("Create index INDEX_FSD_ZB_RQ on FSD_ZB(RQ)"),
    // The stock ledger reads every movement kind by goods.
    QStringLiteral("Create index INDEX_QCKCD_MX_SPBM on QCKCD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_CLD_MX_SPBM on CLD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_CLD_ZB_SPBM on CLD_ZB(SPBM)"),
    QStringLiteral("Create index INDEX_ASS_ZB_SPBM on ASS_ZB(SPBM)"),
    QStringLiteral("Create index INDEX_ASS_MX_SPBM on ASS_MX(SPBM)"),
    QStringLiteral("Create index INDEX_DBD_MX_SPBM on DBD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_BYD_MX_SPBM on BYD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_PDD_MX_SPBM on PDD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_BSD_MX_SPBM on BSD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_WXD_MX_SPBM on WXD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_TZD_MX_SPBM on TZD_MX(SPBM)"),
    // The document finder's goods condition and the running accounts; the open items by period.
    QStringLiteral("Create index INDEX_XSD_MX_SPBM on XSD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_XTD_MX_SPBM on XTD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_RKD_MX_SPBM on RKD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_THD_MX_SPBM on THD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_DHD_MX_SPBM on DHD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_XDD_MX_SPBM on XDD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_BHD_MX_SPBM on BHD_MX(SPBM)"),
    QStringLiteral("Create index INDEX_BHD_ZB_RQ on BHD_ZB(RQ)"),
    QStringLiteral("Create index INDEX_QCWLD_ZB_RQ on QCWLD_ZB(RQ)"),
    // A partner's statement and open documents read every header kind by partner.
    QStringLiteral("Create index INDEX_RKD_ZB_DWBM on RKD_ZB(DWBM)"),
    QStringLiteral("Create index INDEX_THD_ZB_DWBM on THD_ZB(DWBM)"),
    QStringLiteral("Create index INDEX_XTD_ZB_DWBM on XTD_ZB(DWBM)"),
    QStringLiteral("Create index INDEX_SKD_ZB_DWBM on SKD_ZB(DWBM)"),
    QStringLiteral("Create index INDEX_FKD_ZB_DWBM on FKD_ZB(DWBM)"),
    QStringLiteral("Create index INDEX_HXD_ZB_DWBM on HXD_ZB(DWBM)"),
    QStringLiteral("Create index INDEX_CZD_ZB_DWBM on CZD_ZB(DWBM)"),
    QStringLiteral("Create index INDEX_SRD_ZB_DWBM on SRD_ZB(DWBM)"),
    QStringLiteral("Create index INDEX_ZCD_ZB_DWBM on ZCD_ZB(DWBM)"),
    QStringLiteral("Create index INDEX_WXD_ZB_DWBM on WXD_ZB(DWBM)"),
    QStringLiteral("Create index INDEX_DHD_ZB_DWBM on DHD_ZB(DWBM)"),
    QStringLiteral("Create index INDEX_XDD_ZB_DWBM on XDD_ZB(DWBM)"),
    QStringLiteral("Create index INDEX_QCWLD_MX_DWBM on QCWLD_MX(DWBM)"),
};

// The answer decides whether one failed table ends the whole run: yes goes on with the next, no
// makes the caller return false. The text passed in must already contain the question.
bool askContinue(QWidget *parent, const QString &text)
{
    return ui::AskYesNo(parent, text, AskCaption);
}

// The dictionary as the registry holds it now.
Outcome registryDictionary(db::Connection &registry, Dictionary &dictionary)
{
    // The registry keeps the dictionary in TB_ZB and TB_MX. The copy inside an account database is
    // named GG_TB_ZB and GG_TB_MX, see InputData.
    return dictionary.loadFromDatabase(registry, QStringLiteral("TB_ZB"), QStringLiteral("TB_MX"));
}

// Quotes a name for use as an SQL identifier, doubling quotes inside it: a"b becomes "a""b". A
// database name cannot be passed as a bound value in create or drop database, so it has to be
// written into the statement this way.
QString delimited(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

// The tables that get the columns CMFB and C1 to Cn when CreateTable is called with a size count
// above 0.
const QStringList &SizeColumnTables()
{
    static const QStringList tables = {"DHD_MX", "RKD_MX", "THD_MX", "XDD_MX", "XSD_MX", "XTD_MX", "BHD_MX", "SFD_MX",
                                       "BSD_MX", "BYD_MX", "DBD_MX", "PDD_MX", "PDD_FB", "QCKCD_MX", "KC_KCDTB"};
    return tables;
}

// InputData searches this text for a table's name, ignoring case, and leaves the tables found here
// empty unless demo data is wanted. It is a plain substring search, so a new table whose name is
// part of a listed one would be left out too.
const QString &DemoTablesText()
{
    static const QString text = QStringLiteral("BM_SP,BM_CP,BM_YP,BM_SCCJ,BM_WLDW,BM_GHS,BM_DWLB,BM_GHSLB,BM_SPLB,BM_CPLB,BM_YPLB,BM_YG");
    return text;
}

// Makes an empty SQLite file at the path. An existing file is deleted only after the user agrees,
// and a refusal returns false without a further message.
bool CreateAccessDB(QWidget *parent, const QString &path)
{
    if (path.isEmpty()) {
        ui::ShowMsg(parent, QStringLiteral("[数据库文件]没有填写！"), Caption, ui::IconWarning);
        return false;
    }
    if (QFileInfo::exists(path)) {
        if (!ui::AskYesNo(parent, QStringLiteral("数据库") + path + QStringLiteral("已存在，您确信要重新创建吗?"), Caption))
            return false;
        // SQLite keeps recent changes in the "-wal" file and its index in "-shm". They belong to
        // the old database and must go with it, or they would lie beside a new file they do not
        // match.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
    }
    ui::WaitCursor wait;
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    db::ConnectionParams params = db::ConnectionParams::sqliteFile(path);
    // Set explicitly because the file does not exist at this point and opening has to create it.
    params.createIfMissing = true;
    db::Connection file;
    if (!file.open(params)) {
        ui::ShowMsg(parent, QStringLiteral("创建数据库失败！原因：") + file.lastError(), Caption, ui::IconError);
        return false;
    }
    return true;
}

// Creates an empty PostgreSQL database while connected to the maintenance database. The user is
// asked once before anything is done and a second time if a database of that name exists, since
// going on drops it with its data.
bool CreateSQLServerDB(QWidget *parent, const AccountSetRow &row, const QString &password)
{
    db::Connection server;
    if (const Outcome connected = ConnectAccountSet(server, row, password, ServerTarget::Maintenance); !connected) {
        ui::ShowMsg(parent, connected.message(), Caption, ui::IconWarning);
        return false;
    }
    if (!ui::AskYesNo(parent, QStringLiteral("您确信要新建数据库吗?"), Caption))
        return false;
    const QString name = row.dbName2;
    // The comparison is case-sensitive, like the quoted name in the statements below, so "Shop"
    // and "shop" are two databases.
    if (server.scalar(QStringLiteral("select count(*) from pg_database where datname = :n"), {{"n", name}}).toInt() > 0) {
        if (!ui::AskYesNo(parent, QStringLiteral("数据库") + name + QStringLiteral("已存在，您确信要重新创建吗?"), Caption))
            return false;
        // PostgreSQL refuses to drop a database that still has sessions. With force it ends them
        // first, so other workstations on this set lose their connection.
        if (!server.exec(QStringLiteral("drop database %1 with (force)").arg(delimited(name)))) {
            ui::ShowMsg(parent, QStringLiteral("创建数据库失败！原因：") + server.lastError(), Caption, ui::IconError);
            return false;
        }
    }
    ui::WaitCursor wait;
    // UTF8 is named explicitly, so the Chinese texts of the tables can be stored whatever the
    // server's default encoding is.
    if (!server.exec(QStringLiteral("create database %1 encoding 'UTF8'").arg(delimited(name)))) {
        ui::ShowMsg(parent, QStringLiteral("创建数据库失败！原因：") + server.lastError(), Caption, ui::IconError);
        return false;
    }
    return true;
}

// The create statement of one table for the database kind given. An unreadable dictionary and an
// unknown table both give an empty string, so a caller cannot tell them apart.
QString GetSQL(db::Connection &registry, const QString &table, int kind)
{
    Dictionary dictionary;
    if (!registryDictionary(registry, dictionary) || !dictionary.table(table))
        return {};
    return CreateTableSql(*dictionary.table(table), kind);
}

// Builds the tables the dictionary marks as used, then the indexes, then the optional size
// columns. The dictionary is read before the first drop, so a registry that cannot be read leaves
// the target untouched.
bool CreateTable(QWidget *parent, db::Connection &target, db::Connection &registry, int sizeColumns)
{
    ui::WaitCursor wait;
    Dictionary dictionary;
    if (const Outcome read = registryDictionary(registry, dictionary); !read) {
        ui::ShowMsg(parent, QStringLiteral("创建系统表失败！原因：") + read.message(), Caption, ui::IconError);
        return false;
    }
    for (const DictTable *table : dictionary.tablesById()) {
        if (!DictFlag(table->isUse))
            continue;
        // In a new database there is nothing to drop and the failure is ignored. In a database
        // that already has the table, its rows are lost here.
        target.tryExec(QStringLiteral("Drop Table ") + table->name);
        // The question is asked only when the create statement fails. A yes leaves this table out
        // and goes on, a no returns with the tables made so far still in place.
        if (!target.exec(CreateTableSql(*table, target.kind()))
            && !askContinue(parent, QStringLiteral("创建系统表") + table->name + QStringLiteral("失败！原因：")
                                        + target.lastError() + QStringLiteral("继续吗？")))
            return false;
    }
    // The indexes need their tables, so they come after the loop. One that cannot be made is
    // passed over without a question, because it affects speed and not the data.
    for (const QString &index : FixedIndexes + GoodsLookupIndexes)
        target.tryExec(index);
    if (const Outcome indexed = CreateSearchIndexes(target); !indexed)
        qWarning("search indexes: %s", qPrintable(indexed.message()));
    // With sizeColumns 3 each listed table gets CMFB, C1, C2 and C3, and with 0 the tables stay as
    // the dictionary defines them.
    if (sizeColumns > 0) {
        for (const QString &table : SizeColumnTables()) {
            // Each column has its own statement with its result ignored, so a listed table that
            // was not created, or a column it already has, does not hold up the rest.
            target.tryExec(QStringLiteral("Alter Table %1 add CMFB varchar(200) null").arg(table));
            for (int k = 1; k <= sizeColumns; ++k)
                target.tryExec(QStringLiteral("Alter Table %1 add C%2 integer null").arg(table).arg(k));
        }
    }
    // The tables were changed by plain statements, so what the connection remembers of their
    // structure is dropped before InputData opens datasets on them.
    target.invalidateSchema();
    return true;
}

namespace {

// Appends the rows of one base-data file; false with *error.
bool loadBaseData(db::Connection &target, const QString &table, const QString &file, QString *error)
{
    // The file is read completely before the target is touched, so an unreadable one adds no rows.
    const Result<files::RecordSet> records = files::readAdoXmlFile(file);
    if (!records) {
        *error = records.message();
        return false;
    }
    db::Dataset rows(&target);
    // The condition is never true: the query fetches no rows and only gives the dataset the
    // table's columns to append to.
    if (!rows.open(QStringLiteral("select * from %1 where 1=0").arg(table))) {
        *error = rows.lastError();
        return false;
    }
    files::appendRecords(records.value(), rows);
    // The appended records are written to the table by this call, so errors of the database
    // itself, such as a rejected value, show up here.
    if (!rows.updateBatch()) {
        *error = rows.lastError();
        return false;
    }
    return true;
}

// The templates staged with the program ("data/reports/") become the global formats of the
// registry rows that name them, so a new account database prints without a format being loaded.
bool loadShippedFormats(db::Connection &target, const QString &registry, QString *error)
{
    // The rows are collected first and updated afterwards, so no update runs on a table while the
    // select on it is still being read.
    QList<std::pair<QString, QString>> named; // ShortName, FileName
    if (!target.forEachRow(QStringLiteral("select ShortName,FileName from %1 where FileName is not null").arg(registry), {},
                           [&](const db::Row &row) { named.append({row.value(0).toString(), row.value(1).toString()}); })) {
        *error = target.lastError();
        return false;
    }
    for (const auto &[shortName, fileName] : named) {
        // Only the last part of the stored name is used, so "old/bill.x" is looked for as
        // "data/reports/bill.x".
        QFile file(AppDir + QStringLiteral("data/reports/") + QFileInfo(fileName).fileName());
        // A template that is not there is no error: the row keeps the FileData it has.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The table name and the database's own expression for the current time are written into
        // the text, while the file's bytes and the name go in as bound values. Rows that share a
        // ShortName all get this template.
        if (!target.exec(QStringLiteral("update %1 set FileData=:data, AddDate=%2 where ShortName=:name").arg(registry, target.nowSql()),
                         {{QStringLiteral("data"), file.readAll()}, {QStringLiteral("name"), shortName}})) {
            *error = target.lastError();
            return false;
        }
    }
    return true;
}

} // namespace

// Fills freshly created tables. Rows are only appended, never replaced, so CreateTable has to come
// first; a second run on the same tables would add the base data again.
bool InputData(QWidget *parent, db::Connection &target, db::Connection &registry, bool demo)
{
    ui::WaitCursor wait;
    Dictionary dictionary;
    if (const Outcome read = registryDictionary(registry, dictionary); !read) {
        ui::ShowMsg(parent, QStringLiteral("导入失败！原因：") + read.message(), Caption, ui::IconError);
        return false;
    }
    QString error;
    for (const DictTable *table : dictionary.tablesById()) {
        // The two dictionary tables are skipped because StoreDictionary writes them at the end
        // from the dictionary read above.
        if (!DictFlag(table->isUse) || table->name.compare(QLatin1String("GG_TB_ZB"), Qt::CaseInsensitive) == 0
            || table->name.compare(QLatin1String("GG_TB_MX"), Qt::CaseInsensitive) == 0)
            continue;
        if (!demo && DemoTablesText().contains(table->name, Qt::CaseInsensitive))
            continue;
        // The file is found by the table's name. A table without one stays empty and the user is
        // not told, which is normal for tables that start without data.
        const QString file = AppDir + QStringLiteral("ShareDATA/") + table->name + QStringLiteral(".dat");
        if (!QFileInfo::exists(file))
            continue;
        // A no ends the import, but rows loaded for earlier tables remain. After a yes the loop
        // goes on, and error is overwritten by the next failure.
        if (!loadBaseData(target, table->name, file, &error)
            && !askContinue(parent, QStringLiteral("导入") + table->name + QStringLiteral("失败！原因：") + error
                                        + QStringLiteral("。继续吗？")))
            return false;
    }
    // Must follow the base data: the formats are attached to rows already in GG_PZ and GG_BB, and
    // in empty tables there would be nothing to update.
    for (const QString &formats : {QStringLiteral("GG_PZ"), QStringLiteral("GG_BB")}) {
        if (!loadShippedFormats(target, formats, &error)
            && !askContinue(parent, QStringLiteral("导入") + formats + QStringLiteral("的打印格式失败！原因：") + error
                                        + QStringLiteral("。继续吗？")))
            return false;
    }
    // The copy holds every row of the dictionary, used or not.
    if (const Outcome stored = StoreDictionary(target, dictionary, QStringLiteral("GG_TB_ZB"), QStringLiteral("GG_TB_MX")); !stored) {
        // Unlike a failed data file this cannot be passed over, and the import ends without a
        // question.
        ui::ShowMsg(parent, QStringLiteral("导入GG_TB_ZB失败！原因：") + stored.message(), Caption, ui::IconError);
        return false;
    }
    return true;
}

// The whole creation for one registry row, on the program's main connection. After success that
// connection is open on the new set. If the database cannot be created or opened it stays closed,
// and if the tables or data fail it stays open on the unfinished set.
bool CreateAccountDatabase(QWidget *parent, const AccountSetRow &row, const QString &password, bool demo,
                           int sizeColumns, const QString &caption)
{
    db::Connection &main = FormDM->MainConnection;
    // The main connection may be on the very database about to be replaced. Closing it first
    // releases the file, or the server session, before the deletion.
    main.close();
    bool created;
    if (row.dbType != 0)
        created = CreateSQLServerDB(parent, row, password);
    else
        created = CreateAccessDB(parent, ResolveEmbeddedPath(row.dbName1));
    if (!created)
        return false;
    // The database has no tables yet, so index work done while connecting can fail. That is only
    // logged or ignored, and CreateTable makes the indexes afterwards.
    if (const Outcome connected = ConnectAccountSet(main, row, password, ServerTarget::AccountSet); !connected) {
        ui::ShowMsg(parent, connected.message(), Caption, ui::IconWarning);
        return false;
    }
    // InputData runs only if CreateTable succeeded. ZTConnection is the registry from which both
    // read the dictionary.
    if (!CreateTable(parent, main, FormDM->ZTConnection, sizeColumns)
        || !InputData(parent, main, FormDM->ZTConnection, demo))
        return false;
    // An empty caption suppresses the success message; errors are shown either way.
    if (!caption.isEmpty())
        ui::ShowMsg(parent, caption + QStringLiteral("成功！"), Caption);
    return true;
}
