/*
 * Drives the system log window over a small account set and checks what it lists, filters, prints,
 * exports and clears. A Fixture fills GG_LOG and shows the window; the tests then work its
 * controls by object name and read the result through the grid's model. The tbHZ button queries
 * the chosen days, and filtering, printing and exporting work on the rows it loaded, so the tests
 * click it first. Clearing acts on the whole table in the database, which is why storedRows()
 * counts there and not in the grid. Answers to boxes are queued before the click that raises them.
 */
#include "core/forms/FormSystemLog.h"
#include "core/Numbering.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHeader.h"
#include "platform/report/ReportOutput.h"
#include "testing/AccountSet.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {

const QString ClearQuestion = QStringLiteral("您确信要清空日志吗?\n\n日志被清空后将不能再恢复！");
const QString AdminOnly = QStringLiteral("只有系统管理员才能清空日志！");

// An account set whose log has two rows today and one yesterday, and the window over it.
struct Fixture {
    explicit Fixture(int kind) : set(kind)
    {
        // The rows are made so that order and filter show: the newest, at 08:30:05 plus 3600
        // seconds, is inserted second, and all three codes begin with 0 but only two with 00.
        const QDateTime today(ServerToday, QTime(8, 30, 5));
        set.insert("GG_LOG", {{"BM", "0012"}, {"MC", "张三"}, {"LOGIN_TIME", today}, {"CONTENT", "进入系统(后台)"},
                              {"COMPUTER_NAME", "PC-1"}, {"COMPUTER_IP", "10.0.0.1"}});
        set.insert("GG_LOG", {{"BM", "000"}, {"MC", "管理员"}, {"LOGIN_TIME", today.addSecs(3600)},
                              {"CONTENT", "退出系统(后台)"}, {"COMPUTER_NAME", "PC-2"}, {"COMPUTER_IP", "10.0.0.200"}});
        set.insert("GG_LOG", {{"BM", "0100"}, {"MC", "李四"}, {"LOGIN_TIME", today.addDays(-1)},
                              {"CONTENT", "进入系统(前台)"}, {"COMPUTER_NAME", "POS-001"}, {"COMPUTER_IP", "10.0.0.9"}});
        form = new TFormSystemLog;
        form->show();
        // Taken once and read after every later load, so the tests rely on the grid keeping the
        // same model object.
        model = form->findChild<QTableView *>("LogGrid")->model();
    }
    // The window goes before the account set it reads from. If it has already deleted itself, the
    // QPointer is null and the delete does nothing.
    ~Fixture() { delete form.data(); }

    // Finds a control by type and object name, so the names used in the tests have to match those
    // the window gives its controls.
    template <typename T> T *control(const char *name) const { return form->findChild<T *>(name); }
    void click(const char *button) const { QTest::mouseClick(control<QToolButton>(button), Qt::LeftButton); }
    QString cell(int row, int column) const { return model->index(row, column).data().toString(); }
    QStringList column(int column) const
    {
        QStringList values;
        for (int row = 0; row < model->rowCount(); ++row)
            values << cell(row, column);
        return values;
    }
    // Counts in the database, whatever range or filter the grid shows.
    int storedRows() { return set.scalar("select count(*) from GG_LOG").toInt(); }

    testing::AccountSet set;
    QPointer<TFormSystemLog> form;
    QAbstractItemModel *model = nullptr;
};

} // namespace

class TestFormSystemLog : public QObject {
    Q_OBJECT
private slots:
    void listsTheDaysNewestFirst_data() { testing::addKindRows(); }
    void listsTheDaysNewestFirst()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        QCOMPARE(f.form->windowTitle(), QString("系统日志"));
        QCOMPARE(f.control<QDateEdit>("DateTimePicker1")->date(), ServerToday);
        QCOMPARE(f.control<QDateEdit>("DateTimePicker2")->date(), ServerToday);
        f.click("tbHZ");
        // Both dates start at the server's day, so yesterday's row stays out.
        QCOMPARE(f.model->rowCount(), 2);
        // The two employee titles share an upper band "员工" over "编码" and "名称".
        auto *grid = f.control<grid::DataGrid>("LogGrid");
        auto *header = qobject_cast<grid::GridHeader *>(grid->horizontalHeader());
        QVERIFY(header && header->hasTwoLevels());
        QStringList titles;
        // Joins the two levels of each title with a slash; a column without an upper band starts
        // with the slash, as in "/登录时间".
        for (int c = 0; c < grid->gridColumnCount(); ++c)
            titles << grid::GridHeader::upperTitle(grid->columnTitle(c)) + "/" + grid::GridHeader::lowerTitle(grid->columnTitle(c));
        QCOMPARE(titles, QStringList({"员工/编码", "员工/名称", "/登录时间", "/操作内容", "/计算机名称", "/计算机IP"}));
        const QString day = ServerToday.toString("yyyy-MM-dd");
        QCOMPARE(f.column(2), QStringList({day + " 09:30:05", day + " 08:30:05"}));
        QCOMPARE(f.column(0), QStringList({"000", "0012"}));
        QVERIFY(!(f.model->flags(f.model->index(0, 0)) & Qt::ItemIsEditable));

        f.control<QDateEdit>("DateTimePicker1")->setDate(ServerToday.addDays(-1));
        f.click("tbHZ");
        QCOMPARE(f.column(0), QStringList({"000", "0012", "0100"}));

