#include "core/SearchIndex.h"
#include "core/Paging.h"
#include "platform/db/SqlText.h"

#include <algorithm>

namespace {

const QString PairColumn = QStringLiteral("JP");
constexpr int KeptPieces = 255; // pieces of JP kept per row; a longer JP gets the piece ''

struct SearchedTable {
    QString name;
    QStringList columns;
};

QList<SearchedTable> searchedTables()
{
    return {{QStringLiteral("BM_SP"), ProductSearchColumns(QStringLiteral("全部"))},
            {QStringLiteral("BM_WLDW"), PartnerSearchColumns(QStringLiteral("全部"), 0)}};
}

QString joined(const QStringList &columns, const QString &prefix, const QString &suffix = {})
{
    QStringList parts;
    for (const QString &column : columns)
        parts << prefix + column + suffix;
    return parts.join(QStringLiteral(", "));
}

bool execAll(db::Connection &connection, const QStringList &statements)
{
    for (const QString &sql : statements)
        if (!connection.exec(sql))
            return false;
    return true;
}

// The table's index tables are kept when its triggers are there; a table made again (its triggers
// gone with it) gets them afresh.
bool triggersKept(db::Connection &connection, const SearchedTable &table)
{
    const QString sql = connection.isSQLite() ? QStringLiteral("select count(*) from sqlite_master where type='trigger' and lower(name)=lower(:n)")
                                              : QStringLiteral("select count(*) from pg_trigger where tgname=lower(:n)");
    const QString trigger = table.name + (connection.isSQLite() ? QStringLiteral("_SEARCH_INSERT") : QStringLiteral("_SEARCH_PAIRS"));
    return connection.scalar(sql, {{QStringLiteral("n"), trigger}}).toInt() > 0;
}

QStringList dropped(const QString &table, const QStringList &suffixes)
{
    QStringList statements;
    for (const QString &suffix : suffixes)
        statements << QStringLiteral("drop table if exists ") + table + suffix;
    return statements;
}

// --- embedded kind ----------------------------------------------------------------------------

// The pieces of JP: of the trigger's new row (`source` empty) or of every row of `source`.
QStringList sqlitePairInserts(const QString &table, const QString &source)
{
    const QString row = source.isEmpty() ? QStringLiteral("new.") : QString();
    const QString jp = row + PairColumn, bm = row + QStringLiteral("BM");
    const QString from = source.isEmpty() ? QString() : QStringLiteral(" from ") + source;
    const QString insert = QStringLiteral("insert or ignore into %1_PAIR (PIECE, BM) ").arg(table);
    return {insert + QStringLiteral("select lower(substr(%1, N, 2)), %2 from %3SEARCH_POS where N < length(%1)")
                         .arg(jp, bm, source.isEmpty() ? QString() : source + QStringLiteral(", ")),
            insert + QStringLiteral("select '', %1%2 where length(%3) > %4").arg(bm, from, jp).arg(KeptPieces + 1)};
}

QStringList sqliteStatements(const SearchedTable &t)
{
    const QString &n = t.name;
    const QString columns = joined(t.columns, {});
    const QStringList removeRow = {
        QStringLiteral("delete from %1_FTS where rowid=(select ID from %1_SK where BM=old.BM);").arg(n),
        QStringLiteral("delete from %1_SK where BM=old.BM;").arg(n),
        QStringLiteral("delete from %1_PAIR where BM=old.BM;").arg(n)};
    QStringList addRow = {
        QStringLiteral("insert or replace into %1_SK (BM) values (new.BM);").arg(n),
        QStringLiteral("insert or replace into %1_FTS (rowid, %2) values ((select ID from %1_SK where BM=new.BM), %3);")
            .arg(n, columns, joined(t.columns, QStringLiteral("new.")))};
    for (const QString &insert : sqlitePairInserts(n, {}))
        addRow << insert + QLatin1Char(';');
    QStringList statements = dropped(n, {QStringLiteral("_SK"), QStringLiteral("_FTS"), QStringLiteral("_PAIR")});
    statements << QStringList{
        QStringLiteral("create table %1_SK (ID integer primary key, BM varchar(30) unique)").arg(n),
        QStringLiteral("create virtual table %1_FTS using fts5(%2, tokenize='trigram')").arg(n, columns),
        QStringLiteral("create table %1_PAIR (PIECE varchar(2) not null, BM varchar(30) not null, "
                       "primary key (PIECE, BM)) without rowid").arg(n),
        QStringLiteral("create index %1_PAIR_BM on %1_PAIR (BM)").arg(n),
        QStringLiteral("insert into %1_SK (BM) select BM from %1 order by BM").arg(n),
        QStringLiteral("insert into %1_FTS (rowid, %2) select K.ID, %3 from %1_SK K join %1 T on T.BM=K.BM")
            .arg(n, columns, joined(t.columns, QStringLiteral("T.")))};
    statements << sqlitePairInserts(n, n);
    const QString trigger = QStringLiteral("create trigger %1_SEARCH_%2 after %3 on %1 begin ");
    statements << trigger.arg(n, QStringLiteral("INSERT"), QStringLiteral("insert")) + addRow.join(' ') + QStringLiteral(" end")
               << trigger.arg(n, QStringLiteral("DELETE"), QStringLiteral("delete")) + removeRow.join(' ') + QStringLiteral(" end")
               << trigger.arg(n, QStringLiteral("UPDATE"), QStringLiteral("update of ") + columns) + removeRow.join(' ') +
                      QLatin1Char(' ') + addRow.join(' ') + QStringLiteral(" end");
    return statements;
}

Outcome createSqliteIndexes(db::Connection &connection)
{
    db::Transaction transaction(connection);
    if (!connection.tableExists(QStringLiteral("SEARCH_POS"))) {
        if (!connection.exec(QStringLiteral("create table SEARCH_POS (N integer primary key)")) ||
            !connection.exec(QStringLiteral("insert into SEARCH_POS (N) with recursive P(N) as (select 1 union all "
                                            "select N+1 from P where N<%1) select N from P").arg(KeptPieces)))
            return Outcome::failure(connection.lastError());
    }
    for (const SearchedTable &table : searchedTables())
        if (connection.tableExists(table.name) && !triggersKept(connection, table) &&
            !execAll(connection, sqliteStatements(table)))
            return Outcome::failure(connection.lastError());
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}

// --- server kind ------------------------------------------------------------------------------

const QString PostgresPieces =
    QStringLiteral("select distinct lower(substr(%1, g.N, 2)), %2 from %3generate_series(1, length(%1) - 1) as g(N)");

// The pieces of every row of the table into its pair table.
QString postgresPairFill(const QString &table)
{
    return QStringLiteral("insert into %1_PAIR (PIECE, BM) ").arg(table)
           + PostgresPieces.arg(QStringLiteral("T.") + PairColumn, QStringLiteral("T.BM"), table + QStringLiteral(" T cross join lateral "));
}

QStringList postgresStatements(const SearchedTable &t)
{
    const QString &n = t.name;
    const QString &pieces = PostgresPieces;
    return dropped(n, {QStringLiteral("_PAIR")}) + QStringList{
            QStringLiteral("create table %1_PAIR (PIECE varchar(2) not null, BM varchar(30) not null, "
                           "primary key (PIECE, BM))").arg(n),
            QStringLiteral("create index %1_PAIR_BM on %1_PAIR (BM)").arg(n),
            postgresPairFill(n),
            QStringLiteral("create or replace function %1_SEARCH_PAIRS() returns trigger language plpgsql as $$ begin "
                           "if TG_OP <> 'INSERT' then delete from %1_PAIR where BM = OLD.BM; end if; "
                           "if TG_OP <> 'DELETE' then insert into %1_PAIR (PIECE, BM) %2 on conflict do nothing; end if; "
                           "return null; end $$").arg(n, pieces.arg(QStringLiteral("NEW.") + PairColumn, QStringLiteral("NEW.BM"), QString())),
            QStringLiteral("create trigger %1_SEARCH_PAIRS after insert or delete or update of BM, %2 on %1 "
                           "for each row execute function %1_SEARCH_PAIRS()").arg(n, PairColumn)};
}

Outcome createPostgresIndexes(db::Connection &connection)
{
    // pg_trgm is a trusted extension: the owner of the database may create it.
    const bool trigrams = connection.exec(QStringLiteral("create extension if not exists pg_trgm"));
    for (const SearchedTable &table : searchedTables()) {
        if (!connection.tableExists(table.name))
            continue;
        if (trigrams && !connection.exec(QStringLiteral("create index if not exists %1_TRGM on %1 using gin (%2)")
                                              .arg(table.name, joined(table.columns, {}, QStringLiteral(" gin_trgm_ops")))))
            return Outcome::failure(connection.lastError());
        if (triggersKept(connection, table))
            continue;
        db::Transaction transaction(connection);
        if (!execAll(connection, postgresStatements(table)) || !transaction.commit())
            return Outcome::failure(connection.lastError());
        // Its pieces are read from the index alone once the rows are marked visible: before, every
        // code of a pair is a visit to a page of the table, and a common pair meets every page.
        connection.tryExec(QStringLiteral("vacuum analyze %1_PAIR").arg(table.name));
    }
    return {};
}

// The index condition, empty when none serves the text.
QString narrowing(db::Connection &connection, const QString &table, const QStringList &columns, const QString &text)
{
    if (text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_')))
        return {};
    const qsizetype characters = text.toUcs4().size();
    if (characters == 2 && columns == QStringList{PairColumn} && connection.tableExists(table + QStringLiteral("_PAIR"))) {
        // The server kind gets the codes as an array computed first: as a subquery its planner
        // misjudges how few codes a pair has and scans every row instead of reading them by code.
        const QString pairs = QStringLiteral("select BM from %1_PAIR where PIECE in ('', lower(%2))").arg(table, db::Connection::quoted(text));
        return connection.isSQLite() ? QStringLiteral("BM in (%1)").arg(pairs) : QStringLiteral("BM = any(array(%1))").arg(pairs);
    }
    if (characters < 3 || !connection.isSQLite() || !connection.tableExists(table + QStringLiteral("_FTS")))
        return {}; // the server kind's GIN index serves the like condition itself
    const QString phrase = QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return QStringLiteral("BM in (select K.BM from %1_SK K where K.ID in (select rowid from %1_FTS where %1_FTS match %2))")
        .arg(table, db::Connection::quoted(QLatin1Char('{') + columns.join(QLatin1Char(' ')) + QStringLiteral("} : ") + phrase));
}

// --- reversed barcodes ------------------------------------------------------------------------

// On the embedded kind the reversed barcode is written in SQLite's own functions, so that any
// SQLite client can write BM_SP and its index stays right: the barcode's last characters, last
// first, as many as TM holds (substr before the first character gives '').
constexpr int ReversedCharacters = 50;

QString sqliteReversed(const QString &column)
{
    QStringList characters;
    for (int i = 1; i <= ReversedCharacters; ++i)
        characters << QStringLiteral("substr(%1,-%2,1)").arg(column).arg(i);
    return characters.join(QStringLiteral("||"));
}

QString reversedBarcode(const db::Connection &connection, const QString &column)
{
    return connection.isSQLite() ? sqliteReversed(column) : QStringLiteral("reverse(%1)").arg(column);
}

// The reversed end as the index holds it: cut to the characters kept on the embedded kind.
QString reversedEnd(const db::Connection &connection, const QString &text)
{
    const QList<uint> characters = db::reversedText(text).toUcs4();
    const qsizetype kept = connection.isSQLite() ? std::min<qsizetype>(characters.size(), ReversedCharacters) : characters.size();
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), kept);
}

