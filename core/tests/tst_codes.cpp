/*
 * Checks the functions that propose, shorten and validate codes: the next free code, pinyin
 * initials, use of a code in documents, barcodes and the default member level. Tests that need
 * data make a fresh account set, insert the few rows that matter and call the function, which
 * finds the open set through global state and not through a parameter. Answers to the operator's
 * questions must be queued on set.ui() before the call; the texts shown are read from it
 * afterwards.
 */
#include "core/Codes.h"
#include "core/tests/GridTestTables.h"
#include "testing/AccountSet.h"

#include <QDir>
#include <QtTest>

namespace {

// A barcode library with two goods, at the default place of the program folder (the library is a
// database of its own, not an account set, so the test makes its table).
void makeLibrary(const QString &path)
{
    // SQLite can create the database file but not its folder, so the folder has to come first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto params = db::ConnectionParams::sqliteFile(path);
    params.createIfMissing = true;
    db::Connection library;
    QVERIFY2(library.open(params), qPrintable(library.lastError()));
    QVERIFY(library.exec("create table CodeBar (TM varchar(50) primary key, MC varchar(50), JLDW varchar(10), CD varchar(20))"));
    QVERIFY(library.exec("insert into CodeBar values ('6901234567892', '矿泉水', '瓶', '杭州')"));
    QVERIFY(library.exec("insert into CodeBar values ('6920000000001', '坏码', '个', '')")); // wrong check digit
}

} // namespace

