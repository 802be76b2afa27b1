/*
 * Loads, checks and saves the options of an account set and changes the database columns that
 * users define for four tables. RebuildUserColumns first does the checks that write nothing:
 * nobody else is in the account set, the definitions are valid, and the stored values fit the new
 * types. It then changes the tables and records the definitions in one transaction.
 * ChangeColumnTypes alters columns in place on PostgreSQL, while SQLite goes through a copy of the
 * table. SaveAccountOptions is a separate path with its own transaction; it stores option rows and
 * leaves the tables' columns alone. Failures travel back as an Outcome, and the first one ends the
 * work.
 */
#include "accountsets/AccountOptions.h"
#include "core/SetPresence.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// Width limits applied by checkRow: characters for a text column, total digits for a number.
// MaxDecimals is capped further by the column's own width.
constexpr int MaxTextWidth = 255;
constexpr int MaxNumberDigits = 28;
constexpr int MaxDecimals = 10;
// How many offending values an error message quotes.
constexpr int ValuesNamed = 3;

// Call it directly after the failing statement, because it reports the error the connection holds
// last.
Outcome failed(db::Connection &connection)
{
    return Outcome::failure(connection.lastError());
}

// --- checking the rows --------------------------------------------------------------------------

// The column names the dictionary gives the four tables, and the ones they have.
Result<QStringList> knownColumnNames(db::Connection &connection)
{
    // Names are kept in upper case because checkRow looks them up that way. Duplicates between the
    // dictionary and the tables do no harm, as the list is only searched.
    QStringList names;
    if (!connection.forEachRow(QStringLiteral("select MC from GG_TB_MX where TableName in ('RKD_MX','XDD_MX','XSD_MX','KC_KCDTB')"), {},
                               [&](const db::Row &row) { names << row.value(0).toString().toUpper(); }))
        return Outcome::failure(connection.lastError());
    for (const QString &table : UserColumnTables())
        if (connection.tableExists(table))
            for (const QString &column : connection.tableColumns(table))
                names << column.toUpper();
    return names;
}

// The order of the checks matters: the width's limit depends on a type already accepted, and the
// limit on decimals depends on an accepted width.
Outcome checkRow(const UserColumn &column, const QStringList &known)
{
    // The name is later written into SQL text, where it cannot be a bound parameter. Hence the
    // narrow pattern: a letter and up to 29 letters, digits or underscores.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,29}$"));
    const QString row = QStringLiteral("第%1行").arg(column.position);
    if (!identifier.match(column.name).hasMatch() || !known.contains(column.name.toUpper()))
        return Outcome::failure(QStringLiteral("%1[字段名]的值[%2]不是数据表的字段！").arg(row, column.name));
    if (column.type != TextColumnType && column.type != NumberColumnType)
        return Outcome::failure(QStringLiteral("%1[类型]的值[%2]应是字符型或数值型！").arg(row, column.type));
    bool isNumber = false;
    // An empty or non-numeric width leaves isNumber false and is refused together with widths out
    // of range.
    const int width = column.width.trimmed().toInt(&isNumber);
    const int widest = column.type == TextColumnType ? MaxTextWidth : MaxNumberDigits;
    if (!isNumber || width < 1 || width > widest)
        return Outcome::failure(QStringLiteral("%1[宽度]的值[%2]超出允许范围[1 - %3]！").arg(row, column.width).arg(widest));
    if (column.type == NumberColumnType) {
        const int decimals = column.decimals.trimmed().toInt(&isNumber);
        // Decimals are part of the total digits: width 4 allows at most 4 of them, width 12 stops
        // at 10.
        const int most = qMin(width, MaxDecimals);
        if (!isNumber || decimals < 0 || decimals > most)
            return Outcome::failure(QStringLiteral("%1[小数]的值[%2]超出允许范围[0 - %3]！").arg(row, column.decimals).arg(most));
    }
    return {};
}

// Expects a column that has passed checkRow, since text that is no number would turn into 0 here.
// Width 12 with 2 decimals gives numeric(12,2).
QString declaredTypeOf(const UserColumn &column)
{
    if (column.type == TextColumnType)
        return QStringLiteral("varchar(%1)").arg(column.width.trimmed().toInt());
    return QStringLiteral("numeric(%1,%2)").arg(column.width.trimmed().toInt()).arg(column.decimals.trimmed().toInt());
}

