#include "accountsets/DatabaseUpgrade.h"
#include "core/DataModule.h"
#include "core/Passwords.h"
#include "core/PrintFormats.h"
#include "core/Registry.h"
#include "core/SetPresence.h"
#include "core/Settings.h"

#include "platform/text/TextCodec.h"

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

// The upper-case column names of every table of the set by upper-case table name, read at once (a
// schema read per table costs round trips on the server kind), a row per table.
using SetColumns = QHash<QString, QSet<QString>>;
Result<SetColumns> setColumns(db::Connection &connection)
{
    const QString sql = connection.isSQLite()
        ? QStringLiteral("select m.name, group_concat(p.name, ',') from sqlite_master m join pragma_table_info(m.name) p "
                         "where m.type = 'table' group by m.name")
        : QStringLiteral("select c.relname, array_to_string(array(select a.attname from pg_attribute a where a.attrelid = c.oid "
                         "and a.attnum > 0 and not a.attisdropped), ',') from pg_class c where %1").arg(OwnServerTables);
    SetColumns columns;
    if (!connection.forEachRow(sql, {}, [&](const db::Row &row) {
            const QStringList names = row.value(1).toString().toUpper().split(QLatin1Char(','), Qt::SkipEmptyParts);
            columns.insert(row.value(0).toString().toUpper(), QSet<QString>(names.begin(), names.end()));
        }))
        return Outcome::failure(connection.lastError());
    return columns;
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

Outcome runPlan(db::Connection &connection, const UpgradePlan &plan)
{
    for (const TableUpgrade &table : plan.tables) {
        for (const QString &statement : table.statements)
            if (!connection.exec(statement))
                return failedStatement(connection, statement);
        for (const UserColumn &column : table.retypedColumns)
            if (const Outcome fits = CheckStoredValues(connection, table.table, column); !fits)
                return fits;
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
        if (!connection.exec(statement, {{QStringLiteral("a"), UpgradedFormatAttribute(attribute)}, {QStringLiteral("s"), shortName}}))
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
    for (const auto &[table, column] : columns) {
        if (!tables.contains(table))
            continue;
        QStringList clear;
        if (!connection.forEachRow(QStringLiteral("select distinct ") + column + QStringLiteral(" from ") + table + QStringLiteral(" where ")
                                       + column + QStringLiteral(" <> ''"),
                                   {}, [&](const db::Row &row) {
                                       const QString stored = row.value(0).toString();
                                       if (!IsProtectedPassword(stored))
                                           clear << stored;
                                   }))
            return Outcome::failure(connection.lastError());
        const QString statement = QStringLiteral("update ") + table + QStringLiteral(" set ") + column + QStringLiteral(" = :p where ") + column
                                  + QStringLiteral(" = :c");
        for (const QString &password : clear) {
            const QString digest = ProtectPassword(password);
            if (digest.isEmpty())
                return Outcome::failure(QStringLiteral("密码无法加密保存"));
            if (!connection.exec(statement, {{QStringLiteral("p"), digest}, {QStringLiteral("c"), password}}))
                return failedStatement(connection, statement);
        }
    }
    return {};
}

Outcome stampVersion(db::Connection &connection)
{
    const QString statement = QStringLiteral("update GG_XTBL set SoftVersion = :v");
    return connection.exec(statement, {{QStringLiteral("v"), ProgramVersion}}) ? Outcome() : failedStatement(connection, statement);
}

// The plan (when there is one) and the fixed steps, in one transaction.
Outcome upgradeInTransaction(db::Connection &connection, const UpgradePlan *plan)
{
    const Outcome done = [&]() -> Outcome {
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
    }();
    connection.invalidateSchema(); // the tables changed, or their change was rolled back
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
    UpgradePlan plan;
    const Outcome loaded = plan.setDictionary.loadFromDatabase(connection, QStringLiteral("GG_TB_ZB"), QStringLiteral("GG_TB_MX"));
    if (!loaded)
        return loaded;
    const Result<QStringList> userColumns = userColumnNames(connection);
    if (!userColumns)
        return userColumns.outcome();
    const Result<SetColumns> tables = setColumns(connection);
    if (!tables)
        return tables.outcome();
    const Dictionary had = plan.setDictionary;
    QHash<QString, const DictTable *> hadByName; // the first table of a name, as Dictionary::table finds it
    for (const DictTable &table : had.tables())
        if (!hadByName.contains(table.name.toUpper()))
            hadByName.insert(table.name.toUpper(), &table);
    for (const DictTable *wanted : registry.tablesById()) {
        if (!DictFlag(wanted->isUse))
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