Outcome createReversedBarcodeIndex(db::Connection &connection)
{
    if (!connection.tableExists(QStringLiteral("BM_SP")))
        return {};
    // Files made before kept the index over the program's own reverse(), which other clients lack.
    if (connection.isSQLite()
        && connection.scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and name='INDEX_BM_SP_TMR' "
                                            "and sql like '%reverse(%'")).toInt() > 0
        && !connection.exec(QStringLiteral("drop index INDEX_BM_SP_TMR")))
        return Outcome::failure(connection.lastError());
    // Byte order on both kinds, so that the range of a reversed end is exact.
    const QString indexed = connection.isSQLite() ? sqliteReversed(QStringLiteral("TM")) : QStringLiteral("reverse(TM) text_pattern_ops");
    if (!connection.exec(QStringLiteral("create index if not exists INDEX_BM_SP_TMR on BM_SP (%1)").arg(indexed)))
        return Outcome::failure(connection.lastError());
    return {};
}

} // namespace

Outcome CreateSearchIndexes(db::Connection &connection)
{
    Outcome created = connection.isSQLite() ? createSqliteIndexes(connection) : createPostgresIndexes(connection);
    if (created)
        created = createReversedBarcodeIndex(connection);
    connection.invalidateSchema();
    return created;
}

