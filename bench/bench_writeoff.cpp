// Approving a write-off of 50 + 50 and 500 + 500 lines (advances received against deliveries; the
// stored header locked, every advance and delivery row read again with a lock in one key order,
// checked and moved, the partner's two balances and the header written, in one transaction),
// every second run reversing it, beside the same work on the bare sqlite3 or libpq API in the same
// run on a second database of the kind (bench/interleaved.h gives "bare_ms", "ratio" and
// "us_per_line", per line of both lists). PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/settlement_posting.h"
#include "core/Dictionary.h"
#include "core/Numbering.h"
#include "settlement/WriteOff.h"
#include "testing/AccountSet.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using settlement_bench::cents;
using settlement_bench::must;

// An approval moves an item from 100 open to 90 and its reversal brings it back to 100, so
// alternating runs never use the items up, however many iterations are made.
constexpr double Open = 100, Settled = 10;
const QDateTime Day(QDate(2026, 3, 2), QTime());

// The partner, count advances received and count deliveries, each open 100.
void fillOpenItems(db::Connection &connection, int count)
{
    // Both balances start at the sum of the rows inserted below, so partner and documents agree:
    // 50 rows of 100 give 5000 in YINSYE and in YUSYE, and WLYE, the first less the second, is 0.
    must(connection, QStringLiteral("insert into BM_WLDW (BM,MC,DWLX,QY_FLAG,LLBM,YINSYE,YUSYE,YINFYE,YUFYE,WLYE) "
                                    "values ('P1','张三',2,'T','01',:open,:open,0,0,0)"),
         {{QStringLiteral("open"), Open * count}});
    db::Transaction transaction(connection);
    for (int i = 0; i < count; ++i) {
        // Padding to five digits makes text order equal to numeric order: 7 gives A00007 and
        // D00007, which sort before A00010 and D00010. fillBaseline builds its DJID values the
        // same way and has to stay in step.
        const QString n = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        must(connection,
             QStringLiteral("insert into SKD_ZB (ID,RQ,DWBM,BMBM,SH,BJ,ZJE,EJS,WJS) values (:id,:rq,'P1','01','T','T',:open,0,:open)"),
             {{QStringLiteral("id"), QString(QStringLiteral("A") + n)}, {QStringLiteral("rq"), Day}, {QStringLiteral("open"), Open}});
        must(connection,
             QStringLiteral("insert into XSD_ZB (ID,RQ,DWBM,BMBM,SH,YJS,EJS,WJS) values (:id,:rq,'P1','01','T',:open,0,:open)"),
             {{QStringLiteral("id"), QString(QStringLiteral("D") + n)}, {QStringLiteral("rq"), Day}, {QStringLiteral("open"), Open}});
    }
    if (!transaction.commit())
        qFatal("open items: %s", qPrintable(connection.lastError()));
}

// The write-off as its window leaves it: both lists built, every line at 10, saved.
std::unique_ptr<SettlementDocument> savedWriteOff(db::Connection &connection)
{
    auto document = std::make_unique<SettlementDocument>(WriteOffDocumentKind(), connection);
    if (!document->openHeader(DocNumberPrefix() + QStringLiteral("0001")) || !document->openLines())
        qFatal("write-off: %s", qPrintable(connection.lastError()));
    document->startNew({});
    db::Dataset &header = document->header;
    header.edit();
    header[QStringLiteral("RQ")].setValue(Day);
    header[QStringLiteral("LX")].setValue(0);
    for (auto [field, value] : {std::pair{"DWBM", "P1"}, std::pair{"DWMC", "张三"}, std::pair{"BMBM", "01"}})
        header[QLatin1String(field)].setValue(QString::fromUtf8(value));
    header.post();
    // 1 and 2 are the two lists that fillBaseline stores as POS 1 for advances and POS 2 for
    // deliveries.
    for (int list : {1, 2})
        if (!LoadWriteOffList(*document, list, WriteOffKindOf(0), QDate(1899, 1, 1), true))
            qFatal("lists: %s", qPrintable(connection.lastError()));
    // The loop goes over pointers so that the edits reach the document's own two datasets.
    for (db::Dataset *lines : {&document->lines, &document->secondLines})
        for (bool more = lines->first(); more; more = lines->next()) {
            lines->edit();
            (*lines)[QStringLiteral("XJS")].setValue(Settled);
            lines->post();
        }
    if (const Outcome saved = document->save(QStringLiteral("预收冲应收：张三"), true); !saved)
        qFatal("save: %s", qPrintable(saved.message()));
    if (!document->openPartner(QStringLiteral("P1")))
        qFatal("partner: %s", qPrintable(connection.lastError()));
    return document;
}

