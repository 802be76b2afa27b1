/*
 * Takes the text typed into the console and either computes it as arithmetic or runs it as one
 * statement on the account database. Arithmetic goes through a small parser that works on the text
 * alone and gives a value or nothing. A statement passes a check for semicolons and then the
 * database's own parser before anything runs; after that a query runs under a read-only guard and
 * a change in its own transaction. Both log the outcome once the guard or transaction has ended
 * and turn database errors into one general message.
 */
#include "core/SqlConsole.h"

#include "core/OperationLog.h"
#include "platform/loader/Libpq.h"
#include "platform/text/TextCodec.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <optional>

namespace {

// Recursive descent over  sum := product (('+'|'-') product)*,  product := factor (('*'|'/') factor)*,
// factor := ('+'|'-') factor | number | '(' sum ')'.
class Calculator {
public:
    // Only a reference to the text is kept, so the text must outlive the calculator.
    explicit Calculator(const QString &text) : m_text(text) {}

    // The value counts only when the whole text was used: "1+2)" parses as 3 but stops before the
    // ")", so it is refused. A result too large for a double is refused as well.
    std::optional<long double> evaluate()
    {
        const std::optional<long double> value = sum();
        skipBlanks();
        if (!value || m_pos != m_text.size() || !std::isfinite(double(*value)))
            return std::nullopt;
        return value;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    // Blanks are skipped even when c does not follow, but a character is consumed only on a match,
    // so callers can try one operator after another.
    bool take(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Works from left to right, so "8-3-2" is (8-3)-2 = 3. Products are read whole first, which
    // makes "1+2*3" 7. An operand that cannot be read empties value and ends the loop.
    std::optional<long double> sum()
    {
        std::optional<long double> value = product();
        while (value) {
            if (take(QLatin1Char('+')))
                value = combine(value, product(), [](long double a, long double b) { return a + b; });
            else if (take(QLatin1Char('-')))
                value = combine(value, product(), [](long double a, long double b) { return a - b; });
            else
                break;
        }
        return value;
    }
    std::optional<long double> product()
    {
        std::optional<long double> value = factor();
        while (value) {
            if (take(QLatin1Char('*'))) {
                value = combine(value, factor(), [](long double a, long double b) { return a * b; });
            } else if (take(QLatin1Char('/'))) {
                const std::optional<long double> divisor = factor();
                // Tested before dividing, as a zero divisor would otherwise give an infinity or a
                // NaN that later steps carry on.
                if (!divisor || *divisor == 0)
                    return std::nullopt;
                value = *value / *divisor;
            } else {
                break;
            }
        }
        return value;
    }
    // A sign applies to the factor after it and may be repeated: "2*-3" is -6 and "--2" is 2.
    std::optional<long double> factor()
    {
        if (take(QLatin1Char('-'))) {
            const std::optional<long double> value = factor();
            return value ? std::optional<long double>(-*value) : std::nullopt;
        }
        if (take(QLatin1Char('+')))
            return factor();
        if (take(QLatin1Char('('))) {
            const std::optional<long double> value = sum();
            return value && take(QLatin1Char(')')) ? value : std::nullopt;
        }
        skipBlanks();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
            ++m_pos;
        bool ok = false;
        const double number = m_text.mid(start, m_pos - start).toDouble(&ok);
        return ok ? std::optional<long double>(number) : std::nullopt;
    }
    template <typename Op>
    static std::optional<long double> combine(std::optional<long double> a, std::optional<long double> b, Op op)
    {
        return a && b ? std::optional<long double>(op(*a, *b)) : std::nullopt;
    }

    const QString &m_text;
    qsizetype m_pos = 0;
};

// At most ten decimals, without trailing zeros: 0.1+0.2 gives 0.3.
QString NumberText(long double value)
{
    // The fixed ten decimals guarantee a point, which stops the loop below from eating the zeros
    // of a whole number: 100 becomes "100.0000000000", then "100.", then "100".
    QString text = QString::number(double(value), 'f', 10);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative value rounds to "-0.0000000000", which is stripped to "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString Seconds(const QElapsedTimer &clock)
{
    // Whole seconds, cut off rather than rounded: 1999 ms gives 1.
    return QString::number(clock.elapsed() / 1000);
}

// GG_LOG.CONTENT holds 200 characters: the outcome first, then as much of the statement as fits.
void LogStatement(const QString &sql, bool succeeded)
{
    const QString head = succeeded ? QStringLiteral("迷你分析器执行成功：") : QStringLiteral("迷你分析器执行失败：");
    WriteLog(QString(head + sql.simplified()).left(200));
}

// A query's column width: its label or its widest value, at most 40 bytes (wider values stick out).
int DisplayWidth(const QString &label, const QList<QStringList> &rows, int column)
{
    int width = text::gbkLength(label);
    for (const QStringList &row : rows)
        width = std::max(width, text::gbkLength(row[column]));
    return std::min(width, 40);
}

QString PaddedLine(const QStringList &values, const QList<int> &widths)
{
    QString line;
    for (int i = 0; i < values.size(); ++i)
        line += PadToWidth(values[i], widths[i]);
    return line;
}

// Semicolons at the end are dropped together with the blanks between them, so "select 1; ;"
// passes. A doubled quote inside a literal flips quoted twice and leaves it as it was, so the ";"
// in 'it''s;' still counts as quoted.
Outcome SingleStatementRule(const QString &text)
{
    QString body = text.trimmed();
    while (body.endsWith(QLatin1Char(';')))
        body = body.chopped(1).trimmed();
    bool quoted = false;
    for (const QChar c : std::as_const(body)) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (c == QLatin1Char(';') && !quoted)
            return Outcome::failure(QStringLiteral("一次只能执行一条语句！"));
    }
    return {};
}

// The text parses as one statement, by the database's own parser, so that quoting the rule above
// does not know ($$...$$, "...") cannot hide a second one. The server kind's text goes to libpq's
// prepare, which (the extended protocol) takes a single command; the driver's own prepare would
// pass the text to PREPARE in the simple protocol, where every command of it runs. The embedded
// kind's driver refuses any text after the first statement when it prepares.
bool ParsesAsOneStatement(db::Connection &connection, const QString &sql)
{
    if (connection.isSQLite())
        return true;
    // The driver's handle is a QVariant holding the PGconn pointer, so data() points to that
    // pointer and has to be dereferenced once.
    auto *handle = *static_cast<PGconn *const *>(connection.database().driver()->handle().data());
    // The empty name makes this the unnamed statement, which the next unnamed prepare replaces, so
    // nothing has to be deallocated. It is only parsed here, not executed; a syntax error fails
    // here too.
    PGresult *result = libpq::PQprepare(handle, "", sql.toUtf8().constData(), 0, nullptr);
    const bool single = libpq::PQresultStatus(result) == PGRES_COMMAND_OK;
    libpq::PQclear(result);
    return single;
}

bool RunOneStatement(db::Connection &connection, QSqlQuery &query, const QString &sql)
{
    query = QSqlQuery(connection.database());
    // Has to be set before the statement runs; it spares the driver from caching rows, which are
    // read once from first to last.
    query.setForwardOnly(true);
    return query.prepare(sql) && query.exec();
}

} // namespace

bool IsStatementText(const QString &text, bool withSelect)
{
    const QString lower = text.trimmed().toLower();
    for (const char *word : {"update", "delete", "insert", "alter", "drop"})
        if (lower.startsWith(QLatin1String(word)))
            return true;
    return withSelect && lower.startsWith(QLatin1String("select"));
}

QString PadToWidth(const QString &text, int width)
{
    const int length = text::gbkLength(text);
    // Width 5 and "ab" give four blanks, six bytes in all; the extra one separates the columns.
    return length > width ? text : text + QString(width + 1 - length, QLatin1Char(' '));
}

Result<QString> EvaluateExpression(const QString &text)
{
    const std::optional<long double> value = Calculator(text).evaluate();
    if (!value)
        return Outcome::failure(ConsoleCommandError);
    return QString(text + QLatin1Char('=') + NumberText(*value));
}

// Only a refusal is logged here. A text that passes is logged later with its real outcome, so it
// does not get two entries.
Outcome CheckSingleStatement(const QString &text)
{
    const Outcome single = SingleStatementRule(text);
    if (!single)
        LogStatement(text, false);
    return single;
}

namespace {

// The text rule, then the database's parser: a second statement is refused and logged before
// anything runs.
Outcome CheckOneStatement(db::Connection &connection, const QString &sql)
{
    if (const Outcome single = CheckSingleStatement(sql); !single)
        return single;
    if (ParsesAsOneStatement(connection, sql))
        return {};
    LogStatement(sql, false);
    return Outcome::failure(ConsoleCommandError);
}

} // namespace

Result<QStringList> RunConsoleQuery(db::Connection &connection, const QString &sql)
{
    if (const Outcome single = CheckOneStatement(connection, sql); !single)
        return single;
    // Read-only for the statement's whole run: a select calling a function that writes fails.
    const bool guarded = connection.isSQLite() ? connection.exec(QStringLiteral("PRAGMA query_only = 1"))
                                               : connection.begin() && connection.exec(QStringLiteral("SET TRANSACTION READ ONLY"));
    QElapsedTimer clock;
    clock.start();
    QSqlQuery query;
    QStringList labels;
    QList<QStringList> rows;
    // When the guard could not be set up, the statement is not run at all.
    const bool ran = guarded && RunOneStatement(connection, query, sql);
    if (ran) {
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            labels << record.fieldName(i);
        // All rows are held as text, because the column widths depend on the widest value and must
        // be known before the first line is laid out. A null becomes an empty text.
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < record.count(); ++i)
                row << query.value(i).toString();
            rows << row;
        }
    }
    // Closes the result before the guard is lifted; the rows have already been copied.
    query.finish();
    if (connection.isSQLite())
        (void)connection.exec(QStringLiteral("PRAGMA query_only = 0"));
    else
        connection.rollback();
    // Logged only after the guard is gone: an entry written on this connection before would be
    // refused under query_only or lost in the rollback.
    LogStatement(sql, ran);
    if (!ran)
        return Outcome::failure(ConsoleCommandError);
    // An empty result is logged as a success but reaches the caller as a failure carrying this
    // message.
    if (rows.isEmpty())
        return Outcome::failure(QStringLiteral("无符合条件的数据！"));