bool RefillSearchIndexed(db::Connection &connection, const QString &table, const std::function<bool()> &write)
{
    const QList<SearchedTable> tables = searchedTables();
    const auto searched = std::find_if(tables.begin(), tables.end(), [&](const SearchedTable &t) { return t.name.compare(table, Qt::CaseInsensitive) == 0; });
    if (searched == tables.end() || !triggersKept(connection, *searched))
        return write();
    const QString &n = searched->name;
    if (connection.isSQLite()) {
        QStringList aside;
        for (const char *event : {"INSERT", "DELETE", "UPDATE"})
            aside << QStringLiteral("drop trigger if exists %1_SEARCH_%2").arg(n, QLatin1String(event));
        // The reversed barcodes too are made once after the rows: cheaper than row by row.
        const bool goods = n == QLatin1String("BM_SP");
        if (goods)
            aside << QStringLiteral("drop index if exists INDEX_BM_SP_TMR");
        // The index tables are made again from the rows, the triggers with them.
        return execAll(connection, aside) && write() && execAll(connection, sqliteStatements(*searched))
               && (!goods || createReversedBarcodeIndex(connection).ok());
    }
    const QString trigger = QStringLiteral("alter table %1 %2 trigger %1_SEARCH_PAIRS");
    if (!connection.tryExec(trigger.arg(n, QStringLiteral("disable"))))
        return write(); // not the table's owner: the trigger keeps the pieces row by row
    return write() && connection.exec(QStringLiteral("delete from %1_PAIR").arg(n)) && connection.exec(postgresPairFill(n))
           && connection.exec(trigger.arg(n, QStringLiteral("enable")));
}

