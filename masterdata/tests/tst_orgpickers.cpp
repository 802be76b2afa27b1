/*
 * Opens the pickers for departments, employees, auxiliary items and warehouses on a small
 * organisation and checks what they list, what they hand back and what they leave alone. The
 * Choose functions block while their dialog is open, so a test first gives pickertests::onModal a
 * handler that drives the dialog, then calls the function and checks its result. The auxiliary
 * item picker is instead built and shown directly. LimitEmployeesByDept and QtyDecimals are
 * globals that the tests set before a picker opens.
 */
#include "core/DataModule.h"
#include "core/Pickers.h"
#include "core/Settings.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/forms/FormChoiceOrg.h"
#include "masterdata/forms/FormMatchList.h"
#include "masterdata/tests/PickerFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Adds departments, employees and warehouses on top of the common master data. There is one
// employee in each of 01, 0101 and 02, so a list limited to 01 and its sub-department differs from
// the full one by exactly 0003. Both warehouses belong to 01; the warehouse code 0101 has nothing
// to do with the department 0101, which is in another table.
void fillOrganisation(testing::AccountSet &set)
{
    pickertests::fillMasterData(set);
    // Spelling out std::tuple in the first element fixes the element type; the plain braces after
    // it are converted to that type.
    for (const auto &[bm, mc, cc] : {std::tuple{"01", "总部", 1}, {"0101", "一店", 2}, {"02", "二部", 1}})
        set.insert("BM_BM", {{"BM", bm}, {"MC", mc}, {"CC", cc}, {"QY_FLAG", "T"}});
    for (const auto &[bm, mc, dept] : {std::tuple{"0001", "张三", "01"}, {"0002", "李四", "0101"}, {"0003", "王五", "02"}})
        set.insert("BM_YG", {{"BM", bm}, {"MC", mc}, {"BMBM", dept}, {"DLMC", QString(QString("u") + bm)}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "0101"}, {"MC", "一号库"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "0102"}, {"MC", "二号库"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
}

} // namespace

class TestOrgPickers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerMasterData(); }

    // The department scope: the administrator sees every department with indented names and gets
    // the plain name; an operator without department rights sees none and choosing does nothing.
    void departmentsWithinScope_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("admin");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            // The prefix keeps the row names distinct, so a failure tells which database it came
            // from.
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "admin")) << kind << true;
            QTest::newRow(qPrintable(k + "no department rights")) << kind << false;
        }
    }
    void departmentsWithinScope()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, admin);
        testing::AccountSet set(kind);
        fillOrganisation(set);
        // Logs in without passing any departments. Employee 0001 belongs to 01, but that alone
        // must not make 01 visible. The admin rows skip the login and stay with the administrator.
        if (!admin)
            set.loginEmployee("0001", "张三");
        // Must be registered before ChooseDepartment, which does not return while the dialog is
        // open. A failing QVERIFY or QCOMPARE in here leaves just the lambda; the test function
        // itself runs on.
        pickertests::onModal([admin](QDialog *dialog) {
            auto *list = qobject_cast<TFormMatchList *>(dialog);
            QVERIFY(list);
            QCOMPARE(list->windowTitle(), QString("<<部门>>选择窗口"));
            db::Dataset &rows = *list->grid()->dataset();
            QCOMPARE(pickertests::shownCodes(rows), admin ? QStringList({"01", "0101", "02"}) : QStringList());
            if (admin) {
                QCOMPARE(rows.valueAt(1, rows.fieldIndex("MC")).toString(), QString("        一店"));
                // Moves from the first row, 01, to 0101, so the result below cannot be a mere
                // default to the first row.
                QTest::keyClick(list->grid(), Qt::Key_Down);
            }
            QTest::mouseClick(list->findChild<QPushButton *>("btChoice"), Qt::LeftButton);
            // With a row chosen the dialog closes; with an empty list the button must leave it
            // open.
            QCOMPARE(list->isVisible(), !admin);
        });
        // Start values that no row contains: if nothing is chosen, both must come back unchanged
        // and not emptied.
        QString code = "old", name = "old";
        QCOMPARE(ChooseDepartment(code, name), admin);
        QCOMPARE(code, admin ? QString("0101") : QString("old"));
        QCOMPARE(name, admin ? QString("一店") : QString("old"));
    }

    // With LimitEmployeesByDept on, department 01 also lists 0101's employees; off, every one.
    // The filter 登录名称 narrows locally and Enter chooses.
    void employeesByDepartment_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("limit");
        QTest::addColumn<QStringList>("codes");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "limited")) << kind << true << QStringList{"0001", "0002"};
            QTest::newRow(qPrintable(k + "not limited")) << kind << false << QStringList{"0001", "0002", "0003"};
        }
    }
    void employeesByDepartment()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, limit);
        QFETCH(QStringList, codes);
        testing::AccountSet set(kind);
        fillOrganisation(set);
        // A global switch, so it has to be set before the picker opens and loads its list.
        LimitEmployeesByDept = limit;
        pickertests::onModal([codes](QDialog *dialog) {
            auto *picker = qobject_cast<TFormChoiceYG *>(dialog);
            QVERIFY(picker);
            QCOMPARE(picker->windowTitle(), QString("<<业务员>>选择"));
            QCOMPARE(pickertests::shownCodes(picker->list()), codes);
            picker->filterItems()->setCurrentText("登录名称");
            // The login names are u plus the code, so u0002 fits one employee. The list must
            // shrink while typing, before any Enter.
            QTest::keyClicks(picker->filterContent(), "u0002");
            QCOMPARE(pickertests::shownCodes(picker->list()), QStringList{"0002"});
            // Enter in the filter box takes the row that is left, so the focus need not move to
            // the list first.
            QTest::keyClick(picker->filterContent(), Qt::Key_Return);
        });
        QString code, name;
        // The first member supplies the word in the title, <<业务员>>选择, and the last one is the
        // department the limit works on.
        const bool chosen = ChooseEmployee(code, name, EmployeeQuery{"业务员", {}, "01"});
        // Switched back before the first check, because a failing QVERIFY returns at once and
        // would leave the limit on for the tests that follow.
        LimitEmployeesByDept = false;
        QVERIFY(chosen);
        QCOMPARE(code, QString("0002"));
        QCOMPARE(name, QString("李四"));
    }

    // The auxiliary item: a known current code shows its name; an unknown one shows empty boxes
    // silently; a typed unknown code names the kind and empties the box.
    void auxiliaryItemLookup_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("itemKind");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "known current department")) << kind << "BM" << "02" << "" << "02" << "二部" << "";
            // An unknown code handed in by the caller empties both boxes without a message,
            // whereas in the next row the same mistake made by typing is reported.
            QTest::newRow(qPrintable(k + "unknown current employee")) << kind << "YG" << "9999" << "" << "" << "" << "";
            QTest::newRow(qPrintable(k + "typed unknown partner")) << kind << "DW" << "" << "9999999" << "" << ""
                                                                   << "无符合条件的往来单位！";
            QTest::newRow(qPrintable(k + "typed partner")) << kind << "DW" << "" << "4010002" << "4010002" << "己客户" << "";
        }
    }
    void auxiliaryItemLookup()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, itemKind);
        QFETCH(QString, current);
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        fillOrganisation(set);
        TFormChoiceFzhs picker(nullptr, AuxItemQuery{current, itemKind});
        picker.show();
        QVERIFY(QTest::qWaitForWindowActive(&picker));
        // Rows without typed text check the state right after opening. For the others the Tab
        // matters: leaving the box is what starts the lookup of the typed code.
        if (!typed.isEmpty()) {
            picker.codeBox()->setFocus();
            QTest::keyClicks(picker.codeBox(), typed);
            QTest::keyClick(picker.codeBox(), Qt::Key_Tab);
        }
        // An empty expected message means that nothing was shown, so this also catches an unwanted
        // message for the unknown current code.
        QCOMPARE(set.ui().lastText(), message);
        QCOMPARE(picker.codeBox()->text(), code);
        QCOMPARE(picker.nameLabel()->text(), name);
        QTest::mouseClick(picker.okButton(), Qt::LeftButton);
        // OK must not accept an empty code. The result is then still 0, the value a QDialog starts
        // with.
        QCOMPARE(picker.result(), code.isEmpty() ? 0 : int(QDialog::Accepted));
        QCOMPARE(picker.choice().name, name);
    }

    // The warehouse by stock ends false whatever the user did; the caller's query stays on the
    // row chosen. The warehouse picker lists the department's warehouses.
    void warehouses_data() { testing::addKindRows(); }
    void warehouses()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillOrganisation(set);
        set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0101"}, {"CKMC", "一号库"}, {"SPBM", "01010001"}, {"KYSL", 3}});
        set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0102"}, {"CKMC", "二号库"}, {"SPBM", "01010001"}, {"KYSL", 4.5}});
        db::Dataset stock(&set.connection());
        // The order by puts 0101 before 0102, which is what the single Down key below relies on.
        QVERIFY(stock.open("select CKBM,CKMC,KYSL from KC_KCDTB where BMBM='01' and SPBM='01010001' order by CKBM"));
        // Sets the decimals for quantities: the footer has to show 3 + 4.5 as 7.5.
        QtyDecimals = 1;
        pickertests::onModal([](QDialog *dialog) {
            auto *list = qobject_cast<TFormMatchList *>(dialog);
            QVERIFY(list);
            QCOMPARE(list->windowTitle(), QString("<<仓库>>选择"));
            QCOMPARE(list->grid()->footerText(list->grid()->columnOf("CKBM")), QString("合计(记录:2)"));
            QCOMPARE(list->grid()->footerText(list->grid()->columnOf("KYSL")), QString("7.5"));
            // The dialog moves within the caller's own dataset, so going down one row here also
            // moves stock to 0102.
            QTest::keyClick(list->grid(), Qt::Key_Down);
            QTest::keyClick(list->grid(), Qt::Key_Return);
        });
        // False is the expected result even though Enter chose a row; the caller learns the choice
        // from the row on which stock now stands.
        QVERIFY(!ChooseStockWarehouse(stock));
        QCOMPARE(stock.field("CKBM").asString(), QString("0102"));

        pickertests::onModal([](QDialog *dialog) {
            auto *list = qobject_cast<TFormMatchList *>(dialog);
            QVERIFY(list);
            QCOMPARE(pickertests::shownCodes(*list->grid()->dataset()), QStringList({"0101", "0102"}));
            // The plus key chooses as well. The list is still on its first row, so the result is
            // warehouse 0101, 一号库.
            QTest::keyClick(list->grid(), Qt::Key_Plus);
        });
        QString code, name;
        QVERIFY(ChooseWarehouse(code, name, "01"));
        QCOMPARE(name, QString("一号库"));
    }
};

QTEST_MAIN(TestOrgPickers)
#include "tst_orgpickers.moc"