    QList<int> widths;
    for (int i = 0; i < labels.size(); ++i)
        widths << DisplayWidth(labels[i], rows, i);
    const QString header = PaddedLine(labels, widths);
    // Widths 2 and 3 give a header of (2+1)+(3+1) = 7 bytes, hence seven dashes.
    const QString dashes(text::gbkLength(header), QLatin1Char('-'));
    QStringList lines{dashes, header, dashes};
    for (const QStringList &row : std::as_const(rows))
        lines << PaddedLine(row, widths);
    // lines.last() is still the last data row here, which exists because empty results have
    // returned above. It can be longer than the header when a value exceeds the 40-byte limit.
    lines << QString(text::gbkLength(lines.last()), QLatin1Char('-'));
    lines << QStringLiteral("本次查询耗时%1秒,共%2条记录").arg(Seconds(clock)).arg(rows.size());
    return lines;
}

Result<QString> RunConsoleChange(db::Connection &connection, const QString &sql)
{
    if (const Outcome single = CheckOneStatement(connection, sql); !single)
        return single;
    QElapsedTimer clock;
    clock.start();
    QSqlQuery query;
    // Each step runs only if the one before it succeeded. The comma expression closes the query
    // before the commit and passes on only the commit's result.
    const bool ran = connection.begin() && RunOneStatement(connection, query, sql) && (query.finish(), connection.commit());
    if (!ran)
        connection.rollback();
    // Follows the commit or rollback, so that the entry of a failed statement is not rolled back
    // with it.
    LogStatement(sql, ran);
    if (!ran)
        return Outcome::failure(ConsoleCommandError);
    return QStringLiteral("操作成功(耗时%1秒)！").arg(Seconds(clock));
}