bool IsSearchIndexObject(const QString &name)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("SEARCH_POS"))
        return true;
    // <table>_SK, _FTS and the FTS5 tables behind it, _PAIR, _PAIR_BM, _TRGM, _SEARCH_<event>.
    for (const SearchedTable &table : searchedTables()) {
        const QString prefix = table.name + QLatin1Char('_');
        if (!upper.startsWith(prefix))
            continue;
        const QString rest = upper.mid(prefix.size());
        if (rest == QLatin1String("SK") || rest == QLatin1String("FTS") || rest.startsWith(QLatin1String("FTS_"))
            || rest == QLatin1String("PAIR") || rest == QLatin1String("PAIR_BM") || rest == QLatin1String("TRGM")
            || rest.startsWith(QLatin1String("SEARCH_")))
            return true;
    }
    return false;
}

QString BarcodeEndsWithCondition(db::Connection &connection, const QString &alias, const QString &text, db::Params &params)
{
    // Every text that starts with the reversed end lies between it and it followed by the last
    // character there is.
    static const char32_t last = 0x10ffff;
    const QString reversed = reversedEnd(connection, text);
    params.insert(QStringLiteral("tm_from"), reversed);
    params.insert(QStringLiteral("tm_to"), QString(reversed + QString::fromUcs4(&last, 1)));
    params.insert(QStringLiteral("tm_end"), QString(QLatin1Char('%') + db::likeText(text, false)));
    const QString column = alias + QStringLiteral(".TM");
    const QString indexed = reversedBarcode(connection, column);
    const QString from = connection.isSQLite() ? QStringLiteral(">=") : QStringLiteral("~>=~");
    const QString to = connection.isSQLite() ? QStringLiteral("<") : QStringLiteral("~<~");
    return QStringLiteral("(%1 %2 :tm_from and %1 %3 :tm_to and %4 like :tm_end%5)")
        .arg(indexed, from, to, column, db::likeEscapeSql());
}

QString IndexedSearchCondition(db::Connection &connection, const QString &table, const QStringList &columns,
                               const QString &text, const QString &alias, const QString &plain)
{
    const QList<SearchedTable> tables = searchedTables();
    const bool indexedTable = std::any_of(tables.begin(), tables.end(), [&](const SearchedTable &t) { return t.name == table; });
    const QString narrowed = indexedTable ? narrowing(connection, table, columns, text) : QString();
    if (narrowed.isEmpty())
        return plain;
    return (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + narrowed + QStringLiteral(" and (") + plain + QLatin1Char(')');
}