        auto *periods = f.control<QComboBox>("ComboBox_sd");
        QCOMPARE(periods->currentText(), QString("时段选择"));
        // The list starts on its prompt entry, so the second Down reaches 昨天. Key presses act as
        // the user's choice does; setting the index from code would not emit activated().
        periods->setFocus();
        QTest::keyClick(periods, Qt::Key_Down);
        QTest::keyClick(periods, Qt::Key_Down); // 昨天
        // Choosing the period sets both ends of the range but loads nothing by itself, so tbHZ is
        // clicked again before the rows are compared.
        QCOMPARE(f.control<QDateEdit>("DateTimePicker1")->date(), ServerToday.addDays(-1));
        QCOMPARE(f.control<QDateEdit>("DateTimePicker2")->date(), ServerToday.addDays(-1));
        f.click("tbHZ");
        QCOMPARE(f.column(0), QStringList({"0100"}));
    }

    void filtersTheLoadedRows()
    {
        Fixture f(db::SQLite);
        f.control<QDateEdit>("DateTimePicker1")->setDate(ServerToday.addDays(-1));
        f.click("tbHZ");
        auto *items = f.control<QComboBox>("ComboBox_FilterItems");
        auto *text = f.control<QLineEdit>("Edit_FilterContent");
        items->setCurrentText("员工编码");
        // 0100 also contains 00, though not at its start, and is left out: the employee code is
        // matched from its beginning.
        QTest::keyClicks(text, "00");
        QCOMPARE(f.column(0), QStringList({"000", "0012"}));
        QVERIFY(f.set.connection().exec("delete from GG_LOG")); // the filter does not query again
        // Leaves "0", which all three codes begin with. The table is empty by now, so 0100 can
        // come back only from the rows already loaded.
        QTest::keyClick(text, Qt::Key_Backspace);
        QCOMPARE(f.column(0), QStringList({"000", "0012", "0100"}));

        // Puts text back into the edit, so that its emptying by the column change can be seen.
        QTest::keyClick(text, '0');
        items->setCurrentText("全部"); // a new column empties the text: every row again
        QVERIFY(text->text().isEmpty());
        QCOMPARE(f.model->rowCount(), 3);
        QTest::keyClicks(text, "00");
        QCOMPARE(f.column(0), QStringList({"000", "0012", "0100"})); // 0100 by its computer name
    }

    // 打印 previews the loaded rows with the range and the day made; 导出 writes them to the
    // workbook the operator names. Neither does anything before rows are loaded.
    void printsAndExportsTheLoadedRows()
    {
        Fixture f(db::SQLite);
        report::ScriptedOutput output;
        QTemporaryDir dir;
        // With nothing loaded, both buttons have to return quietly: no print job, no message and
        // no question for a file name.
        f.click("tbPrint");
        f.click("tbDC");
        QVERIFY(output.records().isEmpty());
        QVERIFY(f.set.ui().shown().isEmpty());

        f.click("tbHZ");
        f.click("tbPrint");
        QCOMPARE(output.records().size(), 1);
        const report::OutputRecord &printed = output.records().first();
        QCOMPARE(printed.title, "系统日志-" + TodayYmd());
        // value(0) gives an empty list when there is no page, so a missing preview fails the
        // checks below and does not index past the end.
        const QStringList texts = printed.pageTexts.value(0);
        const QString day = ServerToday.toString("yyyy-MM-dd");
        QVERIFY(texts.contains("日期范围:" + day + "至" + day));
        QVERIFY(texts.contains("编码") && texts.contains("员工") && texts.contains("进入系统(后台)"));

        const QString file = dir.filePath("log.xlsx");
        // Queued before the click, because the export asks for the file name while the click is
        // still running.
        f.set.ui().file(file);
        f.click("tbDC");
        QVERIFY(QFileInfo(file).size() > 0);
    }

    void clearing_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("administrator says yes") << true << true << QStringList{ClearQuestion} << 1; // the clearing's own entry
        QTest::newRow("administrator says no") << true << false << QStringList{ClearQuestion} << 3;
        // No question is expected in this row, so its "yes" is never used.
        QTest::newRow("employee is refused") << false << true << QStringList{AdminOnly} << 3;
    }
    void clearing()
    {
        QFETCH(bool, administrator);
        QFETCH(bool, yes);
        QFETCH(QStringList, boxes);
        QFETCH(int, rowsLeft);
        Fixture f(db::SQLite);
        // Without this login the account set keeps the operator it starts with, who passes as the
        // administrator.
        if (!administrator)
            f.set.loginEmployee("0012", "张三");
        f.click("tbHZ");
        // Only the administrator is asked, so an answer is queued only for him.
        if (administrator)
            f.set.ui().answer(yes ? ui::Answer::Yes : ui::Answer::No);
        f.click("tbClear");
        QCOMPARE(f.set.ui().texts(), boxes);
        QCOMPARE(f.storedRows(), rowsLeft); // yesterday's row, outside the shown range, too
        // After a clearing, the one row left has to be the entry about the clearing. Otherwise the
        // table keeps its three rows and the grid the two of today.
        if (rowsLeft == 1)
            QCOMPARE(f.set.scalar("select CONTENT from GG_LOG").toString(), QString("清空系统日志"));
        else
            QCOMPARE(f.model->rowCount(), 2);
    }

    void closes_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("exit button") << false;
        QTest::newRow("escape in the grid") << true;
    }
    void closes()
    {
        QFETCH(bool, escape);
        Fixture f(db::SQLite);
        // The key goes to the grid and not to the window, to show that Escape also closes it when
        // the focus is on the rows.
        if (escape)
            QTest::keyClick(f.control<QTableView>("LogGrid"), Qt::Key_Escape);
        else
            f.click("tbExit");
        // The window may be deleted only once the event loop runs again, so this polls until the
        // QPointer turns null.
        QTRY_VERIFY(f.form.isNull());
    }
};

QTEST_MAIN(TestFormSystemLog)
#include "tst_formsystemlog.moc"