// A stored value that the new type would cut or could not read.
bool fitsNumber(const QString &text, int width, int decimals)
{
    // Either group of digits may be empty, so "5." and ".5" match; exponents and thousands
    // separators do not.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]*)(?:\\.([0-9]*))?$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true; // stored as null
    const QRegularExpressionMatch parts = number.match(trimmed);
    // The pattern also matches a lone sign or point, so at least one digit is asked for here.
    if (!parts.hasMatch() || (parts.captured(1).isEmpty() && parts.captured(2).isEmpty()))
        return false;
    QString whole = parts.captured(1), fraction = parts.captured(2);
    // Zeros at the outer ends take up no digits of the type: "007.50" counts as one whole digit
    // and one decimal.
    while (whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // numeric(12,2) leaves 12 - 2 = 10 whole digits. 0.125 is a misfit there, because its third
    // decimal would be rounded away.
    return whole.size() <= width - decimals && fraction.size() <= decimals;
}

} // namespace

namespace {

// On the server kind a text column declared no wider than the width holds no longer value.
bool serverHoldsToWidth(db::Connection &connection, const QString &table, const QString &column, int width)
{
    if (connection.isSQLite())
        return false; // the embedded kind stores text of any length whatever the declared width
    // Read from the catalog itself in one round trip: information_schema's view costs milliseconds.
    bool holds = false;
    // PostgreSQL keeps a varchar's length plus 4 in atttypmod, so varchar(20) has 24; without a
    // declared length it is not positive. Names are lowered because the server folds unquoted
    // names to lower case.
    connection.forEachRow(QStringLiteral("select a.atttypmod - 4 from pg_attribute a join pg_class c on c.oid = a.attrelid "
                                         "where c.relnamespace = current_schema()::regnamespace and c.relname = lower(:t) "
                                         "and a.attname = lower(:c) and a.atttypid = 'varchar'::regtype and a.atttypmod > 0"),
                          {{QStringLiteral("t"), table}, {QStringLiteral("c"), column}},
                          [&](const db::Row &row) { holds = row.value(0).toInt() <= width; });
    return holds;
}

// Up to ValuesNamed distinct stored values for which `fits` fails; the text rule is read in SQL,
// as only its misfits need to leave the database.
Result<QStringList> misfitValues(db::Connection &connection, const QString &table, const UserColumn &column, int width, int decimals)
{
    QStringList misfits;
    const bool text = column.type == TextColumnType;
    // Cast to text because the column may hold numbers now and become text, or the reverse; both
    // rules work on the written form.
    const QString value = QStringLiteral("cast(%1 as text)").arg(column.name);
    // For text the database filters and stops at the limit. For numbers the distinct values that
    // are not null are fetched, since fitsNumber can judge them only here.
    const QString sql = text ? QStringLiteral("select distinct %1 from %2 where length(%1) > :w limit %3").arg(value, table).arg(ValuesNamed)
                             : QStringLiteral("select distinct %1 from %2 where %3 is not null").arg(value, table, column.name);
    // The callback cannot end the reading, so once the list is full the remaining rows just pass
    // by untested.
    const bool read = connection.forEachRow(sql, text ? db::Params{{QStringLiteral("w"), width}} : db::Params{}, [&](const db::Row &row) {
        const QString stored = row.value(0).toString();
        if (misfits.size() < ValuesNamed && (text || !fitsNumber(stored, width, decimals)))
            misfits << stored;
    });
    if (!read)
        return failed(connection);
    return misfits;
}

} // namespace

// Only reads. The column must exist in the table and have a valid width, because its name goes
// into the SQL as it stands and an unreadable width would count as 0.
Outcome CheckStoredValues(db::Connection &connection, const QString &table, const UserColumn &column)
{
    const int width = column.width.trimmed().toInt();
    const int decimals = column.decimals.trimmed().toInt();
    // Widening needs no scan: a varchar(20) that becomes 30 wide cannot hold a longer value. Going
    // from 20 to 10 reads the table.
    if (column.type == TextColumnType && serverHoldsToWidth(connection, table, column.name, width))
        return {};
    const Result<QStringList> misfits = misfitValues(connection, table, column, width, decimals);
    if (!misfits)
        return misfits.outcome();
    if (misfits.value().isEmpty())
        return {};
    const QString rule = column.type == TextColumnType ? QStringLiteral("长于%1个字符").arg(width)
                                                       : QStringLiteral("不是数值或超出%1位整数、%2位小数").arg(width - decimals).arg(decimals);
    // The four texts are put in by one arg call, so a percent sign inside a stored value is not
    // taken for a placeholder.
    return Outcome::failure(
        QStringLiteral("数据表[%1]的字段[%2]中有%3的值：%4").arg(table, column.name, rule, misfits.value().join(QStringLiteral("，"))));
}

