/*
 * Drives the code picker over the unit table BM_JLDW and checks what the window shows, what it
 * hands back and what reaches the database. Each test builds its own AccountSet and fills it
 * before any picker opens, then works through the picker's widgets and its list() dataset, reading
 * the table back with SQL where a write matters. The filter and new-code cases run for SQLite and
 * PostgreSQL alike. The last test needs no window and calls OpenCodeTable and IsCodeTable
 * directly.
 */
#include "core/Pickers.h"
#include "masterdata/CodeTableRules.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/forms/FormChoiceCode.h"
#include "masterdata/tests/PickerFixture.h"
#include "core/Codes.h"
#include "testing/Compare.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Names are dealt out by position, not by code, and start again after the fifth, so the order of
// codes matters: with 01, 0101, 03, 04, 10 the code 03 is named 箱 and 04 is named 010盒. Changing
// the order here changes the expected lists below.
void addUnits(testing::AccountSet &set, const QStringList &codes)
{
    const QStringList names = {"个", "瓶", "箱", "010盒", "包"};
    for (int i = 0; i < codes.size(); ++i)
        set.insert("BM_JLDW", {{"BM", codes[i]}, {"MC", names[i % names.size()]},
                               {"JP", PinyinInitials(names[i % names.size()])}, {"QY_FLAG", "T"}});
}

} // namespace

