/*
 * Exercises the checks that refuse menus, documents and other functions, the SQL fragment that
 * limits lists to an operator's departments, and the helpers for duplicate codes and unsaved
 * edits. A test typically builds an AccountSet, sets the operator and the right strings, calls the
 * check, then compares its result with the messages recorded by set.ui(). The Denied functions
 * return true to refuse. Tests fed by addKindRows() run once for each database kind it supplies,
 * while the table-driven ones for documents and department fragments use SQLite.
 */
#include "core/Rights.h"
#include "testing/AccountSet.h"

#include <QWidget>
#include <QtTest>

namespace {

// Takes the wording shown in the brackets, not the action word: the action "OK" is expected as
// 审核权.
QString docRefusal(const QString &rightName)
{
    return "对不起，您没有该单据的[" + rightName + "]！\n\n请在[系统维护->权限设置->单据]中设置！";
}

} // namespace

class TestRights : public QObject {
    Q_OBJECT
private slots:
    void administratorPassesEveryCheck_data() { testing::addKindRows(); }
    void administratorPassesEveryCheck()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // The name alone makes this operator the administrator, here in capitals; no right strings
        // are supplied.
        CurrentLoginName = "ADMIN";
        QWidget window;
        QVERIFY(!OtherRightDenied(&window, "SEE_CB"));
        QVERIFY(!DocRightDenied("XSD_ZB", "OK"));
        // "Approve" is no known action and is refused to an employee even with rights, so the
        // administrator has to pass before the action is looked up.
        QVERIFY(!DocRightDenied("XSD_ZB", "Approve"));
        QVERIFY(!MenuRightDenied("XS_XSD", "销售出库单"));
        // An empty fragment leaves a query unlimited, unlike the " and 1=2 " that an employee
        // without departments gets.
        QCOMPARE(DeptScopeFilter("Z.BMBM", "and"), QString());
        QVERIFY(set.ui().shown().isEmpty());
    }

    // The quotes take part in the match: 'XSD60' contains XSD6, but not XSD6 followed by its
    // closing quote.
    void rightHeldMatchesWholeQuotedItems()
    {
        QVERIFY(RightHeld("'XSD1','XSD6'", "XSD6"));
        QVERIFY(!RightHeld("'XSD60'", "XSD6"));
        QVERIFY(!RightHeld("", "XSD6"));
    }

    // A right item is a kind code followed by a digit for the action: Add needs 2, OK needs 6 and
    // Not OK needs 7. XSD_ZB and XSD_POS both lead to XSD items, while RKD is given as the code
    // itself.
    void docRightDenied_data()
    {
        QTest::addColumn<QString>("docRights");
        QTest::addColumn<QString>("kindOrTable");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message"); // empty when granted
        QTest::newRow("held, table name") << "'XSD1','XSD6'" << "XSD_ZB" << "OK" << "";
        QTest::newRow("held, scope name") << "'XSD2'" << "XSD_POS" << "Add" << "";
        QTest::newRow("held, kind code") << "'RKD7'" << "RKD" << "Not OK" << "";
        QTest::newRow("a longer item does not grant") << "'XSD60'" << "XSD_ZB" << "OK"
                                                      << docRefusal("审核权");
        QTest::newRow("See") << "" << "RKD" << "See" << docRefusal("查看权");
        QTest::newRow("Add") << "" << "RKD" << "Add" << docRefusal("新增权");
        QTest::newRow("Delete") << "" << "RKD" << "Delete" << docRefusal("删除权");
        QTest::newRow("Export") << "" << "RKD" << "Export" << docRefusal("导出权");
        QTest::newRow("Print") << "" << "RKD" << "Print" << docRefusal("打印权");
        // This row and the next each hold the other's right, so approving and taking approval back
        // must be granted separately.
        QTest::newRow("OK") << "'RKD7'" << "RKD" << "OK" << docRefusal("审核权");
        QTest::newRow("Not OK") << "'RKD6'" << "RKD" << "Not OK" << docRefusal("反审权(取消审核权)");
        QTest::newRow("unknown action word") << "'XSD6'" << "XSD_ZB" << "Approve" << "权限错误！";
    }
    void docRightDenied()
    {
        QFETCH(QString, docRights);
        QFETCH(QString, kindOrTable);
        QFETCH(QString, action);
        QFETCH(QString, message);
        testing::AccountSet set(db::SQLite);
        set.loginEmployee("0101", "张三", "12", {}, docRights);
        // The message column also carries the expected result: an empty text means granted and
        // silent.
        QCOMPARE(DocRightDenied(kindOrTable, action), !message.isEmpty());
        QCOMPARE(set.ui().texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(set.ui().shown().first().caption, QString("提示："));
            QVERIFY(set.ui().shown().first().flags & ui::IconWarning);
        }
    }

    void otherRightDenied_data() { testing::addKindRows(); }
    void otherRightDenied()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // The refusal takes its bracketed name from this row, found by the right's code JETJ.
        // SEE_CB is held and needs no such row.
        set.insert("GG_QX", {{"BM", "01"}, {"ZJF", "JETJ"}, {"MC", "调整金额"}});
        // JETJ_X begins with JETJ but is another item, so JETJ stays refused.
        set.loginEmployee("0101", "张三", "12", {}, {}, {}, "'SEE_CB','JETJ_X'");
        QWidget window;
        QVERIFY(!OtherRightDenied(&window, "SEE_CB"));
        QVERIFY(OtherRightDenied(nullptr, "JETJ"));
        QVERIFY(set.ui().shown().isEmpty()); // silent without a window
        QVERIFY(OtherRightDenied(&window, "JETJ"));
        QCOMPARE(set.ui().texts(), QStringList{"对不起，您没有[调整金额]！\n\n请在[系统维护->权限设置->其它]中设置！"});
        QCOMPARE(set.ui().shown().first().caption, QString("提示："));
        QVERIFY(set.ui().shown().first().flags & ui::IconWarning);
    }

    void menuRightDenied_data() { testing::addKindRows(); }
    void menuRightDenied()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // The row and the login below disagree on purpose: the row holds XS_XSD, the login copy
        // CG_RKD. The results must follow the row.
        set.insert("BM_YG", {{"BM", "0101"}, {"MC", "张三"}, {"QX_CD", "'XS_XSD','CG_DHD'"}});
        set.loginEmployee("0101", "张三", "12", "'CG_RKD'"); // the check reads BM_YG, not the login copy
        QVERIFY(!MenuRightDenied("XS_XSD", "销售出库单"));
        QVERIFY(MenuRightDenied("CG_RKD", "采购入库单"));
        // The bracketed name is the second argument of the call; the first is what gets matched
        // against the rights.
        QCOMPARE(set.ui().texts(), QStringList{"对不起，您没有[采购入库单]操作权限！\n\n请在[系统维护->权限设置->菜单]中设置！"});
        QCOMPARE(set.ui().shown().first().caption, QString("提示："));

        // The change counts at the very next check, without another login.
        QVERIFY(set.connection().exec("update BM_YG set QX_CD='' where BM='0101'"));
        QVERIFY(MenuRightDenied("XS_XSD", "销售出库单")); // no menu rights grant nothing
        QVERIFY(set.connection().exec("delete from BM_YG where BM='0101'"));
        QVERIFY(MenuRightDenied("XS_XSD", "销售出库单")); // nor does an operator whose row is gone
    }

    // Items are taken out of the stored text and quoted again, which drops blanks between them.
    // With no item left, the condition 1=2 matches no row. The last case has no comma, so it
    // becomes one item with its inner quotes doubled and stays a single string literal.
    void deptScopeFilter_data()
    {
        QTest::addColumn<QString>("deptRights");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("departments") << "'01','0102'" << "Z.BMBM" << " and Z.BMBM in ('01','0102')";
        QTest::newRow("blanks between items") << "'01', '02'" << "Z.DRBMBM" << " and Z.DRBMBM in ('01','02')";
        QTest::newRow("no departments") << "" << "Z.BMBM" << " and 1=2 ";
        QTest::newRow("only separators") << " , " << "BMBM" << " and 1=2 ";
        QTest::newRow("quote inside an item") << "'0''1'" << "BMBM" << " and BMBM in ('0''1')";
        QTest::newRow("stored text cannot close the list")
            << "01') or ('1'='1" << "BMBM" << " and BMBM in ('01'') or (''1''=''1')";
    }
    void deptScopeFilter()
    {
        QFETCH(QString, deptRights);
        QFETCH(QString, column);
        QFETCH(QString, fragment);
        testing::AccountSet set(db::SQLite);
        set.loginEmployee("0101", "张三", "12", {}, {}, deptRights);
        QCOMPARE(DeptScopeFilter(column, "and"), fragment);
    }

    void deptScopeFilterLimitsAList_data() { testing::addKindRows(); }
    void deptScopeFilterLimitsAList()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        for (const char *dept : {"01", "02", "03"})
            set.insert("XSD_ZB", {{"ID", QString("D%1").arg(dept)}, {"BMBM", dept}});
        const auto count = [&] {
            // The fragment begins with " and", so a condition must stand before it; 1=1 serves
            // that purpose. The alias Z has to match the prefix of the column passed in.
            return set.scalar("select count(*) from XSD_ZB Z where 1=1" + DeptScopeFilter("Z.BMBM", "and")).toInt();
        };
        set.loginEmployee("0101", "张三", "12", {}, {}, "'01','03'");
        QCOMPARE(count(), 2);
        // The whole text is compared as a department code and equals none of the three, so no row
        // is counted.
        set.loginEmployee("0101", "张三", "12", {}, {}, "' or 1=1 --");
        QCOMPARE(count(), 0);
        set.loginEmployee("0101", "张三", "12");
        QCOMPARE(count(), 0);
        // Counting all three rows last shows that the zeros above came from the filter and not
        // from missing data.
        set.loginAdmin();
        QCOMPARE(count(), 3);
    }

    void codeExists_data() { testing::addKindRows(); }
    void codeExists()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        set.insert("BM_JSFS", {{"BM", "01"}});
        QWidget window;
        // The free code is tried first, so the empty message list proves that this call is silent.
        QVERIFY(!CodeExists(&window, "BM_JSFS", "02"));
        QVERIFY(set.ui().shown().isEmpty());
        QVERIFY(CodeExists(&window, "BM_JSFS", "01"));
        QCOMPARE(set.ui().texts(), QStringList{"该编码已存在!"});
        QCOMPARE(set.ui().shown().first().caption, QString("提示："));
        QVERIFY(set.ui().shown().first().flags & ui::IconWarning);
    }

    void hasUnsavedChanges_data() { testing::addKindRows(); }
    void hasUnsavedChanges()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Dataset codes(&set.connection());
        QVERIFY(!HasUnsavedChanges(codes)); // closed
        QVERIFY(codes.open("select BM, MC from BM_JSFS"));
        QVERIFY(!HasUnsavedChanges(codes));
        codes.append();
        codes["BM"].setValue("01"); // still being inserted
        // The call also ends the pending insert, as the Browse state shows. It still reports true,
        // because the row waits until updateBatch() writes it; after that the answer is false.
        QVERIFY(HasUnsavedChanges(codes));
        QCOMPARE(codes.state(), db::DatasetState::Browse);
        QVERIFY2(codes.updateBatch(), qPrintable(codes.lastError()));
        QVERIFY(!HasUnsavedChanges(codes));
    }
};

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
