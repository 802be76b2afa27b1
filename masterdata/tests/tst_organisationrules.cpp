/*
 * Tests for departments, warehouses, positions and employees: how codes and defaults are proposed,
 * which rows a save refuses, what blocks a delete and what an operator may see. The usual path is
 * to open a dataset for a department, append a row, apply the defaults, change fields and save;
 * the outcome is then checked in the dataset, in the table and in the last message. Field rules
 * work on a dataset only after the matching Hook function has been called on it. Password prompts
 * are answered from texts queued with set.ui().input() before the save.
 */
#include "core/CategoryTree.h"
#include "core/Login.h"
#include "core/Pickers.h"
#include "masterdata/OrganisationRules.h"
#include "masterdata/tests/OrganisationFixture.h"
#include "testing/Compare.h"

#include <QTreeWidget>

namespace {

// Collects the BM column by row number, so it needs no current row. With a filter set it returns
// just the rows that pass, and an empty dataset gives an empty list.
QStringList codes(db::Dataset &list)
{
    QStringList result;
    for (int r = 0; r < list.recordCount(); ++r)
        result << list.valueAt(r, list.fieldIndex("BM")).toString();
    return result;
}

} // namespace

class TestOrganisationRules : public QObject {
    Q_OBJECT
private slots:
    // No departments: the first top-level one is 01 of type 自营, its first child 0101 a section.
    void firstDepartments_data() { testing::addKindRows(); }
    void firstDepartments()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        organisationtests::storeDictionary(set);
        db::Dataset list(&set.connection());
        // A default-constructed node stands for the top of the tree, above all departments.
        const DepartmentNode root;
        QVERIFY(OpenDepartments(list, root));
        QVERIFY(list.append());
        // The empty proposal means there is no earlier code to continue from, so numbering starts
        // at 01.
        SetNewDepartmentDefaults(list, {}, root);
        list.field("MC").setValue("自营店");
        QCOMPARE(list.field("BM").asString(), QString("01"));
        QCOMPARE(list.field("LX").asString(), QString("自营"));
        QVERIFY(SaveDepartments(nullptr, list, root));
        QCOMPARE(set.scalar("select CC from BM_BM where BM='01'").toInt(), 0);

