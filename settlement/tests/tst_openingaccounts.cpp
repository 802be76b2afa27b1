// Opening account balances on a new document of the shipped chart: amounts rolled up to the
// class rows, the opening balance by side, the trial balance's rounding, and the take-over from
// approved opening partner balances and opening stock on both database kinds.
#include "settlement/OpeningAccounts.h"

#include "core/Numbering.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QtTest>

namespace {

// A new document with a line for every enabled account of the shipped chart.
struct Document {
    explicit Document(int kind) : set(kind, testing::BaseData::Formal) {}
    void start()
    {
        QVERIFY(document.openHeader("QK1").ok());
        QVERIFY(document.openLines().ok());
        document.startNew({});
        QVERIFY(AppendAccountLines(set.connection(), document.lines).ok());
    }
    int row(const QString &path)
    {
        const int found = index.rowOf(path);
        [&] { QVERIFY2(found >= 0, qPrintable(path)); }();
        return found;
    }
    // An amount as the operator types it (empty clears it), then rolled up.
    void type(const QString &path, const QString &field, const QString &text)
    {
        const int at = row(path);
        db::Dataset &lines = document.lines;
        lines.setRecNo(at + 1);
        lines[field].setValue(OpeningAmountValue(text));
        RollUpSubjectAmounts(lines, index, at, *OpeningAmountColumnOf(field));
    }
    // The amount as the grid shows it: empty for none.
    QString shown(const QString &path, const QString &field)
    {
        const QVariant value = document.lines.valueAt(row(path), document.lines.fieldIndex(field));
        return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 2);
    }

    testing::AccountSet set;
    SettlementDocument document{OpeningAccountsKind()};
    OpeningLineIndex index{document.lines};
};

// "path:FIELD=text;..." into its parts.
QList<QStringList> entries(const QString &text)
{
    QList<QStringList> parts;
    for (const QString &entry : text.split(u';', Qt::SkipEmptyParts)) {
        const QString path = entry.section(u':', 0, 0), rest = entry.section(u':', 1);
        parts.append({path, rest.section(u'=', 0, 0), rest.section(u'=', 1)});
    }
    return parts;
}

const QString Input = "2221,222101,22210101"; // 进项税额: a debit account on level 3 under credit accounts

} // namespace

class TestOpeningAccounts : public QObject {
    Q_OBJECT
private slots:
    // The lines of a new document: every enabled account, indented by its path's depth, the
    // class rows at the margin.
    void chartLines()
    {
        Document doc(db::SQLite);
        doc.start();
        QCOMPARE(doc.document.lines.recordCount(), doc.set.scalar("select count(*) from BM_KM where QY_FLAG='T'").toInt());
        db::Dataset &lines = doc.document.lines;
        for (auto [path, name, parent] : {std::tuple{"2", "负债类", "*"}, std::tuple{"2221", "    应交税费", "2"},
                                          std::tuple{"2221,222101,22210101", "            进项税额", "2221,222101"}}) {
            lines.setRecNo(doc.row(path) + 1);
            QCOMPARE(lines["KMMC"].asString(), QString(name));
            QCOMPARE(lines["FL"].asString(), QString(parent));
        }
    }

