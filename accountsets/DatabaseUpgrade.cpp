#include "accountsets/DatabaseUpgrade.h"
#include "core/DataModule.h"
#include "core/Passwords.h"
#include "core/PrintFormats.h"
#include "core/Registry.h"
#include "core/SetPresence.h"
#include "core/Settings.h"

#include "platform/db/DeferredWrites.h"
#include "platform/text/TextCodec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <functional>

namespace {

const QString FailurePrefix = QStringLiteral("帐套升级失败！原因：");

Outcome failedStatement(db::Connection &connection, const QString &statement)
{
    return Outcome::failure(statement + QStringLiteral("：") + connection.lastError());
}

bool sameType(const DictColumn &a, const DictColumn &b)
{
    return a.type.compare(b.type, Qt::CaseInsensitive) == 0 && a.width == b.width && a.decimals == b.decimals;
}

bool sameColumnRow(const DictColumn &a, const DictColumn &b)
{
    return a.xh == b.xh && a.name == b.name && sameType(a, b) && a.allowNull == b.allowNull && a.defaultClause == b.defaultClause
        && a.caption == b.caption;
}

// The rows of GG_TB_ZB (which has no IsUse) and GG_TB_MX are the same for both.
bool sameDictionaryRows(const DictTable &a, const DictTable &b)
{
    return a.id == b.id && a.isType == b.isType && a.isExecute == b.isExecute && a.isEnd == b.isEnd && a.upDownFlag == b.upDownFlag
        && a.billName == b.billName && a.displayName == b.displayName
        && std::equal(a.columns.begin(), a.columns.end(), b.columns.begin(), b.columns.end(), sameColumnRow);
}

QString declaredType(const UserColumn &column)
{
    return column.type == TextColumnType ? QStringLiteral("varchar(%1)").arg(column.width)
                                         : QStringLiteral("numeric(%1,%2)").arg(column.width, column.decimals);
}

Result<UserColumn> retyped(const QString &table, const DictColumn &column)
{
    if (column.type == QLatin1String("varchar"))
        return UserColumn{column.xh, column.name, column.caption, TextColumnType, QString::number(column.width), {}};
    if (column.type == QLatin1String("numeric"))
        return UserColumn{column.xh, column.name, column.caption, NumberColumnType, QString::number(column.width),
                          QString::number(column.decimals)};
    return Outcome::failure(QStringLiteral("数据表[%1]的字段[%2]不能改为类型[%3]").arg(table, column.name, column.type));
}

// The user columns of GG_ZD, by the tables they stand in.
Result<QStringList> userColumnNames(db::Connection &connection)
{
    const Result<QList<UserColumn>> columns = LoadUserColumns(connection);
    if (!columns)
        return columns.outcome();
    QStringList names;
    for (const UserColumn &column : columns.value())
        names << column.name.toUpper();
    return names;
}

// The set's own tables in the server's catalog, as a condition on pg_class c.
const QString OwnServerTables = QStringLiteral("c.relnamespace = current_schema()::regnamespace and c.relkind in ('r', 'p')");

// The upper-case column names of the set's tables by upper-case table name, read at once (a schema
// read per table costs round trips on the server kind), a row per table: on the server kind those
// of `tables` (upper case) alone, on the embedded kind, which reads its own file, every one.
using SetColumns = QHash<QString, QSet<QString>>;
Result<SetColumns> setColumns(db::Connection &connection, const QStringList &tables)
{
    const QString sql = connection.isSQLite()
        ? QStringLiteral("select m.name, group_concat(p.name, ',') from sqlite_master m join pragma_table_info(m.name) p "
                         "where m.type = 'table' group by m.name")
        : QStringLiteral("select c.relname, array_to_string(array(select a.attname from pg_attribute a where a.attrelid = c.oid "
                         "and a.attnum > 0 and not a.attisdropped), ',') from pg_class c where %1 "
                         "and upper(c.relname) = any(cast(:tables as text[]))").arg(OwnServerTables);
    const db::Params names{{QStringLiteral("tables"), QString(QLatin1Char('{') + tables.join(QLatin1Char(',')) + QLatin1Char('}'))}};
    SetColumns columns;
    if (!connection.forEachRow(sql, connection.isSQLite() ? db::Params() : names, [&](const db::Row &row) {
            const QStringList names = row.value(1).toString().toUpper().split(QLatin1Char(','), Qt::SkipEmptyParts);
            columns.insert(row.value(0).toString().toUpper(), QSet<QString>(names.begin(), names.end()));
        }))
        return Outcome::failure(connection.lastError());
    return columns;
}

// --- the tables to compare --------------------------------------------------------------------

// A table's rows in the dictionary copy as far as the plan compares them (IsExecute and
// DisplayName stay the set's), and its columns' names, each digested: the server digests the
// set's, the program the registry's, and only the tables whose digests differ are read and compared.
struct TableDigests {
    QString head;    // its GG_TB_ZB row
    QString rows;    // its GG_TB_MX rows
    QString columns; // its columns' names in the catalog
    bool operator==(const TableDigests &) const = default;
};

// Separators that no dictionary text holds.
const QChar FieldEnd(0x1f), RowEnd(0x1e);

QString md5Text(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// As the server's digests below make them from the stored rows.
TableDigests registryDigests(const DictTable &table)
{
    QStringList rows, names;
    for (const DictColumn &c : table.columns) {
        rows << QStringList{QString::number(c.xh), c.name, c.type, QString::number(c.width), QString::number(c.decimals),
                            c.allowNull ? QStringLiteral("T") : QStringLiteral("F"), c.defaultClause, c.caption}
                    .join(FieldEnd);
        names << c.name.toUpper();
    }
    names.sort();
    const QString head = QStringList{table.id, table.isType, table.isEnd, table.upDownFlag, table.billName}.join(FieldEnd);
    return {md5Text(head), md5Text(rows.join(RowEnd)), md5Text(names.join(QLatin1Char(',')))};
}

// The set's digests by upper-case table name, one kind to a row, each read without a join (a
// join of the three costs the server more than the digests). A stored text that is not as the
// program writes it (another letter case, a null number, a table listed twice) only makes its
// table be compared.
Result<QHash<QString, TableDigests>> setDigests(db::Connection &connection)
{
    const QString sql = QStringLiteral(
        "select 0, upper(TableName), md5(concat(ID, chr(31), IsType, chr(31), IsEnd, chr(31), UpDownFlag, chr(31), BillName)) "
        "from GG_TB_ZB "
        "union all select 1, upper(TableName), md5(string_agg(concat(XH, chr(31), MC, chr(31), LX, chr(31), KD, chr(31), XSW, "
        "chr(31), AllowNull, chr(31), MR, chr(31), BZ), chr(30) order by XH, MC collate \"C\")) from GG_TB_MX group by upper(TableName) "
        "union all select 2, upper(c.relname), md5(array_to_string(array(select upper(a.attname::text) from pg_attribute a "
        "where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped order by upper(a.attname::text) collate \"C\"), ',')) "
        "from pg_class c where %1").arg(OwnServerTables);
    QHash<QString, TableDigests> digests;
    if (!connection.forEachRow(sql, {}, [&](const db::Row &row) {
            TableDigests &table = digests[row.value(1).toString()];
            QString &digest = row.value(0).toInt() == 0 ? table.head : row.value(0).toInt() == 1 ? table.rows : table.columns;
            digest = digest.isEmpty() ? row.value(2).toString() : QStringLiteral("-"); // a second row of a name matches nothing
        }))
        return Outcome::failure(connection.lastError());
    return digests;
}

// The upper-case names of the used tables the plan must compare with the set: on the server kind
// those whose digests differ, on the embedded kind, which reads its own file, every one.
Result<QStringList> tablesToCompare(db::Connection &connection, const QList<const DictTable *> &used)
{
    QStringList names;
    if (connection.isSQLite()) {
        for (const DictTable *table : used)
            names << table->name.toUpper();
        return names;
    }
    const Result<QHash<QString, TableDigests>> digests = setDigests(connection);
    if (!digests)
        return digests.outcome();
    for (const DictTable *table : used)
        if (digests.value().value(table->name.toUpper()) != registryDigests(*table))
            names << table->name.toUpper();
    return names;
}

// One used table of the registry against the set: the statements it needs and its row of the copy.
Result<TableUpgrade> planTable(db::Connection &connection, const DictTable &wanted, const DictTable *had,
                               const SetColumns &tables, const QStringList &userColumns, DictTable &stored)
{
    TableUpgrade upgrade{wanted.name, {}, {}};
    stored = wanted;
    if (had) {
        stored.isExecute = had->isExecute;
        stored.displayName = had->displayName;
    }
    const auto found = tables.constFind(wanted.name.toUpper());
    if (found == tables.constEnd()) {
        upgrade.statements << CreateTableSql(wanted, connection.kind());
        return upgrade;
    }
    const QSet<QString> &existing = *found;
    const bool keepsUserTypes = UserColumnTables().contains(wanted.name, Qt::CaseInsensitive);
    for (DictColumn &column : stored.columns) {
        const DictColumn *before = had ? had->column(column.name) : nullptr;
        if (!existing.contains(column.name.toUpper())) {
            upgrade.statements << QStringLiteral("alter table %1 add %2").arg(wanted.name, ColumnDefinitionSql(column, connection.kind()));
        } else if (before && keepsUserTypes && userColumns.contains(column.name.toUpper())) {
            column = *before;
        } else if (before && !sameType(*before, column)) {
            const Result<UserColumn> changed = retyped(wanted.name, column);
            if (!changed)
                return changed.outcome();
            upgrade.retypedColumns << changed.value();
        }
    }
    return upgrade;
}

// The stored values are checked before any table changes, so that the reads come together ahead
// of the writes (one round trip for those on the server kind, see upgradeInTransaction).
Outcome runPlan(db::Connection &connection, const UpgradePlan &plan)
{
    for (const TableUpgrade &table : plan.tables)
        for (const UserColumn &column : table.retypedColumns)
            if (const Outcome fits = CheckStoredValues(connection, table.table, column); !fits)
                return fits;
    for (const TableUpgrade &table : plan.tables) {
        for (const QString &statement : table.statements)
            if (!connection.exec(statement))
                return failedStatement(connection, statement);
        if (const Outcome changed = ChangeColumnTypes(connection, table.table, table.retypedColumns); !changed)
            return changed;
    }
    if (plan.changedTables.isEmpty())
        return {};
    return StoreDictionary(connection, plan.setDictionary, QStringLiteral("GG_TB_ZB"), QStringLiteral("GG_TB_MX"), plan.changedTables);
}

// The column lists of the decimals table end in "," so that a search for "<column>," matches whole names.
Outcome closeDecimalsColumnLists(db::Connection &connection)
{
    const QString statement = QStringLiteral("update GG_TB_XS set FW = %1 where FW <> '' and FW not like '%,'")
                                  .arg(connection.concatSql({QStringLiteral("FW"), QStringLiteral("','")}));
    return connection.exec(statement) ? Outcome() : failedStatement(connection, statement);
}

Outcome markBackOfficeFormats(db::Connection &connection)
{
    QList<std::pair<QString, QString>> attributes;
    if (!connection.forEachRow(QStringLiteral("select ShortName, Attribute from GG_PZ where ShortName in ('XSD','XTD')"), {},
                               [&](const db::Row &row) { attributes.append({row.value(0).toString(), row.value(1).toString()}); }))
        return Outcome::failure(connection.lastError());
    const QString statement = QStringLiteral("update GG_PZ set Attribute = :a where ShortName = :s");
    for (const auto &[shortName, attribute] : attributes)
        if (const QString upgraded = UpgradedFormatAttribute(attribute); upgraded != attribute
            && !connection.exec(statement, {{QStringLiteral("a"), upgraded}, {QStringLiteral("s"), shortName}}))
            return failedStatement(connection, statement);
    return {};
}

// Passwords that older data stored in clear (operators, the administrator, member cards) take the
// protected form, since a clear value no longer matches at a login.
Outcome protectClearPasswords(db::Connection &connection)
{
    static const QList<std::pair<QString, QString>> columns{{QStringLiteral("BM_YG"), QStringLiteral("MM")},
                                                           {QStringLiteral("GG_XTBL"), QStringLiteral("AdminPassword")},
                                                           {QStringLiteral("HY_CARD"), QStringLiteral("MM")}};
    // Which of them the set has, in one catalog read: the schema of a table costs two on the server kind.
    QStringList names;
    for (const auto &[table, column] : columns)
        names << db::Connection::quoted(connection.isSQLite() ? table : table.toLower());
    const QString present = connection.isSQLite()
        ? QStringLiteral("select upper(name) from sqlite_master where type = 'table' and upper(name) in (%1)").arg(names.join(QLatin1Char(',')))
        : QStringLiteral("select upper(c.relname) from pg_class c where %1 and c.relname in (%2)").arg(OwnServerTables, names.join(QLatin1Char(',')));
    QStringList tables;
    if (!connection.forEachRow(present, {}, [&](const db::Row &row) { tables << row.value(0).toString(); }))
        return Outcome::failure(connection.lastError());
    // The distinct values of every present column in one read, each row naming its column by position.
    QStringList selects;
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (const auto &[table, column] = columns[i]; tables.contains(table))
            selects << QStringLiteral("select %1, %2 from %3 where %2 <> ''").arg(i).arg(column, table);
    if (selects.isEmpty())
        return {};
    QList<std::pair<qsizetype, QString>> clear;
    if (!connection.forEachRow(selects.join(QStringLiteral(" union ")), {}, [&](const db::Row &row) {
            const QString stored = row.value(1).toString();
            if (!IsProtectedPassword(stored))
                clear.append({row.value(0).toInt(), stored});
        }))
        return Outcome::failure(connection.lastError());
    for (const auto &[at, password] : clear) {
        const auto &[table, column] = columns[at];
        const QString statement = QStringLiteral("update ") + table + QStringLiteral(" set ") + column + QStringLiteral(" = :p where ") + column
                                  + QStringLiteral(" = :c");
        const QString digest = ProtectPassword(password);
        if (digest.isEmpty())
            return Outcome::failure(QStringLiteral("密码无法加密保存"));
        if (!connection.exec(statement, {{QStringLiteral("p"), digest}, {QStringLiteral("c"), password}}))
            return failedStatement(connection, statement);
    }
    return {};
}

Outcome stampVersion(db::Connection &connection)
{
    const QString statement = QStringLiteral("update GG_XTBL set SoftVersion = :v");
    return connection.exec(statement, {{QStringLiteral("v"), ProgramVersion}}) ? Outcome() : failedStatement(connection, statement);
}

// The plan (when there is one) and the fixed steps, in one transaction.
Outcome upgradeSteps(db::Connection &connection, const UpgradePlan *plan)
{
    db::Transaction transaction(connection);
    if (plan)
        if (Outcome planned = runPlan(connection, *plan); !planned)
            return planned;
    for (const auto step : {closeDecimalsColumnLists, markBackOfficeFormats, protectClearPasswords, stampVersion})
        if (Outcome stepped = step(connection); !stepped)
            return stepped;
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}

// On the server kind the writes between two reads go together (a round trip each costs more than
// most of them); should that run fail, it is rolled back and run again a statement at a time, so
// that the failure names its statement.
Outcome upgradeInTransaction(db::Connection &connection, const UpgradePlan *plan)
{
    if (!connection.isSQLite()) {
        const bool done = [&] {
            db::DeferredWrites together(connection);
            return upgradeSteps(connection, plan).ok();
        }();
        connection.invalidateSchema(); // the tables changed, or their change was rolled back
        if (done)
            return {};
    }
    const Outcome done = upgradeSteps(connection, plan);
    connection.invalidateSchema();
    if (!done)
        return Outcome::failure(FailurePrefix + done.message());
    return {};
}

// --- print-format folders -----------------------------------------------------------------------

bool isPlainFolderName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

QStringList formatNames(db::Connection &connection, const QString &table)
{
    QStringList names;
    connection.forEachRow(QStringLiteral("select distinct FullName from ") + table, {}, [&](const db::Row &row) {
        const QString name = row.value(0).toString().trimmed();
        if (isPlainFolderName(name))
            names << name;
    });
    return names;
}

// Moves the folder's files for which `take` holds into `target` (with its trailing "/").
void moveFiles(const QString &folder, const QString &target, const std::function<bool(const QString &)> &take, QStringList &unmoved)
{
    QDir().mkpath(target);
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (take(file.fileName()) && !QFile::rename(file.filePath(), target + file.fileName()))
            unmoved << file.filePath();
}

void moveAreaFiles(db::Connection &connection, const PrintArea &area, QStringList &unmoved)
{
    const QString root = AppDir + area.folder + QLatin1Char('/');
    const QStringList names = formatNames(connection, area.registry);
    for (const QString &name : names) {
        const QByteArray prefix = text::toGbk(name).left(10);
        moveFiles(root, root + name + QLatin1Char('/'), [&](const QString &file) { return text::toGbk(file).startsWith(prefix); }, unmoved);
    }
    for (const QString &name : names) {
        moveFiles(root + name, CustomFormatFolder(area, name), [](const QString &) { return true; }, unmoved);
        QDir(root).rmdir(name); // stays while anything is left in it
    }
}

} // namespace

QStringList MovePrintFormatFiles(db::Connection &connection)
{
    QStringList unmoved;
    for (const QString &code : {QStringLiteral("DJ"), QStringLiteral("BB")})
        moveAreaFiles(connection, PrintAreaOf(code), unmoved);
    return unmoved;
}

Outcome CheckUpgradableVersion(db::Connection &connection)
{
    QSqlQuery row;
    if (!connection.run(row, QStringLiteral("select SoftVersion from GG_XTBL")))
        return Outcome::failure(FailurePrefix + connection.lastError());
    if (!row.next())
        return Outcome::failure(FailurePrefix + QStringLiteral("系统参数表没有记录，读不出帐套版本"));
    const QString version = row.value(0).toString().trimmed();
    if (version.isEmpty())
        return {};
    if (version > ProgramVersion)
        return Outcome::failure(QStringLiteral("帐套版本[%1]高于本程序的版本[%2]，请先升级程序！").arg(version, ProgramVersion));
    if (version < OldestUpgradableVersion)
        return Outcome::failure(QStringLiteral("帐套版本[%1]不是本程序建立的帐套版本，不能升级！").arg(version));
    return {};
}

QString UpgradePlan::scriptText(int kind) const
{
    QStringList lines;
    for (const TableUpgrade &table : tables) {
        lines << table.statements;
        for (const UserColumn &column : table.retypedColumns)
            lines << (kind == db::SQLite ? QStringLiteral("// 数据表%1复制后替换：%2 %3").arg(table.table, column.name, declaredType(column))
                                         : QStringLiteral("alter table %1 alter column %2 type %3").arg(table.table, column.name, declaredType(column)));
    }
    if (lines.isEmpty())
        return {};
    return QStringLiteral("[DB]\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

Result<UpgradePlan> PlanUpgrade(db::Connection &connection, const Dictionary &registry)
{
    QList<const DictTable *> used;
    for (const DictTable *wanted : registry.tablesById())
        if (DictFlag(wanted->isUse))
            used << wanted;
    const Result<QStringList> compared = tablesToCompare(connection, used);
    if (!compared)
        return compared.outcome();
    UpgradePlan plan;
    if (compared.value().isEmpty())
        return plan;
    Dictionary had;
    if (const Outcome loaded = had.loadFromDatabase(connection, QStringLiteral("GG_TB_ZB"), QStringLiteral("GG_TB_MX"), compared.value()); !loaded)
        return loaded;
    const bool keepsUserTypes = std::any_of(UserColumnTables().begin(), UserColumnTables().end(),
                                            [&](const QString &table) { return compared.value().contains(table.toUpper()); });
    const Result<QStringList> userColumns = keepsUserTypes ? userColumnNames(connection) : Result<QStringList>(QStringList());
    if (!userColumns)
        return userColumns.outcome();
    const Result<SetColumns> tables = setColumns(connection, compared.value());
    if (!tables)
        return tables.outcome();
    QHash<QString, const DictTable *> hadByName; // the first table of a name, as Dictionary::table finds it
    for (const DictTable &table : had.tables())
        if (!hadByName.contains(table.name.toUpper()))
            hadByName.insert(table.name.toUpper(), &table);
    const QSet<QString> comparedNames(compared.value().begin(), compared.value().end());
    for (const DictTable *wanted : used) {
        if (!comparedNames.contains(wanted->name.toUpper()))
            continue;
        DictTable stored;
        const DictTable *before = hadByName.value(wanted->name.toUpper());
        const Result<TableUpgrade> table = planTable(connection, *wanted, before, tables.value(), userColumns.value(), stored);
        if (!table)
            return table.outcome();
        if (!before || !sameDictionaryRows(*before, stored))
            plan.changedTables << stored.name;
        plan.setDictionary.replaceTable(stored);
        if (!table.value().statements.isEmpty() || !table.value().retypedColumns.isEmpty())
            plan.tables << table.value();
    }
    return plan;
}

Outcome CheckUpgradeAllowed(db::Connection &connection)
{
    const Result<bool> others = OthersInAccountSet(connection);
    if (!others)
        return Outcome::failure(FailurePrefix + others.outcome().message());
    if (others.value())
        return Outcome::failure(FailurePrefix + QStringLiteral("其他用户正在使用当前帐套，请让他们先退出"));
    return CheckUpgradableVersion(connection);
}

Outcome RunUpgrade(db::Connection &connection, const UpgradePlan &plan)
{
    if (const Outcome allowed = CheckUpgradeAllowed(connection); !allowed)
        return allowed;
    return upgradeInTransaction(connection, &plan);
}

Outcome RunUpgradeSteps(db::Connection &connection)
{
    return upgradeInTransaction(connection, nullptr);
}

QString UpgradedFormatAttribute(const QString &attribute)
{
    QString text = attribute.trimmed();
    if (text.endsWith(QLatin1Char('?')))
        text.chop(1);
    if (!text.contains(QStringLiteral("后台")))
        text += QStringLiteral("－后台");
    return text;
}

ScriptRun RunLoadedScript(db::Connection &main, db::Connection &registry, const QString &script)
{
    ScriptRun run;
    db::Connection *target = &main;
    for (const QString &rawLine : script.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("//")))
            continue;
        if (line.compare(QLatin1String("[DB]"), Qt::CaseInsensitive) == 0 || line.compare(QLatin1String("[ZT]"), Qt::CaseInsensitive) == 0) {
            target = line.compare(QLatin1String("[DB]"), Qt::CaseInsensitive) == 0 ? &main : &registry;
            continue;
        }
        if (!target->isOpen())
            continue; // a registry section while the registry is closed
        if (target->exec(line))
            ++run.applied;
        else
            run.failures << line + QStringLiteral("：") + target->lastError();
    }
    main.invalidateSchema();
    return run;
}