        // The node's type comes from the stored department, so 01 has to be saved before this
        // call. That type then decides the default of the child: 自营 leads to 科室.
        const DepartmentNode store = DepartmentNodeOf("01", 1);
        QCOMPARE(store.type, QString("自营"));
        QVERIFY(OpenDepartments(list, store));
        QVERIFY(list.append());
        SetNewDepartmentDefaults(list, {}, store);
        QCOMPARE(list.field("BM").asString(), QString("0101"));
        QCOMPARE(list.field("LX").asString(), QString("科室"));
        QCOMPARE(list.field("FL").asString(), QString("01"));
    }

    // The last failing check of a row names it.
    void departmentRowChecks_data()
    {
        QTest::addColumn<QString>("nodeCode");
        QTest::addColumn<QString>("nodeType");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("own store under own store") << "02" << "自营" << "0201" << "自营" << "当前行[部门类型]应该是[科室]";
        QTest::newRow("top-level section") << "*" << "*" << "03" << "科室" << "当前行[部门类型]应该是[总部、自营或加盟]";
        QTest::newRow("head office's child") << "01" << "总部" << "0103" << "总部" << "当前行[部门类型]应该是[自营、加盟或科室]";
        QTest::newRow("section under head office") << "01" << "总部" << "0103" << "科室" << "";
        QTest::newRow("type missing") << "*" << "*" << "03" << "" << "当前行[部门类型]还没有填呢！";
        // The type is allowed under 总部, so the code alone fails: 0201 does not begin with the
        // parent's 01. The required prefix is as long as the parent code, here 2 characters.
        QTest::newRow("code outside the node") << "01" << "总部" << "0201" << "自营" << "当前行[编码]的前2位必须是[01]！";
        // The type is wrong here as well, as in the first row, yet the message is about the code:
        // the code is checked after the type and its message replaces the earlier one.
        QTest::newRow("code missing wins") << "02" << "自营" << "" << "自营" << "当前行[编码]还没有填呢！";
        QTest::newRow("code star") << "*" << "*" << "*" << "总部" << "当前行[编码]不能为[*]！";
    }
    void departmentRowChecks()
    {
        QFETCH(QString, nodeCode);
        QFETCH(QString, nodeType);
        QFETCH(QString, code);
        QFETCH(QString, type);
        QFETCH(QString, message);
        QCOMPARE(DepartmentRowProblem(DepartmentNode{nodeCode, nodeType, 1}, code, type), message);
    }

    // A row that fails stops the save with its message and stays current; nothing is written.
    void departmentSaveStopsAtFailingRow_data() { testing::addKindRows(); }
    void departmentSaveStopsAtFailingRow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        organisationtests::fillOrganisation(set);
        const DepartmentNode store = DepartmentNodeOf("02", 1);
        db::Dataset list(&set.connection());
        QVERIFY(OpenDepartments(list, store));
        QVERIFY(list.append());
        SetNewDepartmentDefaults(list, {}, store);
        QCOMPARE(list.field("BM").asString(), QString("0201"));
        // The default was a valid 科室; it is overwritten with a type that a 自营 store cannot
        // contain.
        list.field("LX").setValue("自营");
        QVERIFY(!SaveDepartments(nullptr, list, store));
        QCOMPARE(set.ui().lastText(), QString("当前行[部门类型]应该是[科室]"));
        // A null result means that no such row exists in the table.
        QVERIFY(set.scalar("select BM from BM_BM where BM='0201'").isNull());
        // This writes to the current row, which is still the failing one, so the correction and
        // second save need no reload.
        list.field("LX").setValue("科室");
        QVERIFY(SaveDepartments(nullptr, list, store));
        QCOMPARE(set.scalar("select CC from BM_BM where BM='0201'").toInt(), 1);
    }

    // A department, warehouse or position still in use is not deleted, nor one with children.
    void deletesRefusedWhileInUse_data() { testing::addKindRows(); }
    // Each kind is tried once in use and once free, so that neither a blanket refusal nor a
    // blanket pass would go unnoticed. Department 01 is stopped by its children, before any
    // question of use.
    void deletesRefusedWhileInUse()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        organisationtests::fillOrganisation(set);
        set.insert("BM_CK", {{"BM", "0201"}, {"MC", "默认仓库"}, {"BMBM", "02"}, {"QY_FLAG", "T"}});
        set.insert("BM_CK", {{"BM", "0202"}, {"MC", "空仓"}, {"BMBM", "02"}, {"QY_FLAG", "T"}});
        set.insert("KC_KCDTB", {{"BMBM", "02"}, {"CKBM", "0201"}, {"SPBM", "0001"}});
        QVERIFY(DepartmentDeleteRefused(nullptr, "01"));
        QCOMPARE(set.ui().lastText(), QString("请先删除该部门的下级部门！"));
        QVERIFY(DepartmentDeleteRefused(nullptr, "02"));
        // Department 02 is referred to by warehouses and by a stock row, so just the beginning of
        // the message is compared and not which table it names.
        QVERIFY(set.ui().lastText().startsWith("该[部门]在["));
        // 0102 has no children and nothing refers to it.
        QVERIFY(!DepartmentDeleteRefused(nullptr, "0102"));
        QVERIFY(WarehouseDeleteRefused(nullptr, "0201"));
        QCOMPARE(set.ui().lastText(), QString("该[仓库]在[库存动态表]中已使用，不能删除！"));
        QVERIFY(!WarehouseDeleteRefused(nullptr, "0202"));
        QVERIFY(PositionDeleteRefused(nullptr, "02"));
        QCOMPARE(set.ui().lastText(), QString("该[职务]在[员工资料]中已使用，不能删除！"));
        QVERIFY(!PositionDeleteRefused(nullptr, "01"));
    }

    // Warehouses of store 02 are numbered 0201, 0202; the list of a department takes those below it.
    void warehouseCodes_data() { testing::addKindRows(); }
    void warehouseCodes()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        organisationtests::fillOrganisation(set);
        // This warehouse belongs to 0101. It must stay out of the list of 02 and appear later in
        // the list of 01.
        set.insert("BM_CK", {{"BM", "010101"}, {"MC", "一分店仓"}, {"BMBM", "0101"}, {"QY_FLAG", "T"}});
        db::Dataset list(&set.connection());
        QVERIFY(OpenDepartmentRows(list, WarehouseTable, "02"));
        for (const char *expected : {"0201", "0202"}) {
            // The list of 02 starts empty, so last() fails and the proposal is empty, giving 0201.
            // In the second round the unsaved 0201 is the last row and leads to 0202.
            const QString proposal = list.last() ? list.field("BM").asString() : QString();
            QVERIFY(list.append());
            SetNewWarehouseDefaults(list, proposal, "02");
            QCOMPARE(list.field("BM").asString(), QString(expected));
            QCOMPARE(list.field("BMBM").asString(), QString("02"));
        }
        QVERIFY(SaveWarehouses(nullptr, list));
        // The list is reopened from the table, so the codes now compared are the stored ones.
        QVERIFY(OpenDepartmentRows(list, WarehouseTable, "01"));
        QCOMPARE(codes(list), QStringList{"010101"});
        QVERIFY(OpenDepartmentRows(list, WarehouseTable, "%"));
        // Codes sort as text, so 010101 comes before 0201 although it is longer.
        QCOMPARE(codes(list), QStringList({"010101", "0201", "0202"}));
    }

    // A typed storage condition: one match gives its full name, none stays, several are chosen.
    void storageConditions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "postgres ";
            QTest::newRow(qPrintable(k + "partial name")) << kind << "常" << "常温";
            QTest::newRow(qPrintable(k + "initials")) << kind << "lc" << "冷藏";
            QTest::newRow(qPrintable(k + "code")) << kind << "02" << "冷冻";
            QTest::newRow(qPrintable(k + "no match")) << kind << "干燥" << "干燥";
            QTest::newRow(qPrintable(k + "several: chosen")) << kind << "冷" << "冷冻";
            QTest::newRow(qPrintable(k + "empty clears")) << kind << "" << "";
        }
    }
    void storageConditions()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        testing::AccountSet set(kind);
        organisationtests::fillOrganisation(set);
        QString filterAsked;
        // Stands in for the selection window: it records the filter it was opened with and answers
        // 冷冻 every time.
        RegisterPicker(CodeTablePicker, [&](QWidget *, const CodeTableQuery &query) -> std::optional<CodeChoice> {
            filterAsked = query.filter;
            return CodeChoice{"02", "冷冻"};
        });
        set.insert("BM_CK", {{"BM", "0201"}, {"MC", "仓"}, {"CCTJ", "冷藏"}, {"BMBM", "02"}, {"QY_FLAG", "T"}});
        db::Dataset list(&set.connection());
        QVERIFY(OpenDepartmentRows(list, WarehouseTable, "02"));
        HookWarehouseFieldRules(list, nullptr);
        list.field("CCTJ").setText(typed);
        QCOMPARE(list.field("CCTJ").asString(), stored);
        // The stored value alone would not tell a direct match from a choice, since typing 02 also
        // ends in 冷冻. An empty filterAsked shows that the picker was not opened.
        QCOMPARE(filterAsked, typed == "冷" ? typed : QString());
        // The registered function refers to the local filterAsked, so it is replaced by an empty
        // one while that variable still exists.
        RegisterPicker(CodeTablePicker, PickerKey<CodeChoice, CodeTableQuery>::Function());
    }

    // An operator without department rights sees no departments and no employees.
    void noRightsNoTrees_data() { testing::addKindRows(); }
    void noRightsNoTrees()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        organisationtests::fillOrganisation(set);
        set.loginEmployee("010101", "张三");
        QTreeWidget tree;
        for (bool sections : {false, true}) {
            QVERIFY(LoadCategoryTree(tree, "%", "部门", DepartmentTreeCondition(sections), DepartmentTable, false, true));
            // The root item is still there; what is missing are the departments below it, with and
            // without sections.
            QCOMPARE(tree.topLevelItem(0)->childCount(), 0);
        }
        db::Dataset list(&set.connection());
        QVERIFY(OpenDepartmentRows(list, EmployeeTable, "%", EmployeeColumns));
        QCOMPARE(list.recordCount(), 0);
        // The sixth argument lists the departments the operator may see. It names 0101 and 010101
        // but not 0102, which the counts below depend on.
        set.loginEmployee("010101", "张三", {}, {}, {}, "'01','0101','010101','02'");
        QVERIFY(LoadCategoryTree(tree, "%", "部门", DepartmentTreeCondition(false), DepartmentTable, false, true));
        // The two children are 01 and 02. Deeper levels are filled by ExpandCategory one at a
        // time, so 01 must be expanded before its child 0101 can be.
        QCOMPARE(tree.topLevelItem(0)->childCount(), 2);
        QVERIFY(ExpandCategory(tree.topLevelItem(0)->child(0), false, DepartmentTreeCondition(false), DepartmentTable, true));
        QCOMPARE(tree.topLevelItem(0)->child(0)->childCount(), 1); // 0101; 0102 is outside the rights
        QVERIFY(ExpandCategory(tree.topLevelItem(0)->child(0)->child(0), false, DepartmentTreeCondition(false), DepartmentTable, true));
        // 010101 is within the rights, so it is the condition without sections that removes it.
        QCOMPARE(tree.topLevelItem(0)->child(0)->child(0)->childCount(), 0); // the section is left out
    }

    // New employees of 0102 are 010201, 010202 with the global print formats; the name fills the
    // login name with its initials; a new operator logs in only with the initial password.
    void newEmployees_data() { testing::addKindRows(); }
    void newEmployees()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        organisationtests::fillOrganisation(set);
        db::Dataset list(&set.connection());
        QVERIFY(OpenDepartmentRows(list, EmployeeTable, "0102", EmployeeColumns));
        HookEmployeeFieldRules(list, nullptr);
        for (const auto &[code, name, login] : {std::tuple{"010201", "李四", "LS"}, {"010202", "王小五", "WXW"}}) {
            // The proposal is taken before append(). The second employee continues from the first,
            // which is not saved yet.
            const QString proposal = list.last() ? list.field("BM").asString() : QString();
            QVERIFY(list.append());
            SetNewEmployeeDefaults(list, proposal, "0102");
            // The field rule reacts to text being entered: 李四 puts LS into DLMC.
            list.field("MC").setText(QString::fromUtf8(name));
            QCOMPARE(list.field("BM").asString(), QString(code));
            QCOMPARE(list.field("DLMC").asString(), QString(login));
            QCOMPARE(list.field("PrintFormatDJ").asString(), QString("2"));
            QCOMPARE(list.field("PrintFormatBB").asString(), QString("2"));
        }
        // Changing the name from 王小五 to 王五 turns WXW into WW, so the login name keeps following a
        // name that is corrected before saving.
        list.field("MC").setText("王五");
        QCOMPARE(list.field("DLMC").asString(), QString("WW"));

        // An empty first password refuses the save, and neither employee is written.
        set.ui().input("");
        QVERIFY(!SaveEmployees(nullptr, list));
        QCOMPARE(set.ui().lastText(), QString("密码不能为空！"));
        QVERIFY(set.scalar("select BM from BM_YG where BM='010201'").isNull());
        // Each new employee is asked for a password and its repetition. The first pair agrees; the
        // second differs (ww-2, ww-3), which refuses the save.
        for (const char *typed : {"ls-1", "ls-1", "ww-2", "ww-3"})
            set.ui().input(QString(typed));
        QVERIFY(!SaveEmployees(nullptr, list));
        QCOMPARE(set.ui().lastText(), QString("两次输入的密码不一致！"));
        // Two answers are enough now: the password accepted for 010201 in the previous attempt is
        // kept, and just 010202 is asked again. The login with ls-1 below confirms it.
        for (const char *typed : {"ww-2", "ww-2"})
            set.ui().input(QString(typed));
        QVERIFY(SaveEmployees(nullptr, list));
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));

        const QString stored = set.scalar("select MM from BM_YG where BM='010201'").toString();
        // The prefix marks an Argon2id hash, so the column holds no readable password.
        QVERIFY2(stored.startsWith("$argon2id$"), qPrintable(stored));
        OperatorRow row;
        QString message;
        QCOMPARE(CheckOperator(set.connection(), "LS", "ls-1", row, message), LoginResult::Ok);
        QCOMPARE(row.code, QString("010201"));
        QCOMPARE(CheckOperator(set.connection(), "LS", "", row, message), LoginResult::WrongPassword);
        QCOMPARE(CheckOperator(set.connection(), "WW", "ww-2", row, message), LoginResult::Ok);

        VERIFY_OK(SetEmployeePassword(set.connection(), "010201", "new-pass"));
        QCOMPARE(CheckOperator(set.connection(), "LS", "new-pass", row, message), LoginResult::Ok);
        // Exactly one log row mentions 010201 after the creation, the logins and the password
        // change.
        QCOMPARE(set.scalar("select count(*) from GG_LOG where CONTENT like '%010201%'").toInt(), 1);
    }

    // A login name another employee has as login name or code (letter case ignored), or the
    // administrator's, is refused; the row's own code and free names pass.
    void loginNames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("message");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "postgres ";
            QTest::newRow(qPrintable(k + "another's login name")) << kind << "zs" << "当前行[登录名称]已被[张三(010101)]使用！";
            QTest::newRow(qPrintable(k + "another's code")) << kind << "010101" << "当前行[登录名称]已被[张三(010101)]使用！";
            QTest::newRow(qPrintable(k + "in the list")) << kind << "ww" << "当前行[登录名称]已被[王五(010202)]使用！";
            QTest::newRow(qPrintable(k + "administrator")) << kind << "Admin" << "当前行[登录名称]已被[管理员(000)]使用！";
            QTest::newRow(qPrintable(k + "own code")) << kind << "010201" << "";
            QTest::newRow(qPrintable(k + "free")) << kind << "LS" << "";
        }
    }
    void loginNames()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, login);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        organisationtests::fillOrganisation(set);
        db::Dataset list(&set.connection());
        QVERIFY(OpenDepartmentRows(list, EmployeeTable, "0102", EmployeeColumns));
        // The first row carries the login name under test; the second always has WW. The codes are
        // set by hand because both rows get an empty proposal.
        for (const auto &[code, name, dlmc] : {std::tuple{"010201", "李四", login}, {"010202", "王五", QString("WW")}}) {
            QVERIFY(list.append());
            SetNewEmployeeDefaults(list, {}, "0102");
            list.field("BM").setValue(code);
            list.field("MC").setValue(QString::fromUtf8(name));
            list.field("DLMC").setValue(dlmc);
        }
        QVERIFY(list.post());
        // The row argument counts from 0, unlike recNo() below, which counts from 1.
        QCOMPARE(LoginNameProblem(list, 0), message);
        // Passwords are queued just for the rows expected to save, a pair per employee. A refused
        // login name stops the save before any password is asked.
        if (message.isEmpty())
            for (const char *typed : {"x1", "x1", "x2", "x2"})
                set.ui().input(QString(typed));
        QCOMPARE(SaveEmployees(nullptr, list), message.isEmpty());
        if (!message.isEmpty()) {
            QCOMPARE(set.ui().lastText(), message);
            // The second row was current after the appends, so 1 shows that the save moved to the
            // row it refused.
            QCOMPARE(list.recNo(), 1);
        }
    }

    // Employees are filtered on the loaded rows: code from its start, the other columns anywhere.
    void employeeFilter()
    {
        // A dataset without a connection: the filter works on rows in memory and needs no table.
        // Columns that get no value below stay empty and must not disturb the match.
        db::Dataset rows;
        for (const char *field : {"BM", "MC", "SR", "XB", "DZ", "DH", "DLMC"})
            rows.addField(field, db::FieldType::String, 20);
        rows.createDataset();
        // The second address contains 0101, the code of the first employee, so one search text can
        // hit different columns.
        for (const auto &[bm, mc, dz] : {std::tuple{"0101", "张三", "北京路1号"}, {"0201", "李四", "上海路0101号"}}) {
            QVERIFY(rows.append());
            rows.field("BM").setValue(bm);
            rows.field("MC").setValue(QString::fromUtf8(mc));
            rows.field("DZ").setValue(QString::fromUtf8(dz));
        }
        QVERIFY(rows.post());
        // 0201 begins with 02; the first row contains 02 nowhere.
        rows.setFilter(EmployeeFilter("02"));
        QCOMPARE(codes(rows), QStringList{"0201"});
        rows.setFilter(EmployeeFilter("201")); // the code only from its start
        QCOMPARE(rows.recordCount(), 0);
        rows.setFilter(EmployeeFilter("0101"));
        // The first row matches by its code, the second by its address 上海路0101号.
        QCOMPARE(codes(rows), QStringList({"0101", "0201"}));
        rows.setFilter(EmployeeFilter("北京"));
        QCOMPARE(codes(rows), QStringList{"0101"});
        // An empty search text removes the restriction instead of matching nothing.
        rows.setFilter(EmployeeFilter({}));
        QCOMPARE(rows.recordCount(), 2);
    }
};

QTEST_MAIN(TestOrganisationRules)
#include "tst_organisationrules.moc"