// --- changing the tables ------------------------------------------------------------------------------

namespace {

// The embedded kind changes a column's type by a copy of the table with the new types swapped in.
Outcome copyWithTypes(db::Connection &connection, const QString &table, const QHash<QString, QString> &types)
{
    // The lists columns and selected grow together, one entry per column, because the insert below
    // pairs them by position.
    QStringList definitions, key, columns, selected;
    QSqlQuery info;
    // The fields of table_info used below are 1 name, 2 type, 3 not null, 4 default and 5 place in
    // the primary key, which is 0 outside it.
    if (!connection.run(info, QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return failed(connection);
    while (info.next()) {
        const QString name = info.value(1).toString();
        // Keys are upper-case names. A column without an entry gives an empty string and keeps its
        // declared type.
        const QString changed = types.value(name.toUpper());
        QString definition = name + QLatin1Char(' ') + (changed.isEmpty() ? info.value(2).toString() : changed);
        if (info.value(3).toInt())
            definition += QStringLiteral(" not null");
        // The default comes back as SQL text, with a string's quotes included, so no quotes are
        // added.
        if (!info.value(4).isNull())
            definition += QStringLiteral(" default ") + info.value(4).toString();
        definitions << definition;
        if (info.value(5).toInt() > 0)
            key << name;
        columns << name;
        // Blank text becomes null for a number column; SQLite would otherwise keep it as text
        // there. This is why fitsNumber accepts blank values.
        selected << (changed.startsWith(QLatin1String("numeric")) ? QStringLiteral("nullif(trim(%1), '')").arg(name) : name);
    }
    if (!key.isEmpty())
        definitions << QStringLiteral("primary key (%1)").arg(key.join(QLatin1Char(',')));
    // Has to be read before the table is dropped. The index SQLite makes for a primary key has
    // null sql and is passed over; the key clause of the copy brings it back.
    QStringList indexes;
    // The indexes and triggers go with the dropped table; made again on the copy.
    if (!connection.forEachRow(QStringLiteral("select sql from sqlite_master where type in ('index', 'trigger') and tbl_name = :t and sql is not null"),
                               {{QStringLiteral("t"), table}}, [&](const db::Row &row) { indexes << row.value(0).toString(); }))
        return failed(connection);
    const QString copy = table + QStringLiteral("_rebuild");
    // Null means that the count itself failed, which is checked before anything is created.
    const QVariant before = connection.scalar(QStringLiteral("select count(*) from ") + table);
    // A copy left under this name would make the create fail, so it is dropped first.
    if (before.isNull() || !connection.exec(QStringLiteral("drop table if exists ") + copy)
        || !connection.exec(QStringLiteral("create table %1 (%2)").arg(copy, definitions.join(QLatin1Char(','))))
        || !connection.exec(QStringLiteral("insert into %1 (%2) select %3 from %4").arg(copy, columns.join(QLatin1Char(',')), selected.join(QLatin1Char(',')), table)))
        return failed(connection);
    // The last check while the original still exists; a different number of rows stops the work
    // before the drop.
    if (connection.scalar(QStringLiteral("select count(*) from ") + copy) != before)
        return Outcome::failure(QStringLiteral("数据表[%1]复制后的行数不符").arg(table));
    // The old table has to go first to free its name for the copy.
    if (!connection.exec(QStringLiteral("drop table ") + table) || !connection.exec(QStringLiteral("alter table %1 rename to %2").arg(copy, table)))
        return failed(connection);
    // Run after the rename, because the stored statements name the original table.
    for (const QString &index : indexes)
        if (!connection.exec(index))
            return failed(connection);
    return {};
}

} // namespace

// Missing columns are added with their final type and allow null, as existing rows have no value
// for them. The others are collected and retyped in one call, so SQLite copies the table once and
// not once per column.
Outcome ChangeTableColumns(db::Connection &connection, const QString &table, const QList<UserColumn> &columns)
{
    // Read before the additions, so a column just added is not retyped as well.
    const QStringList existing = connection.tableColumns(table);
    QList<UserColumn> retyped;
    for (const UserColumn &column : columns) {
        if (existing.contains(column.name, Qt::CaseInsensitive))
            retyped << column;
        else if (!connection.exec(QStringLiteral("alter table %1 add %2 %3 null").arg(table, column.name, declaredTypeOf(column))))
            return failed(connection);
    }
    return ChangeColumnTypes(connection, table, retyped);
}

// Run it inside a transaction, since a failure halfway leaves earlier steps done, on SQLite
// possibly with the table already dropped. Check the values with CheckStoredValues first. A name
// the table lacks is ignored on SQLite but fails on PostgreSQL.
Outcome ChangeColumnTypes(db::Connection &connection, const QString &table, const QList<UserColumn> &columns)
{
    if (connection.isSQLite()) {
        QHash<QString, QString> changedTypes;
        for (const UserColumn &column : columns)
            changedTypes.insert(column.name.toUpper(), declaredTypeOf(column));
        // With nothing to change the costly copy is skipped.
        return changedTypes.isEmpty() ? Outcome() : copyWithTypes(connection, table, changedTypes);
    }
    for (const UserColumn &column : columns) {
        const QString type = declaredTypeOf(column);
        // An explicit cast to varchar cuts longer text silently and one to numeric rounds extra
        // decimals, so the values must have been checked before. Casting to text first lets trim
        // work on a column that is already numeric.
        const QString as = column.type == NumberColumnType ? QStringLiteral("nullif(trim(%1::text), '')::%2").arg(column.name, type)
                                                           : QStringLiteral("%1::%2").arg(column.name, type);
        if (!connection.exec(QStringLiteral("alter table %1 alter column %2 type %3 using %4").arg(table, column.name, type, as)))
            return failed(connection);
    }
    return {};
}

namespace {

// Records a definition in two places: GG_ZD is found by position, GG_TB_MX by column name within
// the four tables. These are plain updates, so a definition without a matching row is passed over
// without an error.
Outcome recordColumns(db::Connection &connection, const QList<UserColumn> &columns)
{
    for (const UserColumn &column : columns) {
        const bool number = column.type == NumberColumnType;
        // Text columns store null decimals, whatever the definition still holds.
        const QVariant decimals = number ? QVariant(column.decimals.trimmed().toInt()) : QVariant();
        const db::Params values{{QStringLiteral("xh"), column.position}, {QStringLiteral("sm"), column.description},
                                {QStringLiteral("lx"), column.type}, {QStringLiteral("kd"), column.width.trimmed().toInt()},
                                {QStringLiteral("xsw"), decimals}};
        if (!connection.exec(QStringLiteral("update GG_ZD set SM = :sm, LX = :lx, KD = :kd, XSW = :xsw where XH = :xh"), values))
            return failed(connection);
        // The dictionary takes the database's type word, while GG_ZD keeps the type as the user
        // chose it.
        if (!connection.exec(QStringLiteral("update GG_TB_MX set KD = :kd, LX = :lx, XSW = :xsw where TableName in "
                                            "('RKD_MX','XDD_MX','XSD_MX','KC_KCDTB') and upper(MC) = :mc"),
                             {{QStringLiteral("kd"), column.width.trimmed().toInt()},
                              {QStringLiteral("lx"), number ? QStringLiteral("numeric") : QStringLiteral("varchar")},
                              {QStringLiteral("xsw"), decimals}, {QStringLiteral("mc"), column.name.toUpper()}}))
            return failed(connection);
    }
    return {};
}

} // namespace

// Tables are checked and changed in this order. The same four names are also written out in the
// SQL of knownColumnNames and recordColumns, so a change here has to be made there too.
const QStringList &UserColumnTables()
{
    static const QStringList tables{QStringLiteral("RKD_MX"), QStringLiteral("XDD_MX"), QStringLiteral("XSD_MX"), QStringLiteral("KC_KCDTB")};
    return tables;
}

// Blank text is valid and means no setting; SaveAccountOptions stores it as null. Otherwise a
// whole number from 0 to 4 is asked for.
Outcome CheckDecimalsText(const QString &label, const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    bool isNumber = false;
    const int value = text.trimmed().toInt(&isNumber);
    if (!isNumber)
        return Outcome::failure(QStringLiteral("[%1]的值[%2]不是合法的整数！").arg(label, text));
    if (value < 0 || value > 4)
        return Outcome::failure(QStringLiteral("[%1]的值[%2]超出允许范围[0 - 4]！").arg(label, text));
    return {};
}

Result<QList<UserColumn>> LoadUserColumns(db::Connection &connection)
{
    QList<UserColumn> columns;
    // The values are placed in UserColumn by position, so the select list has to keep the order of
    // its fields. Null width and decimals become empty text, which SaveAccountOptions turns back
    // into null.
    if (!connection.forEachRow(QStringLiteral("select XH, MC, SM, LX, KD, XSW from GG_ZD order by XH"), {}, [&](const db::Row &row) {
            columns.append({row.value(0).toInt(), row.value(1).toString(), row.value(2).toString(), row.value(3).toString(),
                            row.value(4).isNull() ? QString() : row.value(4).toString(),
                            row.value(5).isNull() ? QString() : row.value(5).toString()});
        }))
        return Outcome::failure(connection.lastError());
    return columns;
}

// Overwrites what was entered: a number column starts again at width 12 with 2 decimals. A text
// column loses its decimals but keeps its width.
void ApplyColumnTypeDefaults(UserColumn &column)
{
    if (column.type == NumberColumnType) {
        column.width = QStringLiteral("12");
        column.decimals = QStringLiteral("2");
    } else {
        column.decimals.clear();
    }
}

Outcome RebuildUserColumns(db::Connection &connection, const QList<UserColumn> &columns)
{
    // The question can fail by itself, and then the rebuild stops too instead of assuming that
    // nobody else is there.
    const Result<bool> others = OthersInAccountSet(connection);
    if (!others)
        return others.outcome();
    if (others.value())
        return Outcome::failure(QStringLiteral("其他用户正在使用当前帐套，请让他们先退出"));
    const Result<QStringList> known = knownColumnNames(connection);
    if (!known)
        return known.outcome();
    // The whole list is checked before any stored value is read, because the next step already
    // puts these names into SQL.
    for (const UserColumn &column : columns)
        if (const Outcome checked = checkRow(column, known.value()); !checked)
            return checked;
    QStringList tables;
    for (const QString &table : UserColumnTables())
        if (connection.tableExists(table))
            tables << table;
    // A column the table lacks has no values to check. Going through all tables before the
    // transaction means that a misfit in the last one leaves the first unchanged.
    for (const QString &table : tables)
        for (const UserColumn &column : columns)
            if (connection.tableColumns(table).contains(column.name, Qt::CaseInsensitive))
                if (const Outcome fits = CheckStoredValues(connection, table, column); !fits)
                    return fits;
    // The lambda limits the transaction's life: on every return it has ended before
    // invalidateSchema runs below.
    const Outcome done = [&]() -> Outcome {
        db::Transaction transaction(connection);
        for (const QString &table : tables)
            if (const Outcome changed = ChangeTableColumns(connection, table, columns); !changed)
                return changed;
        // Part of the same transaction, so the recorded definitions cannot differ from the tables
        // after a failure.
        if (const Outcome recorded = recordColumns(connection, columns); !recorded)
            return recorded;
        if (!transaction.commit())
            return failed(connection);
        return {};
    }();
    connection.invalidateSchema(); // the tables changed, or their change was rolled back
    return done;
}

namespace {

struct NamedColour {
    const char *name;
    QRgb rgb;
};
// Values are 0xRRGGBB with red in the high byte, the reverse of the byte order in the "$" text
// below.
const NamedColour StandardColours[] = {
    {"clBlack", 0x000000}, {"clMaroon", 0x800000}, {"clGreen", 0x008000}, {"clOlive", 0x808000},
    {"clNavy", 0x000080},  {"clPurple", 0x800080}, {"clTeal", 0x008080},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0xFF0000},   {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},  {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF}, {"clWhite", 0xFFFFFF},
};

} // namespace

// Transparency is masked out before the comparison, so a half-transparent red is still clRed and
// its alpha is lost.
QString ColourName(const QColor &colour)
{
    for (const NamedColour &standard : StandardColours)
        if ((colour.rgb() & 0xFFFFFF) == standard.rgb)
            return QLatin1String(standard.name);
    // Blue is written first: red 12, green 34 and blue 56 in hex give $00563412.
    return QStringLiteral("$00%1%2%3").arg(colour.blue(), 2, 16, QLatin1Char('0')).arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.red(), 2, 16, QLatin1Char('0')).toUpper();
}