// The baseline's database: the same tables and rows, the write-off as stored.
void fillBaseline(db::Connection &connection, int kind, int count, const QString &id)
{
    // These are the five tables that Statements reads or writes. They have to exist before
    // fillOpenItems, which inserts into three of them.
    for (const char *table : {"SKD_ZB", "XSD_ZB", "HXD_ZB", "HXD_MX", "BM_WLDW"})
        must(connection, CreateTableSql(*testing::ShippedDictionary().table(QLatin1String(table)), kind));
    fillOpenItems(connection, count);
    // SH starts as 'F' because the first timed step is an approval, and headerAwaits turns it down
    // on any other flag.
    must(connection, QStringLiteral("insert into HXD_ZB (ID,RQ,DWBM,BMBM,SH,LX) values (:id,:rq,'P1','01','F',0)"),
         {{QStringLiteral("id"), id}, {QStringLiteral("rq"), Day}});
    db::Transaction transaction(connection);
    // XH repeats across the lists and POS tells them apart: i = 0 stores XH 1 twice, once for
    // A00000 and once for D00000.
    for (int i = 0; i < count; ++i)
        for (auto [pos, kindCode, prefix] : {std::tuple{1, "SKD", "A"}, std::tuple{2, "XSD", "D"}})
            must(connection, QStringLiteral("insert into HXD_MX (ID,XH,POS,DJLX,DJID,XJS) values (:id,:xh,:pos,:kind,:djid,:xjs)"),
                 {{QStringLiteral("id"), id}, {QStringLiteral("xh"), i + 1}, {QStringLiteral("pos"), pos},
                  {QStringLiteral("kind"), QString::fromLatin1(kindCode)},
                  {QStringLiteral("djid"), QString(QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')))},
                  {QStringLiteral("xjs"), Settled}});
    if (!transaction.commit())
        qFatal("write-off lines: %s", qPrintable(connection.lastError()));
}

// The write-off's approval on a bare API, written once over the statements by role.
enum Statement { Header, Lines, Advance, MoveAdvance, Delivery, MoveDelivery, Partner, MovePartner, Stamp };
// The order must match the Statement enum, whose values are the indexes passed to run(). The four
// reads marked true are of rows that settleBare updates later in the same transaction; the lines
// are read without a lock because nothing here changes them. Sorting them by DJLX and DJID fixes
// the order in which document rows are locked: SKD before XSD, then by ID.
const std::vector<settlement_bench::BareSql> Statements{
    {"select SH from HXD_ZB where ID=?", true},
    {"select POS, DJLX, DJID, XJS from HXD_MX where ID=? order by DJLX, DJID", false},
    {"select EJS, WJS from SKD_ZB where ID=?", true},
    {"update SKD_ZB set EJS=?, WJS=? where ID=?", false},
    {"select EJS, WJS from XSD_ZB where ID=?", true},
    {"update XSD_ZB set EJS=?, WJS=? where ID=?", false},
    {"select YUSYE, YINSYE from BM_WLDW where BM='P1'", true},
    {"update BM_WLDW set YUSYE=?, YINSYE=?, WLYE=? where BM='P1'", false},
    {"update HXD_ZB set SH=?, SHR=?, ZJE=? where ID=?", false},
};

// Approval and reversal share this path and differ in the flag expected, the limit checked and the
// sign of the change. It has to run inside inTransaction: a false return halfway leaves rows
// already moved, and the rollback there undoes them.
bool settleBare(settlement_bench::BareStatements &bare, const std::string &id, bool approving)
{
    settlement_bench::BareRows rows;
    if (!bare.headerAwaits(Header, id, approving))
        return false;
    if (!bare.run(Lines, {id}, &rows))
        return false;
    // A copy is needed because the loop below reuses rows for each document it reads, which would
    // wipe the list being walked.
    const settlement_bench::BareRows lines = rows;
    double t1 = 0;
    for (const auto &line : lines) {
        const bool advance = line[1] == "SKD";
        const double amount = std::stod(line[3]);
        // A select that finds nothing still succeeds, so the row count is what catches a line
        // whose document is missing.
        if (!bare.run(advance ? Advance : Delivery, {line[2]}, &rows) || rows.size() != 1)
            return false;
        const double settled = std::stod(rows[0][0]), open = std::stod(rows[0][1]);
        // Approval may take no more than is still open, and reversal may give back no more than
        // was settled. Equality passes: reversing 10 against a settled 10 is accepted.
        if (approving ? amount > open : amount > settled)
            return false;
        // With 0 settled and 100 open, approving 10 stores 10 and 90; the reversal then has a
        // change of -10 and stores 0 and 100. The two columns always add up to the same total.
        const double change = approving ? amount : -amount;
        if (!bare.run(advance ? MoveAdvance : MoveDelivery,
                      {std::to_string(cents(settled + change)), std::to_string(cents(open - change)), line[2]}, nullptr))
            return false;
        // The total comes from list 1 alone, since both lists carry the same sum. With 50 lines of
        // 10 in each it is 500; adding list 2 as well would take 1000 off the partner.
        if (line[0] == "1")
            t1 += amount;
    }
    if (!bare.run(Partner, {}, &rows) || rows.size() != 1)
        return false;
    // The sign is the reverse of the one used per document, because approval lowers both balances:
    // 5000 and 5000 become 4500 and 4500. Their difference, written to WLYE, therefore does not
    // move.
    const double change = approving ? -t1 : t1;
    const double advances = std::stod(rows[0][0]) + change, receivable = std::stod(rows[0][1]) + change;
    return bare.run(MovePartner, {std::to_string(cents(advances)), std::to_string(cents(receivable)), std::to_string(cents(receivable - advances))},
                    nullptr)
        && bare.run(Stamp, {approving ? "T" : "F", "管理员", std::to_string(cents(t1)), id}, nullptr);
}

// The preparation below is outside the timed loop. Each call builds fresh databases, so the
// write-off is unapproved when approveAndReverse starts, even if an earlier call ended on an
// approval.
void BM_ApproveWriteOff(benchmark::State &state, int kind)
{
    const int count = int(state.range(0));
    testing::AccountSet ours(kind);
    must(ours.connection(), QStringLiteral("insert into BM_BM (BM,MC,CC,QY_FLAG) values ('01','总店',0,'T')"));
    must(ours.connection(), QStringLiteral("insert into GG_PZ (ShortName,FullName) values ('HXD','核销单')"));
    fillOpenItems(ours.connection(), count);
    const std::unique_ptr<SettlementDocument> writeOff = savedWriteOff(ours.connection());
    const QString id = writeOff->storedId();
    // Declared ahead of bare, so that the bare connection is closed before the database object is
    // destroyed.
    testing::TempDatabase theirsDatabase(kind);
    std::unique_ptr<db::Connection> baseline = theirsDatabase.connect();
    fillBaseline(*baseline, kind, count, id);
    // The filling connection is dropped before OpenBare makes its own, so the baseline is timed
    // with no second connection from this function on its database.
    baseline.reset();
    const std::unique_ptr<settlement_bench::BareStatements> bare = settlement_bench::OpenBare(kind, theirsDatabase, Statements);
    const std::string bareId = id.toStdString();
    // The line count is doubled because count is per list: 50 means 100 lines moved, and
    // "us_per_line" divides by 100.
    settlement_bench::approveAndReverse(
        state, 2 * count, *writeOff, [&](bool forward) { return ApplyWriteOff(*writeOff, forward, true); },
        [&](bool forward) { return bare->inTransaction([&] { return settleBare(*bare, bareId, forward); }); });
}

} // namespace

int main(int argc, char **argv)
{
    return settlement_bench::run(argc, argv, "BM_ApproveWriteOff", BM_ApproveWriteOff, {50, 500});
}