class TestCodes : public QObject {
    Q_OBJECT
private slots:
    void incrementKeepsTheWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("next");
        QTest::newRow("padded") << "0009" << "0010";
        QTest::newRow("longer") << "99" << "100";
        QTest::newRow("plain") << "01010007" << "01010008";
        // Twenty nines exceed an unsigned 64-bit number, whose limit is about 1.8e19, so the sum
        // cannot go through an integer type.
        QTest::newRow("past 64 bits") << "99999999999999999999" << "100000000000000000000";
        QTest::newRow("empty") << "" << "";
        // Anything but plain digits gives an empty result, a leading sign included.
        QTest::newRow("not a number") << "01A" << "";
        QTest::newRow("signed") << "-5" << "";
    }
    void incrementKeepsTheWidth()
    {
        QFETCH(QString, text);
        QFETCH(QString, next);
        QCOMPARE(IncrementDecimalText(text), next);
    }

    void nextCode_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("proposal");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            // Starts a row with the kind already filled in and returns it, so that each line below
            // supplies the other six columns. The prefix in k keeps the row names of the two
            // databases apart.
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(k + name)) << kind; };
            // Category 0101 holds 01010001 and 01010007. The largest is raised by one; the gap
            // between them is not filled.
            row("next in category") << "" << "0101" << "0001" << "lb" << "BM_SP" << "01010008";
            row("first of an empty category") << "" << "0102" << "0001" << "lb" << "BM_SP" << "01020001";
            // A proposal not yet saved counts as taken when it is above the stored codes: 01010009
            // beats 01010007 and gives 01010010. The next row shows a lower proposal being
            // ignored.
            row("unsaved proposal above the largest") << "01010009" << "0101" << "0001" << "lb" << "BM_SP" << "01010010";
            row("proposal below the largest") << "01010002" << "0101" << "0001" << "lb" << "BM_SP" << "01010008";
            // The only code in this category is 0201 itself, with nothing after the prefix, so
            // there is no serial number to raise and the result is empty.
            row("empty serial") << "" << "0201" << "0001" << "lb" << "BM_SP" << "";
            // 03010001 leads to 03010002, which exists under category 09. The function gives up
            // with an empty result and does not try 03010003.
            row("next taken by another category") << "" << "0301" << "0001" << "lb" << "BM_SP" << "";
            // The "*" selects the marked rows but is no part of the code: 01 and 05 lead to 06,
            // not to *06.
            row("top-level category") << "" << "*" << "01" << "fl" << "BM_SPLB" << "06";
            // No row has parent 07, so the first code would be 0701, but that one is already filed
            // under 09.
            row("first of a scope, taken elsewhere") << "" << "07" << "01" << "fl" << "BM_SPLB" << "";
            row("sub-category") << "" << "05" << "01" << "fl" << "BM_SPLB" << "0502";
            row("code table without scope") << "" << "" << "01" << "" << "BM_HYJB" << "10";
            // DWLX is a number column compared with the text "3". The code 40009 is larger but of
            // type 4, so it must not count.
            row("partner type, numeric") << "" << "3" << "0001" << "dwlx" << "BM_WLDW" << "30006";
            row("unknown kind") << "" << "01" << "01" << "zz" << "BM_SP" << "";
        }
    }
    void nextCode()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, proposal);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, scope);
        QFETCH(QString, table);
        QFETCH(QString, code);
        testing::AccountSet set(kind);
        gridtests::ensureTables(set.connection());
        // Every row of nextCode_data runs against this same data, so adding a code here can change
        // what another case expects.
        for (const char *bm : {"01010001", "01010007"})
            set.insert("BM_SP", {{"BM", bm}, {"LB", "0101"}});
        set.insert("BM_SP", {{"BM", "0201"}, {"LB", "0201"}});
        set.insert("BM_SP", {{"BM", "03010001"}, {"LB", "0301"}});
        set.insert("BM_SP", {{"BM", "03010002"}, {"LB", "09"}});
        for (const char *bm : {"01", "05"})
            set.insert("BM_SPLB", {{"BM", bm}, {"FL", "*"}});
        set.insert("BM_SPLB", {{"BM", "0501"}, {"FL", "05"}});
        set.insert("BM_SPLB", {{"BM", "0701"}, {"FL", "09"}}); // filed under another parent
        for (const char *bm : {"01", "09"})
            set.insert("BM_HYJB", {{"BM", bm}});
        set.insert("BM_WLDW", {{"BM", "30005"}, {"DWLX", 3}});
        set.insert("BM_WLDW", {{"BM", "40009"}, {"DWLX", 4}});
        QCOMPARE(NextCode(proposal, prefix, suffix, scope, table), code);
    }

    void nextCodeOfAnEmptyTable()
    {
        testing::AccountSet set(db::SQLite);
        gridtests::ensureTables(set.connection());
        // With no rows to raise, the result is the prefix followed by the suffix; an empty prefix
        // or "*" adds nothing, leaving 01.
        QCOMPARE(NextCode("", "", "01", "", "BM_HYJB"), QString("01"));
        QCOMPARE(NextCode("", "*", "01", "fl", "BM_SPLB"), QString("01"));
        QCOMPARE(NextCode("", "0101", "0001", "lb", "BM_SP"), QString("01010001"));
    }

    void pinyinInitials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::newRow("letters and digits kept") << "A4纸" << "A4Z";
        QTest::newRow("level 1") << "可口可乐" << "KKKL";
        QTest::newRow("mixed") << "Coca-Cola 可乐" << "Coca-Cola KL";
        // 参 stands among the characters for C in the GB2312 order, yet S is expected, so its place
        // alone does not decide.
        QTest::newRow("level 1 exception") << "参数" << "SS";
        // Level 2 of GB2312 is ordered by radical and not by sound, so its initials cannot come
        // from ranges as in level 1. These two rows test its first and last characters.
        QTest::newRow("level 2 first") << "亍" << "C";
        QTest::newRow("level 2 last") << "齄" << "Z";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one letter") << "a" << "a";
        QTest::newRow("symbol without a stored initial") << "★1" << "1";
        // The stored text for this symbol is "Xing", of which only the first letter is used.
        QTest::newRow("symbol with a stored initial") << "☆1" << "X1";
        QTest::newRow("extended character stored") << "丂" << "K";
        // An empty stored initial is a valid entry: the character disappears from the result.
        QTest::newRow("stored empty initial") << "丄" << "";
    }
    void pinyinInitials()
    {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        testing::AccountSet set(db::SQLite);
        gridtests::ensureTables(set.connection());
        set.insert("GG_HZ", {{"HZ", "☆"}, {"SZM", "Xing"}});
        set.insert("GG_HZ", {{"HZ", "丂"}, {"SZM", "K"}});
        set.insert("GG_HZ", {{"HZ", "丄"}, {"SZM", ""}});
        QCOMPARE(PinyinInitials(text), initials);
    }

    // Works on GBK bytes directly, to reach broken pairs that no QString would produce.
    void pinyinInitialsOfRawBytes_data()
    {
        QTest::addColumn<QByteArray>("gbk");
        QTest::addColumn<QByteArray>("initials");
        // BF opens a two-byte character, but no second byte follows, so it is copied unchanged.
        QTest::newRow("lone last byte kept") << QByteArray("A\xBF") << QByteArray("A\xBF");
        // Every character in row B1 begins with B, so the first byte settles it and 50, which is
        // no GB2312 second byte, does no harm.
        QTest::newRow("row of one letter ignores the trail") << QByteArray("\xB1\x50") << QByteArray("B");
        // Row B0 holds both A and B, so the second byte has to decide. 50 lies below A1, where
        // GB2312 begins, and the pair gives nothing.
        QTest::newRow("row where a letter starts needs a GB2312 trail") << QByteArray("\xB0\x50") << QByteArray();
        QTest::newRow("level 2 needs a GB2312 trail") << QByteArray("\xD8\x50") << QByteArray();
        // B0C4 is the last character for A and B0C5 the first for B, so a limit wrong by one shows
        // here.
        QTest::newRow("letter boundary") << QByteArray("\xB0\xC4\xB0\xC5") << QByteArray("AB");
    }
    void pinyinInitialsOfRawBytes()
    {
        QFETCH(QByteArray, gbk);
        QFETCH(QByteArray, initials);
        testing::AccountSet set(db::SQLite);
        QCOMPARE(PinyinInitialsGbk(gbk), initials);
    }

    void pinyinWithoutTheTable()
    {
        testing::AccountSet set(db::SQLite);
        if (set.connection().tableExists("GG_HZ"))
            QVERIFY(set.connection().exec("drop table GG_HZ"));
        // The schema was consulted before the drop, so what the connection remembers of it is
        // discarded; otherwise the table could still seem to exist.
        set.connection().invalidateSchema();
        QCOMPARE(PinyinInitials("★可乐"), QString("KL"));
    }

    // Characters outside GB2312 read as having no initial while no account set is open.
    void pinyinWithoutAnAccountSet()
    {
        // Two closed states are tried: no FormDM at all, and one that has no account set open. In
        // both, the GB2312 characters still get their initials without a table.
        TFormDM *const previous = FormDM;
        FormDM = nullptr;
        QCOMPARE(PinyinInitials("丂☆可乐A"), QString("KLA"));
        TFormDM closed;
        FormDM = &closed;
        QCOMPARE(PinyinInitials("丂☆可乐A"), QString("KLA"));
        // Put back before the local object goes out of scope, so that the global never points to a
        // destroyed one.
        FormDM = previous;
    }

    void makeSearchInitialsRewritesEveryRow_data() { testing::addKindRows(); }
    void makeSearchInitialsRewritesEveryRow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        gridtests::ensureTables(set.connection());
        set.insert("BM_SP", {{"BM", "01"}, {"MC", "可口可乐"}, {"JP", "old"}});
        set.insert("BM_SP", {{"BM", "02"}, {"MC", "A4纸"}});
        db::Dataset goods(&set.connection());
        QVERIFY(goods.open("select BM, MC, JP from BM_SP order by BM"));

        // Declining must leave the stored initials alone, which the value "old" makes visible;
        // accepting further down replaces it although it was not empty.
        set.ui().answer(ui::Answer::No);
        QVERIFY(!MakeSearchInitials(nullptr, "MC", "JP", goods));
        QCOMPARE(set.ui().lastText(), QString("您确信要重新生成简拼吗？"));
        QCOMPARE(set.scalar("select JP from BM_SP where BM='01'").toString(), QString("old"));

        set.ui().answer(ui::Answer::Yes);
        QVERIFY(MakeSearchInitials(nullptr, "MC", "JP", goods));
        QCOMPARE(set.ui().lastText(), QString("生成简拼成功！"));
        QCOMPARE(set.scalar("select JP from BM_SP where BM='01'").toString(), QString("KKKL"));
        QCOMPARE(set.scalar("select JP from BM_SP where BM='02'").toString(), QString("A4Z"));
    }

    void makeSearchInitialsReportsAFailedSave()
    {
        testing::AccountSet set(db::SQLite);
        gridtests::ensureTables(set.connection());
        set.insert("BM_SP", {{"BM", "01"}, {"MC", "可乐"}});
        db::Dataset goods(&set.connection());
        QVERIFY(goods.open("select BM, MC, JP from BM_SP"));
        // Dropped only after the dataset was opened: the rows are in memory, so the initials can
        // be worked out and it is the save that fails.
        QVERIFY(set.connection().exec("drop table BM_SP"));
        set.ui().answer(ui::Answer::Yes);
        QVERIFY(!MakeSearchInitials(nullptr, "MC", "JP", goods));
        QVERIFY(set.ui().lastText().startsWith("生成简拼失败！原因："));
        // The edits stay pending in the dataset after the failed save and are not thrown away.
        QVERIFY(goods.hasUnsavedChanges());
    }

    void codeInUse_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("used");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "used in a document")) << kind << "0101" << true;
            // The quote must reach the database as data; pasted into the SQL text, it would end
            // the string early and break the query.
            QTest::newRow(qPrintable(k + "quote in the code")) << kind << "O'1" << true;
            QTest::newRow(qPrintable(k + "only in the master")) << kind << "0102" << false;
            QTest::newRow(qPrintable(k + "unknown")) << kind << "9999" << false;
        }
    }
    void codeInUse()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, code);
        QFETCH(bool, used);
        testing::AccountSet set(kind);
        gridtests::ensureTables(set.connection());
        db::Connection &c = set.connection();
        // Clears existing entries for this column and table, so that the only tables searched for
        // SPBM are the two listed below.
        QVERIFY(c.exec("delete from GG_TB_MX where MC='SPBM'") && c.exec("delete from GG_TB_ZB where TableName='XSD_MX'"));
        set.insert("GG_TB_MX", {{"TableName", "XSD_MX"}, {"XH", 99}, {"MC", "SPBM"}});
        // A listed table that does not exist must be passed over, not turn the whole search into
        // an error.
        set.insert("GG_TB_MX", {{"TableName", "NOT_MADE_MX"}, {"XH", 99}, {"MC", "SPBM"}}); // listed, never created
        set.insert("GG_TB_ZB", {{"TableName", "XSD_MX"}, {"DisplayName", "销售出库单明细"}, {"ID", "9901"}});
        // The goods table names its code BM, not SPBM, so the code's own master record does not
        // count as a use. That is why 0102 is free to delete.
        set.insert("BM_SP", {{"BM", "0101"}});
        set.insert("BM_SP", {{"BM", "0102"}});
        set.insert("XSD_MX", {{"ID", "X1"}, {"XH", 1}, {"SPBM", "0101"}});
        set.insert("XSD_MX", {{"ID", "X1"}, {"XH", 2}, {"SPBM", "O'1"}});
        QCOMPARE(CodeInUse("SPBM", code, "商品"), used);
        if (used) {
            QCOMPARE(set.ui().lastText(), QString("该[商品]在[销售出库单明细]中已使用，不能删除！"));
        } else {
            QVERIFY(set.ui().shown().isEmpty());
        }
    }

    void ean13CheckDigit_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<bool>("valid");
        // Weights 1 and 3 alternate: 6+0+2+4+6+8 is 26, 9+1+3+5+7+9 is 34, and 26 + 3*34 = 128.
        // The digit that completes 130 is 2.
        QTest::newRow("valid") << "6901234567892" << true;
        QTest::newRow("valid, check 0") << "6920000000005" << true;
        QTest::newRow("wrong check") << "6901234567893" << false;
        QTest::newRow("12 digits") << "690123456789" << false;
        QTest::newRow("letters") << "69012345678A2" << false;
    }
    void ean13CheckDigit()
    {
        QFETCH(QString, barcode);
        QFETCH(bool, valid);
        QCOMPARE(Ean13Valid(barcode), valid);
    }

    // The goods row "0002" being edited; "0001" already has the barcode 6901234567892.
    void checkBarcode_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("question");
        const QString asked = "该条码已被[旧水(0001)]使用，您确信输入正确吗?";
        // Handled is true even though nothing was filled in: the operator said no, and the name
        // stays as it was.
        QTest::newRow("duplicate declined") << "6901234567892" << "No" << true << "新品" << asked;
        // Accepting the duplicate does not end the check. The library is still consulted and fills
        // in name, unit and barcode.
        QTest::newRow("duplicate kept, then filled") << "6901234567892" << "Yes" << true << "矿泉水" << asked;
        QTest::newRow("empty is nobody's duplicate") << "" << "" << false << "新品" << "";
        QTest::newRow("12 characters not looked up") << "690123456789" << "" << false << "新品" << "";
        QTest::newRow("14 characters not looked up") << "69012345678921" << "" << false << "新品" << "";
        // The sum is 6 + 3*9 + 2 = 35, so the check digit would have to be 5. The library does
        // hold this barcode as 坏码, and the unchanged name proves that it was not looked up.
        QTest::newRow("wrong check digit not looked up") << "6920000000001" << "" << false << "新品" << "";
        QTest::newRow("not in the library") << "6920000000005" << "" << false << "新品" << "";
    }
    void checkBarcode()
    {
        QFETCH(QString, barcode);
        QFETCH(QString, answer);
        QFETCH(bool, handled);
        QFETCH(QString, name);
        QFETCH(QString, question);
        testing::AccountSet set(db::SQLite);
        gridtests::ensureTables(set.connection());
        makeLibrary(set.appDir() + "DATA/DB_Codebar.db");
        set.insert("BM_SP", {{"BM", "0001"}, {"MC", "旧水"}, {"TM", "6901234567892"}});
        set.insert("BM_SP", {{"BM", "0002"}, {"MC", "新品"}, {"TM", ""}});
        // Shares the empty barcode with the edited row 0002, so a search for empty text would find
        // a false duplicate.
        set.insert("BM_SP", {{"BM", "0003"}, {"MC", "另一个"}, {"TM", ""}});
        db::Dataset goods(&set.connection());
        QVERIFY(goods.open("select BM, MC, TM, JLDW from BM_SP where BM='0002'"));
        // An answer is queued only for the rows that are expected to ask.
        if (!answer.isEmpty())
            set.ui().answer(answer == "Yes" ? ui::Answer::Yes : ui::Answer::No);
        QCOMPARE(CheckBarcode(goods, "BM_SP", barcode), handled);
        QCOMPARE(goods["MC"].asString(), name);
        QCOMPARE(set.ui().shown().isEmpty() ? QString() : set.ui().texts().first(), question);
        if (name == "矿泉水") {
            QCOMPARE(goods["TM"].asString(), barcode);
            QCOMPARE(goods["JLDW"].asString(), QString("瓶"));
        }
    }

    void barcodeLibraryFollowsTheSetting()
    {
        testing::AccountSet set(db::SQLite);
        gridtests::ensureTables(set.connection());
        QCOMPARE(BarcodeLibraryPath(), set.appDir() + "DATA/DB_Codebar.db");
        // The setting holds a bare name; the DATA folder and the .db ending are added to it.
        QVERIFY(DefaultIni->writeString("Public", "CodeBarStorage", "Barcodes"));
        QCOMPARE(BarcodeLibraryPath(), set.appDir() + "DATA/Barcodes.db");
        makeLibrary(set.appDir() + "DATA/Barcodes.db");
        db::Dataset goods(&set.connection());
        QVERIFY(goods.open("select BM, MC, TM from BM_SP"));
        goods.append();
        // BM_SP is empty, so no duplicate question comes first and the name can only have come
        // from the renamed library.
        QVERIFY(CheckBarcode(goods, "BM_SP", "6901234567892"));
        QCOMPARE(goods["MC"].asString(), QString("矿泉水"));

        QVERIFY(DefaultIni->writeString("Public", "CodeBarStorage", "Missing"));
        goods["MC"].setValue("x");
        // A library file that does not exist is no error for the operator: the call returns false,
        // leaves the row alone and shows nothing.
        QVERIFY(!CheckBarcode(goods, "BM_SP", "6901234567892"));
        QCOMPARE(goods["MC"].asString(), QString("x"));
        QVERIFY(set.ui().shown().isEmpty());
    }

    void defaultMemberLevel_data() { testing::addKindRows(); }
    void defaultMemberLevel()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        gridtests::ensureTables(set.connection());
        // The word "keep" shows which outputs are left alone when no level exists: price and
        // discount get defaults, while level, points and upgrade stay as they were.
        QString level = "keep", price, points = "keep", discount, upgrade = "keep";
        DefaultMemberLevel(level, price, points, discount, upgrade);
        QCOMPARE(price, QString("零售价"));
        QCOMPARE(discount, QString("100"));
        QCOMPARE(level + points + upgrade, QString("keepkeepkeep"));

        // The largest ZK wins and the lower code breaks the tie: 01 and 02 both have 95, so 01 is
        // chosen, although 00 is lower still with 80. Inserting 02 first keeps the insertion order
        // from giving the right answer by chance.
        set.insert("BM_HYJB", {{"BM", "02"}, {"JG", "会员价"}, {"ZK", 95}, {"SB_FLAG", "T"}, {"SJ_FLAG", "F"}});
        set.insert("BM_HYJB", {{"BM", "01"}, {"JG", "售价一"}, {"ZK", 95}, {"SB_FLAG", "F"}, {"SJ_FLAG", "T"}});
        set.insert("BM_HYJB", {{"BM", "00"}, {"JG", "批发价"}, {"ZK", 80}, {"SB_FLAG", "F"}, {"SJ_FLAG", "F"}});
        DefaultMemberLevel(level, price, points, discount, upgrade);
        QCOMPARE(level, QString("01"));
        QCOMPARE(price, QString("售价一"));
        QCOMPARE(discount, QString("95"));
        // The two flags of level 01 differ, F for SB_FLAG and T for SJ_FLAG, so swapped outputs
        // would be noticed.
        QCOMPARE(points, QString("F"));
        QCOMPARE(upgrade, QString("T"));
    }
};

QTEST_MAIN(TestCodes)
#include "tst_codes.moc"
