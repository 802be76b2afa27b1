/*
 * Tests the console that calculates expressions and runs single SQL statements, and the window
 * that edits the notice. The calculator, the padding and the statement test are called directly as
 * functions. The console window is driven through the Console helper, which types into Memo1,
 * presses Enter and reads Memo2. What really ran is judged by the scripted message boxes, the
 * number of departments left and the log rows, since a message alone would not prove that the data
 * stayed untouched.
 */
#include "core/SqlConsole.h"
#include "core/forms/FormFxq.h"
#include "testing/AccountSet.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {

const QString NotAdmin = QStringLiteral("您不是[系统管理员]，不能执行此项操作！");

// An account with two departments and an open console window on it. The set is declared before the
// form and so exists first; the destructor deletes the form while the set is still alive.
struct Console {
    explicit Console(int kind) : set(kind)
    {
        set.insert("BM_BM", {{"BM", "01"}, {"MC", "门店部"}});
        set.insert("BM_BM", {{"BM", "02"}, {"MC", "批发部"}});
        form = new TFormFxq;
        form->show();
    }
    // The QPointer turns null if the window has already been deleted, and deleting null does
    // nothing.
    ~Console() { delete form.data(); }
    // Types the text and presses Enter in the input.
    void run(const QString &text)
    {
        auto *input = form->findChild<QPlainTextEdit *>("Memo1");
        // The whole text is replaced, so a run never carries over the statement of the run before.
        input->setPlainText(text);
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Return);
    }
    QString input() const { return form->findChild<QPlainTextEdit *>("Memo1")->toPlainText(); }
    QString output() const { return form->findChild<QPlainTextEdit *>("Memo2")->toPlainText(); }
    int departments() { return set.scalar("select count(*) from BM_BM").toInt(); }
    int logged() { return set.scalar("select count(*) from GG_LOG where CONTENT like '迷你分析器%'").toInt(); }

    testing::AccountSet set;
    QPointer<TFormFxq> form;
};

} // namespace