class TestCodePicker : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerMasterData(); }

    // The local filter: 编码 is a prefix of the code, 全部 also finds the text anywhere in names
    // and initials; no match leaves an empty list on which choosing does nothing.
    void filterChoices_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "编码 01")) << kind << "编码" << "01" << QStringList{"01", "0101"};
            // 全部 also brings in 04 because its name 010盒 contains 01; code 10 stays out, since the
            // digits stand the other way round and its name 包 does not hold them.
            QTest::newRow(qPrintable(k + "全部 01")) << kind << "全部" << "01" << QStringList{"01", "0101", "04"};
            QTest::newRow(qPrintable(k + "名称 瓶")) << kind << "名称" << "瓶" << QStringList{"0101"};
            // The typed x is lower case while initials are capitals, as QK in newEntryCodes shows,
            // so this row expects the match to ignore case.
            QTest::newRow(qPrintable(k + "简拼 x")) << kind << "简拼" << "x" << QStringList{"03"};
            QTest::newRow(qPrintable(k + "no match")) << kind << "全部" << "无此" << QStringList{};
        }
    }
    void filterChoices()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, choice);
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        addUnits(set, {"01", "0101", "03", "04", "10"});
        TFormChoiceCode picker(nullptr, CodeTableQuery{"计量单位", {}, "BM_JLDW"});
        QCOMPARE(picker.windowTitle(), QString("<<计量单位>>选择"));
        picker.filterItems()->setCurrentText(choice);
        picker.filterContent()->setText(text);
        QCOMPARE(pickertests::shownCodes(picker.list()), codes);
        picker.choose();
        // result() stays at 0, the value of QDialog::Rejected, when choose() has no row to take;
        // otherwise the first row left by the filter is taken, 01 for the text 01.
        QCOMPARE(picker.result(), codes.isEmpty() ? 0 : int(QDialog::Accepted));
        QCOMPARE(picker.isVisible(), false);
        QCOMPARE(picker.choice().code, codes.isEmpty() ? QString() : codes.first());
    }

    // A new entry takes the next code of the table: 01 in an empty table, 10 after 09, 100 after 99.
    void newEntryCodes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("next");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "empty")) << kind << QStringList{} << "01";
            QTest::newRow(qPrintable(k + "after 09")) << kind << QStringList{"01", "09"} << "10";
            // The highest code is counted up as a number and may gain a digit, so 99 gives 100
            // rather than wrapping round or being cut to two places.
            QTest::newRow(qPrintable(k + "after 99")) << kind << QStringList{"98", "99"} << "100";
        }
    }
    void newEntryCodes()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QStringList, existing);
        QFETCH(QString, next);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        addUnits(set, existing);
        TFormChoiceCode picker(nullptr, CodeTableQuery{"计量单位", {}, "BM_JLDW"});
        QTest::mouseClick(picker.button("navInsert"), Qt::LeftButton);
        QCOMPARE(picker.list().field("BM").asString(), next);
        QCOMPARE(picker.list().field("QY_FLAG").asString(), QString("T"));
        picker.list().field("MC").setText("千克");
        // Setting MC refills JP at once, before any save: 千克 gives QK.
        QCOMPARE(picker.list().field("JP").asString(), QString("QK"));
        QVERIFY(picker.save());
        QCOMPARE(set.scalar("select MC from BM_JLDW where BM=:b", {{"b", next}}).toString(), QString("千克"));
    }

    // Choosing a new entry before saving meets the close question; Yes returns the entry unsaved.
    void choosingAfterAddingAsks_data() { testing::addKindRows(); }
    void choosingAfterAddingAsks()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        addUnits(set, {"01"});
        // The handler is registered first because ChooseCode keeps control until its dialog
        // closes. Inside it the new entry gets code 02 after 01, and the plus key pressed in the
        // grid chooses it.
        pickertests::onModal([](QDialog *dialog) {
            auto *picker = qobject_cast<TFormChoiceCode *>(dialog);
            QVERIFY(picker);
            QTest::mouseClick(picker->button("navInsert"), Qt::LeftButton);
            picker->list().field("MC").setText("吨");
            QTest::keyClick(picker->grid(), Qt::Key_Plus);
        });
        set.ui().answer(ui::Answer::Yes);
        QString code, name;
        QVERIFY(ChooseCode(code, name, CodeTableQuery{"计量单位", {}, "BM_JLDW"}));
        QCOMPARE(set.ui().lastText(), QString("数据还没有保存，您确信要退出吗？"));
        QCOMPARE(code, QString("02"));
        QCOMPARE(name, QString("吨"));
        // Still one row, the 01 from addUnits: 02 went back to the caller without being inserted.
        QCOMPARE(set.scalar("select count(*) from BM_JLDW").toInt(), 1);
    }

    // A pending row the filter hides is checked too: it stops the save, the filter is cleared and
    // the row becomes current; nothing is written.
    void hiddenBadRowStopsTheSave_data() { testing::addKindRows(); }
    void hiddenBadRowStopsTheSave()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        addUnits(set, {"01", "02", "03"});
        TFormChoiceCode picker(nullptr, CodeTableQuery{"计量单位", {}, "BM_JLDW"});
        // Record numbers count from 1, so 2 is code 02. The dataset accepts the empty name on
        // post(); the refusal comes later, in save().
        picker.list().setRecNo(2);
        picker.list().field("MC").setText("");
        picker.list().post();
        picker.list().setRecNo(3);
        picker.list().field("MC").setText("桶");
        picker.filterItems()->setCurrentText("编码");
        picker.filterContent()->setText("03");
        QCOMPARE(pickertests::shownCodes(picker.list()), QStringList{"03"});
        QVERIFY(!picker.save());
        QCOMPARE(set.ui().lastText(), QString("当前行的[名称]还没有填呢！"));
        QCOMPARE(picker.filterContent()->text(), QString());
        QCOMPARE(picker.list().field("BM").asString(), QString("02"));
        // 箱 is the name addUnits gave to 03, so the valid change to 桶 was held back together with
        // the bad row.
        QCOMPARE(set.scalar("select MC from BM_JLDW where BM='03'").toString(), QString("箱"));
    }

    // Widths from the dictionary's KD, the defaults without; a table that is no code table of the
    // dictionary is not opened.
    void widthsAndTables_data() { testing::addKindRows(); }
    void widthsAndTables()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        db::Dataset list(&set.connection());
        VERIFY_OK(OpenCodeTable(list, "BM_CCTJ"));
        QCOMPARE(list.field("BM").info().size, 2);
        QCOMPARE(list.field("MC").info().size, 20);
        QVERIFY(!OpenCodeTable(list, "BM_CK").ok());
        // The argument begins with a real code table, so the text as a whole has to be a known
        // name; the count that follows shows BM_SP kept its rows.
        QVERIFY(!OpenCodeTable(list, "BM_JLDW order by 1; drop table BM_SP; --").ok());
        QVERIFY(set.scalar("select count(*) from BM_SP").toInt() > 0);
        // The table BM_JLDW itself still exists after this; losing its dictionary rows is enough
        // for IsCodeTable to answer false.
        set.connection().exec("delete from GG_TB_MX where TableName='BM_JLDW'");
        QVERIFY(!IsCodeTable("BM_JLDW"));
    }
};

QTEST_MAIN(TestCodePicker)
#include "tst_codepicker.moc"