// Reverses ColourName and ignores case in the names. Black is the answer for an unknown name, and
// for "$" text that is not a hex number.
QColor ColourFromName(const QString &name)
{
    for (const NamedColour &standard : StandardColours)
        if (name.compare(QLatin1String(standard.name), Qt::CaseInsensitive) == 0)
            return QColor::fromRgb(standard.rgb);
    bool ok = false;
    const uint bgr = name.startsWith(QLatin1Char('$')) ? name.mid(1).toUInt(&ok, 16) : 0;
    // Red is the lowest byte: $00563412 gives red 12, green 34 and blue 56 in hex.
    return ok ? QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)) : QColor(Qt::black);
}

Outcome SaveAccountOptions(db::Connection &connection, const AccountOptionRows &rows)
{
    // Checked before the transaction opens, so a bad entry is refused with nothing written.
    for (const auto &[position, text] : rows.decimals)
        if (const Outcome checked = CheckDecimalsText(QStringLiteral("保留小数位位数"), text); !checked)
            return checked;
    // The keys of systemRow become column names in the SQL text, so only names the table really
    // has are let through.
    const QStringList systemColumns = connection.tableColumns(QStringLiteral("GG_XTBL"));
    QStringList assignments;
    db::Params systemValues;
    for (auto value = rows.systemRow.cbegin(); value != rows.systemRow.cend(); ++value) {
        if (!systemColumns.contains(value.key(), Qt::CaseInsensitive))
            return Outcome::failure(QStringLiteral("系统参数表没有字段[%1]").arg(value.key()));
        // The column's name also serves as the name of its parameter; the value itself is bound.
        assignments << QStringLiteral("%1 = :%1").arg(value.key());
        systemValues.insert(value.key(), value.value());
    }
    // All updates from here on share this transaction, so a failure in a later table also undoes
    // the earlier ones.
    db::Transaction transaction(connection);
    for (const auto &[position, text] : rows.decimals)
        if (!connection.exec(QStringLiteral("update GG_TB_XS set XSW = :xsw where XH = :xh"),
                             {{QStringLiteral("xh"), position}, {QStringLiteral("xsw"), text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed().toInt())}}))
            return failed(connection);
    // Any number of captions other than four skips this update without an error and leaves GG_SX
    // as it is.
    if (rows.attributeCaptions.size() == 4
        && !connection.exec(QStringLiteral("update GG_SX set SX01 = :a, SX02 = :b, SX03 = :c, SX04 = :d"),
                            {{QStringLiteral("a"), rows.attributeCaptions[0]}, {QStringLiteral("b"), rows.attributeCaptions[1]},
                             {QStringLiteral("c"), rows.attributeCaptions[2]}, {QStringLiteral("d"), rows.attributeCaptions[3]}}))
        return failed(connection);
    // Stores the definitions only; the real columns follow in RebuildUserColumns. A blank width is
    // kept as null here, while recordColumns writes a number.
    for (const UserColumn &column : rows.userColumns)
        if (!connection.exec(QStringLiteral("update GG_ZD set SM = :sm, LX = :lx, KD = :kd, XSW = :xsw where XH = :xh"),
                             {{QStringLiteral("xh"), column.position}, {QStringLiteral("sm"), column.description}, {QStringLiteral("lx"), column.type},
                              {QStringLiteral("kd"), column.width.trimmed().isEmpty() ? QVariant() : QVariant(column.width.trimmed().toInt())},
                              {QStringLiteral("xsw"), column.decimals.trimmed().isEmpty() ? QVariant() : QVariant(column.decimals.trimmed().toInt())}}))
            return failed(connection);
    for (const auto &[id, code] : rows.accountCodes)
        if (!connection.exec(QStringLiteral("update GG_KM set KMBM = :code where ID = :id"), {{QStringLiteral("id"), id}, {QStringLiteral("code"), code}}))
            return failed(connection);
    // Without assignments the statement would end after "set" and be invalid. It has no where
    // clause, so it applies to every row of GG_XTBL.
    if (!assignments.isEmpty() && !connection.exec(QStringLiteral("update GG_XTBL set ") + assignments.join(QStringLiteral(", ")), systemValues))
        return failed(connection);
    if (!transaction.commit())
        return failed(connection);
    return {};
}