class TestSqlConsole : public QObject {
    Q_OBJECT
private slots:
    void calculator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result"); // empty: 命令有误！
        QTest::newRow("+") << "1+2" << "1+2=3";
        QTest::newRow("-") << "1-2" << "1-2=-1";
        QTest::newRow("*") << "1*2" << "1*2=2";
        // The slash divides with decimals even between whole numbers.
        QTest::newRow("/") << "1/2" << "1/2=0.5";
        // The result line repeats the expression with its blanks. The value is 3 * -3 = -9, plus
        // 2.5, which gives -6.5.
        QTest::newRow("precedence and signs") << "(1+2)*-3 + 10/4" << "(1+2)*-3 + 10/4=-6.5";
        // Plain double arithmetic would give 0.30000000000000004 here; the result has to read 0.3.
        QTest::newRow("decimals") << "0.1+0.2" << "0.1+0.2=0.3";
        QTest::newRow("division by zero") << "1/0" << "";
        QTest::newRow("second statement") << "1; drop table BM_BM" << "";
        QTest::newRow("exec") << "exec sp_who" << "";
        QTest::newRow("truncate") << "truncate table BM_BM" << "";
        QTest::newRow("function") << "max(1,2)" << "";
    }
    void calculator()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        const Result<QString> value = EvaluateExpression(text);
        // A failure is mapped to an empty string, so the same comparison serves for results and
        // refusals; the message is then checked for refusals.
        QCOMPARE(value ? value.value() : QString(), result);
        if (!value)
            QCOMPARE(value.message(), ConsoleCommandError);
    }

    void padsByGbkBytes()
    {
        QCOMPARE(PadToWidth("部门", 6), QString("部门   "));
        // A text longer than the width comes back whole and is not cut.
        QCOMPARE(PadToWidth("abcdefgh", 4), QString("abcdefgh"));
        // Leading blanks and upper case do not matter. The second argument decides whether a
        // select is accepted, while truncate is refused even with true.
        QVERIFY(IsStatementText("  SELECT * FROM BM_BM", true));
        QVERIFY(!IsStatementText("  SELECT * FROM BM_BM", false));
        QVERIFY(!IsStatementText("truncate table BM_BM", true));
    }

    void operatorGetsOnlyTheCalculator_data() { testing::addKindRows(); }
    void operatorGetsOnlyTheCalculator()
    {
        KV_FETCH_KIND(kind);
        Console c(kind);
        // Logging in an employee takes the administrator's rights away; the administrator test
        // below leaves this step out.
        c.set.loginEmployee("0001", "张三");
        c.run("1+2");
        QCOMPARE(c.output(), QString("1+2=3"));
        QCOMPARE(c.input(), QString("1+2")); // Enter ran it and added no line
        c.run("  SELECT * FROM BM_BM");
        QCOMPARE(c.set.ui().lastText(), NotAdmin);
        c.run("delete from BM_BM");
        QCOMPARE(c.set.ui().lastText(), NotAdmin);
        // Both departments are still there, so the delete was refused before it ran. Neither the
        // calculation nor the refused statements left a log row.
        QCOMPARE(c.departments(), 2);
        QCOMPARE(c.logged(), 0);
    }

    void administratorRunsOneStatement_data() { testing::addKindRows(); }
    void administratorRunsOneStatement()
    {
        KV_FETCH_KIND(kind);
        Console c(kind);
        c.run("  SELECT BM, MC FROM BM_BM order by BM");
        const QStringList lines = c.output().split('\n');
        // The seven lines start with a rule, the header and the same rule again; the records begin
        // at index 3 and the summary stands at index 6. The header is compared in upper case
        // because PostgreSQL folds unquoted names to lower case.
        QCOMPARE(lines.size(), 7);
        QVERIFY(lines[0].startsWith("-----") && lines[1].toUpper().startsWith("BM ") && lines[2] == lines[0]);
        QVERIFY(lines[3].startsWith("01 ") && lines[3].contains("门店部"));
        QVERIFY(lines[6].startsWith("本次查询耗时") && lines[6].endsWith("秒,共2条记录"));
        c.run("select * from BM_BM where BM = 'x'");
        QCOMPARE(c.set.ui().lastText(), QString("无符合条件的数据！"));

        for (const char *refused : {"select 1; drop table BM_BM", "1; drop table BM_BM", "exec sp_who", "truncate table BM_BM"}) {
            // Without clearing, the message of the previous run would satisfy the check for a
            // refusal.
            c.set.ui().clear();
            c.run(refused);
            QVERIFY2(!c.set.ui().lastText().isEmpty(), refused);
        }
        QCOMPARE(c.set.ui().lastText(), ConsoleCommandError);
        QCOMPARE(c.departments(), 2);

        // A changing statement: refused without the box, asked with it (No preselected).
        c.run("delete from BM_BM where BM = '01'");
        QVERIFY(c.set.ui().lastText().contains("允许修改数据"));
        c.form->findChild<QCheckBox *>("CheckBox_AllowChange")->setChecked(true);
        // The answer has to be queued before the run that brings up the question.
        c.set.ui().answer(ui::Answer::No);
        c.run("delete from BM_BM where BM = '01'");
        QCOMPARE(c.departments(), 2);
        c.set.ui().answer(ui::Answer::Yes);
        c.run("delete from BM_BM where BM = '01'");
        QCOMPARE(c.set.ui().lastText(), QString("操作成功(耗时0秒)！"));
        QCOMPARE(c.departments(), 1);
        c.set.ui().answer(ui::Answer::Yes);
        c.run("delete from BM_BM where BM = 'none'");
        // A delete that matches no row still reports success.
        QCOMPARE(c.set.ui().lastText(), QString("操作成功(耗时0秒)！"));

        // Logged: the two queries, the refused second statement, and the two deletes run.
        QCOMPARE(c.logged(), 5);
        QCOMPARE(c.set.scalar("select count(*) from GG_LOG where CONTENT like '迷你分析器执行失败%'").toInt(), 1);
    }

    // A query runs read-only (a locking select is refused on the server kind); the connection
    // writes again afterwards.
    void queriesAreReadOnly_data() { testing::addKindRows(); }
    void queriesAreReadOnly()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        set.insert("BM_BM", {{"BM", "01"}, {"MC", "门店部"}});
        db::Connection &connection = set.connection();
        QVERIFY(RunConsoleQuery(connection, "select * from BM_BM").ok());
        // SQLite has no "for update", so the locking select is tried on the server kind alone;
        // PostgreSQL refuses it inside a read-only transaction.
        if (!connection.isSQLite())
            QCOMPARE(RunConsoleQuery(connection, "select * from BM_BM for update").message(), ConsoleCommandError);
        // Quoting the single-statement rule does not know cannot carry a commit and a delete past it.
        QCOMPARE(RunConsoleQuery(connection, "select $$'$$; commit; delete from BM_BM; select '1'").message(), ConsoleCommandError);
        // The row is still there, so neither the commit nor the delete inside the refused text
        // took effect.
        QCOMPARE(set.scalar("select count(*) from BM_BM where BM='01'").toInt(), 1);
        QVERIFY(connection.exec("insert into BM_BM(BM, MC) values('02', 'x')"));
        // A depth of 0 shows that neither the successful query nor the refused ones left a
        // transaction open.
        QCOMPARE(connection.transactionDepth(), 0);
    }

    void noticeSaved_data() { testing::addKindRows(); }
    void noticeSaved()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // This window is saved before the test has put a row into GG_XTBL: with nothing to update,
        // the save must report a failure instead of success.
        TFormMsg missingRow;
        QTest::mouseClick(missingRow.findChild<QToolButton *>("tbSave"), Qt::LeftButton);
        QVERIFY(set.ui().lastText().startsWith("保存失败！原因："));
        set.insert("GG_XTBL", {{"DWMC", "本店"}, {"MSG", "旧公告"}});
        // A second window is made once the row exists, and its memo shows the stored text straight
        // after construction.
        TFormMsg notice;
        QCOMPARE(notice.findChild<QPlainTextEdit *>("Memo1")->toPlainText(), QString("旧公告"));
        notice.findChild<QPlainTextEdit *>("Memo1")->setPlainText("今日盘点，17点停止营业");
        QTest::mouseClick(notice.findChild<QToolButton *>("tbSave"), Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select MSG from GG_XTBL").toString(), QString("今日盘点，17点停止营业"));
    }
};

QTEST_MAIN(TestSqlConsole)
#include "tst_sqlconsole.moc"