    // Amounts typed in order, then every listed amount as shown (empty: none, never 0).
    void rollUp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("level 3 into every parent")
            << Input + ":NC_JF=100"
            << Input + ":YE_JF=100;" + Input + ":YE_DF=;2221,222101:NC_JF=100;2221,222101:YE_JF=100;2221:NC_JF=100;"
                   "2221:YE_JF=100;2:NC_JF=100;2:YE_JF=100;2:YE_DF=";
        QTest::newRow("cleared: parents emptied")
            << Input + ":NC_JF=100;" + Input + ":NC_JF="
            << Input + ":NC_JF=;" + Input + ":YE_JF=;2221,222101:NC_JF=;2221,222101:YE_JF=;2221:NC_JF=;2:NC_JF=;2:YE_JF=";
        QTest::newRow("0 empties") << Input + ":NC_JF=100;" + Input + ":NC_JF=0" << Input + ":NC_JF=;2:NC_JF=;2:YE_JF=";
        QTest::newRow("credit account") << "2001:NC_JF=30;2001:NC_DF=10" << "2001:YE_JF=20;2001:YE_DF=;2:NC_JF=30;2:NC_DF=10;2:YE_JF=20";
        QTest::newRow("credit balance") << "2001:NC_DF=50;2001:LJ_JF=20;2001:LJ_DF=5"
                                        << "2001:YE_DF=35;2001:YE_JF=;2:LJ_JF=20;2:LJ_DF=5;2:YE_DF=35";
        QTest::newRow("children summed, each column apart")
            << Input + ":NC_JF=100;2221,222101,22210105:NC_DF=40;2221,222101,22210105:LJ_DF=2.5"
            << "2221,222101:NC_JF=100;2221,222101:NC_DF=40;2221,222101:LJ_DF=2.50;2221,222101:YE_JF=57.50;"
               "2221:YE_JF=57.50;2:YE_JF=57.50";
    }
    void rollUp()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Document doc(db::SQLite);
        doc.start();
        for (const QStringList &entry : entries(typed))
            doc.type(entry[0], entry[1], entry[2]);
        for (const QStringList &entry : entries(expected)) {
            const QString value = entry[2].isEmpty() ? QString() : QString::number(entry[2].toDouble(), 'f', 2);
            QVERIFY2(doc.shown(entry[0], entry[1]) == value, qPrintable(entry.join(u' ') + " shows " + doc.shown(entry[0], entry[1])));
        }
    }

    // Deleting a line takes its amounts out of its parents first.
    void deletedLineLowersParents()
    {
        Document doc(db::SQLite);
        doc.start();
        doc.type(Input, "NC_JF", "100");
        doc.type("2221,222101,22210105", "NC_JF", "30");
        ClearLineAmounts(doc.document.lines, doc.index, doc.row(Input));
        QVERIFY(doc.document.lines.remove());
        doc.index.invalidate();
        QCOMPARE(doc.shown("2221,222101", "NC_JF"), QString("30.00"));
        QCOMPARE(doc.shown("2", "NC_JF"), QString("30.00"));
        QCOMPARE(doc.shown("2", "YE_JF"), QString("30.00"));
    }

    // A − B − E of the class lines; the cost and profit classes take no part.
    void trialBalance_data()
    {
        QTest::addColumn<QString>("equity");
        QTest::addColumn<double>("difference");
        QTest::addColumn<bool>("balanced");
        QTest::newRow("equal") << "40" << 0.0 << true;
        QTest::newRow("-0.01") << "40.01" << -0.01 << true;
        QTest::newRow("+0.01") << "39.99" << 0.01 << false;
        QTest::newRow("-0.02") << "40.02" << -0.02 << false;
    }
    void trialBalance()
    {
        QFETCH(QString, equity);
        QFETCH(double, difference);
        QFETCH(bool, balanced);
        Document doc(db::SQLite);
        doc.start();
        doc.type("1001", "NC_JF", "100");
        doc.type("2001", "NC_DF", "60");
        doc.type("3001", "NC_DF", equity);
        doc.type("5001,500101", "LJ_DF", "999");
        doc.type("4001", "NC_JF", "7");
        const OpeningTrialBalance balance = TrialBalanceOf(doc.document.lines, doc.index);
        QCOMPARE(balance.assets, 100.0);
        QCOMPARE(balance.liabilities, 60.0);
        QCOMPARE(balance.equity, equity.toDouble());
        QCOMPARE(balance.difference, difference);
        QCOMPARE(balance.balanced(), balanced);
    }

    // The difference counts as zero when truncating 100 × difference + 0.5 gives 0.
    void differenceRounding_data()
    {
        QTest::addColumn<double>("difference");
        QTest::addColumn<bool>("zero");
        for (auto [name, value, zero] : {std::tuple{"-0.01", -0.01, true}, std::tuple{"+0.005", 0.005, false},
                                         std::tuple{"-0.015", -0.015, false}, std::tuple{"+0.004", 0.004, true},
                                         std::tuple{"-0.0149", -0.0149, true}, std::tuple{"0", 0.0, true},
                                         std::tuple{"+0.01", 0.01, false}, std::tuple{"-1.00", -1.0, false}})
            QTest::newRow(name) << value << zero;
    }
    void differenceRounding()
    {
        QFETCH(double, difference);
        QFETCH(bool, zero);
        QCOMPARE(DifferenceCountsAsZero(difference), zero);
    }

    // The take-over from the approved opening documents only, one detail line per partner or
    // department however many documents hold it, taken twice without a second line.
    void takeOver_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("details"); // detail lines of the account afterwards
        testing::forEachKind([](int kind, const QString &db) {
            QTest::newRow(qPrintable(db + ": advances with member cards"))
                << kind << "预收账款"
                << "2203,2203C01:NC_DF=500;2203,2203C01:YE_DF=500;2203:NC_DF=500;2203:YE_DF=500;2:NC_DF=570;2:YE_DF=570" << 1;
            QTest::newRow(qPrintable(db + ": receivables")) << kind << "应收账款" << "1122,1122C01:NC_JF=80;1122,1122K02:NC_JF=1000;1122:NC_JF=1080;1:YE_JF=1080" << 2;
            QTest::newRow(qPrintable(db + ": stock per department"))
                << kind << "库存商品" << "1405,140501:NC_JF=400;1405,140501:YE_JF=400;1405:NC_JF=400;1:NC_JF=400" << 1;
            QTest::newRow(qPrintable(db + ": payables without partner details")) << kind << "应付账款" << "2202:NC_DF=70;2:NC_DF=70" << 0;
        });
    }
    void takeOver()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, account);
        QFETCH(QString, expected);
        QFETCH(int, details);
        Document doc(kind);
        testing::AccountSet &set = doc.set;
        for (auto [id, flag] : {std::pair{"W1", "T"}, std::pair{"W2", "T"}, std::pair{"W3", "F"}})
            set.insert("QCWLD_ZB", {{"ID", id}, {"SH", flag}});
        int xh = 0;
        for (auto [id, partner, name, kindName, open] :
             {std::tuple{"W1", "C01", "张三", "预收账款", 300}, std::tuple{"W2", "C01", "张三", "会员充值", 200},
              std::tuple{"W3", "C01", "张三", "预收账款", 1000}, std::tuple{"W1", "C01", "张三", "应收账款", 80},
              std::tuple{"W2", "K02", "李四", "应收账款", 1000}, std::tuple{"W1", "G01", "王五", "应付账款", 90}})
            set.insert("QCWLD_MX", {{"ID", id}, {"XH", ++xh}, {"DWBM", partner}, {"DWMC", name}, {"KXLX", kindName}, {"WJS", open}});
        for (auto [id, flag, amount] : {std::tuple{"K1", "T", 150}, std::tuple{"K2", "T", 250}, std::tuple{"K3", "F", 999}})
            set.insert("QCKCD_ZB", {{"ID", id}, {"SH", flag}, {"BMBM", "01"}, {"BMMC", "总店"}, {"ZJE", amount}});
        // The shipped chart keeps partner details on every partner account: one without them.
        set.connection().exec("update BM_KM set FZ_DW='F' where BM='2202'");
        doc.start();
        doc.type("2202", "NC_DF", "70");
        const TakeOverAccount *taken = TakeOverAccountOf(account);
        QVERIFY(taken);
        for (int times = 0; times < 2; ++times) {
            const Result<int> row = TakeOverBalances(set.connection(), doc.document.lines, doc.index, *taken);
            QVERIFY2(row.ok(), qPrintable(row.message()));
            QCOMPARE(doc.document.lines.recNo(), row.value() + 1); // on the account's line
        }
        for (const QStringList &entry : entries(expected))
            QVERIFY2(doc.shown(entry[0], entry[1]) == QString::number(entry[2].toDouble(), 'f', 2),
                     qPrintable(entry.join(u' ') + " shows " + doc.shown(entry[0], entry[1])));
        db::Dataset &lines = doc.document.lines;
        const QString path = lines["KMID"].asString();
        int found = 0;
        QString previous;
        for (bool more = lines.first(); more; more = lines.next()) {
            QVERIFY(previous < lines["KMID"].asString()); // sorted by KMID
            previous = lines["KMID"].asString();
            if (lines["FL"].asString() == path && lines["KMID"].asString().startsWith(path + ",")) {
                ++found;
                QCOMPARE(lines["KMMC"].asString().left(8), QString(8, u' '));
                QCOMPARE(lines["FX"].asString(), QString(taken->stock ? "借" : (path.startsWith(u'1') ? "借" : "贷")));
                QVERIFY(!lines[taken->stock ? "BMBM" : "DWBM"].asString().isEmpty());
            }
        }
        QCOMPARE(found, details);
    }

    // The index after the take-over's lines were placed among the others (partners given out of
    // order, under an account that sorts before most of the chart): every line found at its row,
    // every parent's children in order, and an amount typed on a line that moved rolls up.
    void indexAfterTakeOver_data()
    {
        QTest::addColumn<int>("kind");
        testing::forEachKind([](int kind, const QString &db) { QTest::newRow(qPrintable(db)) << kind; });
    }
    void indexAfterTakeOver()
    {
        KV_FETCH_KIND(kind);
        Document doc(kind);
        testing::AccountSet &set = doc.set;
        set.insert("QCWLD_ZB", {{"ID", "W1"}, {"SH", "T"}});
        int xh = 0;
        for (auto [partner, name, amount] : {std::tuple{"K09", "赵六", 40}, std::tuple{"A01", "钱七", 30}, std::tuple{"C05", "孙八", 20}})
            set.insert("QCWLD_MX", {{"ID", "W1"}, {"XH", ++xh}, {"DWBM", partner}, {"DWMC", name}, {"KXLX", "预收账款"}, {"WJS", amount}});
        doc.start();
        doc.type(Input, "NC_JF", "5");
        const Result<int> taken = TakeOverBalances(set.connection(), doc.document.lines, doc.index, *TakeOverAccountOf("预收账款"));
        QVERIFY2(taken.ok(), qPrintable(taken.message()));
        db::Dataset &lines = doc.document.lines;
        const int id = lines.fieldIndex("KMID"), parent = lines.fieldIndex("FL");
        QHash<QString, QList<int>> children;
        for (int row = 0; row < lines.recordCount(); ++row) {
            QCOMPARE(doc.index.rowOf(lines.valueAt(row, id).toString()), row);
            children[lines.valueAt(row, parent).toString()].append(row);
        }
        for (auto at = children.cbegin(); at != children.cend(); ++at)
            QCOMPARE(doc.index.childrenOf(at.key()), at.value());
        QCOMPARE(doc.shown("2203,2203A01", "NC_DF"), QString("30.00"));
        QCOMPARE(doc.shown("2203", "NC_DF"), QString("90.00"));
        doc.type(Input, "NC_JF", "100");
        QCOMPARE(doc.shown("2221,222101", "NC_JF"), QString("100.00"));
        QCOMPARE(doc.shown("2", "NC_DF"), QString("90.00"));
        QCOMPARE(doc.shown("2", "NC_JF"), QString("100.00"));
    }

    // A new document's save writes its lines without numbering them; the take-over's lines with it.
    void saved_data()
    {
        QTest::addColumn<int>("kind");
        testing::forEachKind([](int kind, const QString &name) { QTest::newRow(qPrintable(name)) << kind; });
    }
    void saved()
    {
        KV_FETCH_KIND(kind);
        Document doc(kind);
        doc.start();
        doc.type(Input, "NC_JF", "100");
        const Outcome stored = doc.document.save({}, true);
        QVERIFY2(stored.ok(), qPrintable(stored.message()));
        const QString id = doc.document.storedId();
        QCOMPARE(doc.set.scalar("select count(*) from QCKMD_MX where ID=:ID", {{"ID", id}}).toInt(), doc.document.lines.recordCount());
        QCOMPARE(doc.set.scalar("select NC_JF from QCKMD_MX where ID=:ID and KMID='2'", {{"ID", id}}).toDouble(), 100.0);
        QVERIFY(doc.document.openHeader(id).value());
        QVERIFY(doc.document.openLines().ok());
        QCOMPARE(doc.document.lines["KMID"].asString(), QString("1"));
    }
};

QTEST_GUILESS_MAIN(TestOpeningAccounts)
#include "tst_openingaccounts.moc"
