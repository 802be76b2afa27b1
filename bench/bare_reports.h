#pragma once
// What the report benchmarks share: a history written by set-based inserts, and the bare
// sqlite3 / libpq program that runs a report's statements with the same bound values and reads
// every column of every row.
#include "bench/BenchRun.h"
#include "bench/Series.h"
#include "bench/bare_kind.h"
#include "bench/interleaved.h"
#include "core/ReportRules.h"
#include "core/Startup.h"
#include "core/Settings.h"
#include "platform/db/Connection.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <memory>
#include <vector>

namespace bench {

// Approved documents of one kind: count headers of the partner, each with lines of the goods
// ("i" numbers the lines).
struct Documents {
    QString kind; // "XSD" ...
    QString prefix;
    int count;
    int lines;
    QString partner;
    QString goods;
    QString lineColumns; // after SL, JE
    QString lineValues;
};

inline void insertDocuments(db::Connection &c, const Documents &d)
{
    insertSeries(c, d.kind + "_ZB", "ID, RQ, DWBM, DWMC, BMBM, BMMC, JBRBM, JBRMC, SH",
                 code(c, d.prefix, "i") + ", " + day(c, "i") + ", " + d.partner + ", '往来单位', '0101', '一号门店', 'E1', '张三', 'T'",
                 d.count);
    insertSeries(c, d.kind + "_MX", "ID, XH, SPBM, SL, JE" + d.lineColumns,
                 code(c, d.prefix, QStringLiteral("i / %1").arg(d.lines)) + QStringLiteral(", i % %1 + 1, ").arg(d.lines) + d.goods
                     + ", 2, 20" + d.lineValues,
                 d.count * d.lines);
}

// Named parameters in the order the text names them; "$n" in their place for libpq.
struct BareStatement {
    std::string sqliteText;
    std::string postgresText;
    std::vector<std::string> names;  // ":rq1" ...
    std::vector<std::string> values; // in the order of names
};

inline std::string storedText(const QVariant &value)
{
    return (value.typeId() == QMetaType::QDateTime ? value.toDateTime().toString("yyyy-MM-dd hh:mm:ss") : value.toString())
        .toStdString();
}

inline BareStatement bareStatement(const ReportStatement &statement)
{
    static const QRegularExpression parameter(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    BareStatement bare;
    bare.sqliteText = statement.sql.toStdString();
    QString postgres;
    qsizetype last = 0;
    for (auto match = parameter.globalMatch(statement.sql); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        bare.names.push_back(found.captured(0).toStdString());
        bare.values.push_back(storedText(statement.params.value(found.captured(1))));
        postgres += statement.sql.mid(last, found.capturedStart() - last) + QStringLiteral("$%1").arg(bare.names.size());
        last = found.capturedEnd();
    }
    bare.postgresText = QString(postgres + statement.sql.mid(last)).toStdString();
    return bare;
}

class BareReader {
public:
    explicit BareReader(const db::ConnectionParams &params)
    {
        if (params.kind == db::SQLite)
            sqlite3_open_v2(params.filePath.toUtf8().constData(), &m_sqlite, SQLITE_OPEN_READONLY, nullptr);
        else
            m_postgres = PQconnectdb(BareConninfo(params).c_str());
    }
    ~BareReader()
    {
        if (m_sqlite)
            sqlite3_close(m_sqlite);
        if (m_postgres)
            PQfinish(m_postgres);
    }
    // Every statement run, every column of every row read; false on a failure.
    bool read(const std::vector<BareStatement> &statements)
    {
        return readRows(statements, [](size_t, int columns, const auto &text) {
            for (int column = 0; column < columns; ++column)
                benchmark::DoNotOptimize(text(column));
        });
    }
    // Every statement run, each row handed to row(statement number, column count, text of a
    // column: nullptr when null); false on a failure.
    template <typename Row>
    bool readRows(const std::vector<BareStatement> &statements, Row row)
    {
        for (size_t i = 0; i < statements.size(); ++i)
            if (!(m_sqlite ? readSqlite(statements[i], i, row) : readPostgres(statements[i], i, row)))
                return false;
        return true;
    }

private:
    template <typename Row>
    bool readSqlite(const BareStatement &statement, size_t number, Row &row)
    {
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v2(m_sqlite, statement.sqliteText.c_str(), -1, &prepared, nullptr) != SQLITE_OK)
            return false;
        for (size_t i = 0; i < statement.names.size(); ++i)
            sqlite3_bind_text(prepared, sqlite3_bind_parameter_index(prepared, statement.names[i].c_str()),
                              statement.values[i].c_str(), -1, SQLITE_STATIC);
        const auto text = [&](int column) { return reinterpret_cast<const char *>(sqlite3_column_text(prepared, column)); };
        int step;
        while ((step = sqlite3_step(prepared)) == SQLITE_ROW)
            row(number, sqlite3_column_count(prepared), text);
        sqlite3_finalize(prepared);
        return step == SQLITE_DONE;
    }
    template <typename Row>
    bool readPostgres(const BareStatement &statement, size_t number, Row &row)
    {
        std::vector<const char *> values;
        for (const std::string &value : statement.values)
            values.push_back(value.c_str());
        PGresult *result = PQexecParams(m_postgres, statement.postgresText.c_str(), int(values.size()), nullptr,
                                        values.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
        for (int r = 0; ok && r < PQntuples(result); ++r) {
            const auto text = [&](int column) -> const char * {
                return PQgetisnull(result, r, column) ? nullptr : PQgetvalue(result, r, column);
            };
            row(number, PQnfields(result), text);
        }
        PQclear(result);
        return ok;
    }

    sqlite3 *m_sqlite = nullptr;
    PGconn *m_postgres = nullptr;
};

// The history of the kind, made once by the fill; one account set lives at a time (each scripts
// the boxes), so the benchmarks run kind by kind. Reset before the application ends.
class ReportHistory {
public:
    explicit ReportHistory(void (*fill)(db::Connection &), testing::BaseData baseData = testing::BaseData::None)
        : m_fill(fill), m_baseData(baseData)
    {
    }
    testing::AccountSet *of(int kind)
    {
        if (kind != m_kind) {
            m_set.reset();
            m_set = std::make_unique<testing::AccountSet>(kind, m_baseData);
            m_fill(m_set->connection());
            m_kind = kind;
        }
        return m_set.get();
    }
    void reset()
    {
        m_set.reset();
        m_kind = -1;
    }

private:
    void (*m_fill)(db::Connection &);
    testing::BaseData m_baseData;
    std::unique_ptr<testing::AccountSet> m_set;
    int m_kind = -1;
};

// True, the benchmark skipped, when it runs on PostgreSQL and no server is named.
inline bool serverMissing(benchmark::State &state)
{
    if (state.range(0) != db::PostgreSQL || testing::postgresAvailable())
        return false;
    state.SkipWithError(NoServer);
    return true;
}

// Our fill of the report beside the bare program reading the same statements, interleaved.
inline void measureReport(benchmark::State &state, testing::AccountSet *set, int lines,
                          const QList<ReportStatement> &statements,
                          const std::function<Outcome(db::Connection &, db::Dataset &)> &fill)
{
    std::vector<BareStatement> bare;
    for (const ReportStatement &statement : statements)
        bare.push_back(bareStatement(statement));
    BareReader reader(set->database().params());
    db::Dataset rows;
    interleaved(
        state, lines, [] {},
        [&] {
            const Outcome filled = fill(set->connection(), rows);
            if (!filled)
                qWarning("%s", qPrintable(filled.message()));
            return bool(filled);
        },
        [&] { return reader.read(bare); });
    state.counters["rows"] = rows.recordCount();
}

// The body of a report benchmark program: run as the administrator, the history freed before
// the application ends.
inline int runReportBenchmarks(int argc, char **argv, ReportHistory &history)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SetProcessFormats(); // as the programs start
    CurrentLoginName = QStringLiteral("admin");
    CurrentOperatorCode = QStringLiteral("000");
    CurrentOperatorName = QStringLiteral("管理员");
    const int status = run(argc, argv);
    history.reset();
    return status;
}

} // namespace bench
