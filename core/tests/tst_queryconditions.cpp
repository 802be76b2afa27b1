// Query conditions: the text each item kind makes, stored text taken back only when it is exactly
// what the builder makes, the items a report may offer, the conditions run with bound values on
// both database kinds, and the condition dialog driven through its controls.
#include "core/Periods.h"
#include "core/Pickers.h"
#include "core/QueryConditions.h"
#include "core/forms/FormCX_TJ.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Fills ConditionItem by position: caption, kind, two members left empty, then the column. The
// braces must follow the member order of the struct. The caption matters little to the built text,
// so most callers take the default and vary just kind and column.
ConditionItem item(ConditionKind kind, const QString &column, const QString &caption = QStringLiteral("项目"))
{
    return {caption, kind, {}, {}, column};
}

// Takes an ISO date such as 2018-03-01. Qt returns a null QDate for text that is no real day and
// raises no error, so a mistyped literal shows up later as a failed comparison.
QDate day(const char *text)
{
    return QDate::fromString(QLatin1String(text), Qt::ISODate);
}

// A report "XS_101" with one item of each kind the dialog is driven through, and two it must not offer.
void addReportItems(testing::AccountSet &set)
{
    // XH sets the order the dialog must show. Rows 6 and 7 are the two that must not appear: "1=1)
    // or (1" is no column name, and GG_LOG is no code table for a Lookup2 item. The captions check
    // in the dialog test therefore expects the first five.
    const QList<QVariantMap> items{
        {{"XH", 1}, {"XM", "日期"}, {"LX", "date"}, {"ZD", "RQ"}},
        {{"XH", 2}, {"XM", "数量"}, {"LX", "numeric"}, {"ZD", "SL"}},
        {{"XH", 3}, {"XM", "商品名称"}, {"LX", "string"}, {"ZD", "SPMC"}},
        {{"XH", 4}, {"XM", "类别"}, {"LX", "Lookup4"}, {"Z1", "BM_SPLB"}, {"ZD", "LB"}},
        {{"XH", 5}, {"XM", "往来单位"}, {"LX", "choice1"}, {"ZD", "Z.DWBM"}},
        {{"XH", 6}, {"XM", "坏字段"}, {"LX", "string"}, {"ZD", "1=1) or (1"}},
        {{"XH", 7}, {"XM", "坏表"}, {"LX", "Lookup2"}, {"Z1", "GG_LOG"}, {"ZD", "BM"}},
    };
    // The loop variable is a copy because the list is const and the report code still has to be
    // added to each row.
    for (QVariantMap row : items) {
        row.insert("BB", "XS_101");
        set.insert("GG_CXXM", row);
    }
    // One enabled category with a child at level 1, and one disabled. The dialog's list must then
    // hold two entries, with the child's name indented by four blanks, and 02 must be missing.
    set.insert("BM_SPLB", {{"BM", "01"}, {"MC", "饮料"}, {"CC", 0}, {"QY_FLAG", "T"}});
    set.insert("BM_SPLB", {{"BM", "0101"}, {"MC", "碳酸饮料"}, {"FL", "01"}, {"CC", 1}, {"QY_FLAG", "T"}});
    set.insert("BM_SPLB", {{"BM", "02"}, {"MC", "停用类别"}, {"CC", 0}, {"QY_FLAG", "F"}});
    set.insert("BM_WLDW", {{"BM", "0101"}, {"MC", "华联饮料批发"}, {"JP", "HLYLPF"}, {"QY_FLAG", "T"}});
}

// Typed text of any script, as an input method hands it over.
void typeText(QWidget *box, const QString &text)
{
    // QTest::keyClicks reduces each character to Latin-1, which loses Chinese text. One key event
    // carrying the whole string reaches the box intact; the key code itself means nothing here.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
}

// Owns one condition form and works it by mouse and keyboard, as an operator would. The form is
// held in a QPointer, so the delete in the destructor does nothing if the form is already gone.
// Where a test needs the form closed before it goes on, it puts the Dialog in a block of its own.
struct Dialog {
    explicit Dialog(const QString &report) : form(TFormCX_TJ::CreateForReport(nullptr, report))
    {
        // show() returns at once, unlike exec(), so the test keeps control, drives the widgets and
        // can still read result() after OK. The list is looked up once and kept, since choose()
        // and captions() both work on it.
        form->show();
        items = form->findChild<QListWidget *>("lbItems");
    }
    ~Dialog() { delete form.data(); }
    // Finds a child by object name and type. A wrong name or a wrong type gives null, and the
    // callers use the pointer directly, so renaming a control in the form means changing the names
    // here as well.
    template <typename T> T *control(const char *name) const { return form->findChild<T *>(name); }
    void choose(const QString &caption) const
    {
        const QList<QListWidgetItem *> found = items->findItems(caption, Qt::MatchExactly);
        // A failed QVERIFY in a helper records the failure but returns from the helper alone; the
        // calling test goes on with its next line.
        QVERIFY(!found.isEmpty());
        // Item views receive mouse events on their viewport, and visualItemRect is in viewport
        // coordinates, so the click has to go there and not to the list widget itself.
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualItemRect(found.first()).center());
    }
    // Works for QPushButton controls. Check boxes and tool buttons are other classes, for which
    // this lookup finds null, so the tests click those through control() with their own type.
    void click(const char *name) const { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }
    // Steps down from wherever the combo box stands, so the entry reached depends on its present
    // choice. With nothing chosen, as in cbList, one press lands on the first entry.
    void pressDown(const char *box, int times) const
    {
        auto *combo = control<QComboBox>(box);
        combo->setFocus();
        for (int n = 0; n < times; ++n)
            QTest::keyClick(combo, Qt::Key_Down);
    }
    QStringList captions() const
    {
        QStringList shown;
        for (int row = 0; row < items->count(); ++row)
            shown << items->item(row)->text();
        return shown;
    }
    QPointer<TFormCX_TJ> form;
    QListWidget *items = nullptr;
};

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the rows of its "_data" partner.
// The first tests work on plain values; the later ones build an AccountSet each, fill the item
// catalogue GG_CXXM and then open the form on it.
class TestQueryConditions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builtAndReadBack_data()
    {
        // One row gives the kind, column, operator and typed value, and the exact text expected.
        // The operator stays empty for the kinds built without one.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("date start") << int(ConditionKind::Date) << "RQ" << "" << "2018-03-01" << "RQ >= '2018-03-01 00:00:00'";
        QTest::newRow("number") << int(ConditionKind::Number) << "SL" << "<" << "5" << "SL<5";
        QTest::newRow("decimal") << int(ConditionKind::Number) << "Z.JE" << ">" << "12.5" << "Z.JE>12.5";
        QTest::newRow("text") << int(ConditionKind::Text) << "SPMC" << "" << "可乐" << "SPMC like '%可乐%'";
        // The single quote must come out doubled, O'Neil as O''Neil, or the literal would end
        // after the O.
        QTest::newRow("quote in the text") << int(ConditionKind::Text) << "SPMC" << "" << "O'Neil" << "SPMC like '%O''Neil%'";
        // A category matches by prefix: '01%' takes in 01 itself and codes below it such as 0101.
        // Partners and names are compared with "=" instead.
        QTest::newRow("category tree") << int(ConditionKind::TreeTable) << "LB" << "" << "01" << "LB like '01%'";
        QTest::newRow("partner with alias") << int(ConditionKind::Partner) << "Z.DWBM" << "" << "0101" << "Z.DWBM = '0101'";
        QTest::newRow("name") << int(ConditionKind::NameTable) << "HYJB" << "" << "金卡" << "HYJB = '金卡'";
    }
    void builtAndReadBack()
    {
        QFETCH(int, kind);
        QFETCH(QString, column);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QString, text);
        const ConditionItem built = item(ConditionKind(kind), column);
        // The value is passed twice, as the typed value and as the start date, so one data column
        // serves all kinds. The last argument is the end date, which gives the date row a second
        // condition; the test looks at the first.
        const auto made = MakeConditions(built, op, value, value, "2018-03-02");
        VERIFY_OK(made);
        QCOMPARE(made.value().first().text, text);
        // The round trip: the text just built is given back as if it came from storage, and must
        // return with the same text and the same value as the builder's own condition.
        const std::optional<Condition> read = ReadStoredCondition(built, value, text);
        QVERIFY(read);
        QCOMPARE(read->text, text);
        QCOMPARE(read->value, made.value().first().value);
    }

    void dateRangeIsTwoConditions()
    {
        // Both days belong to the range: the start becomes 00:00:00 and the end 23:59:59, so a
        // record made at any whole second of 31 March still counts.
        const auto made = MakeConditions(item(ConditionKind::Date, "RQ"), {}, "2018-03-01", "2018-03-01", "2018-03-31");
        VERIFY_OK(made);
        QCOMPARE(ConditionText(made.value()), QString("RQ >= '2018-03-01 00:00:00' and RQ <= '2018-03-31 23:59:59'"));
        // The same conditions in the form meant for running: literals give way to placeholders
        // numbered from cx1 in list order, and the values travel in params under the name without
        // the colon. The end arrives as a date-time, not as quoted text.
        const ConditionSql sql = ConditionQuery(made.value());
        QCOMPARE(sql.text, QString("RQ >= :cx1 and RQ <= :cx2"));
        QCOMPARE(sql.params.value("cx2").toDateTime(), QDateTime(day("2018-03-31"), QTime(23, 59, 59)));
        QVERIFY(ConditionText({}).isEmpty());
        // Input that makes no condition is an error, not an empty condition: a number with two
        // decimal points, and an empty text, which would otherwise become like '%%' and match
        // every non-null value.
        QVERIFY(!MakeConditions(item(ConditionKind::Number, "SL"), "<", "1.2.3", "").ok());
        QVERIFY(!MakeConditions(item(ConditionKind::Text, "SPMC"), {}, "", "").ok());
    }

    // Stored text that is not exactly what the builder makes for its item never comes back.
    void doctoredTextIsDropped_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("or after a number") << int(ConditionKind::Number) << "SL" << "SL<5 or 1=1";
        QTest::newRow("or before") << int(ConditionKind::Number) << "SL" << "1=1 or SL<5";
        QTest::newRow("another column") << int(ConditionKind::Number) << "SL" << "SJ<5";
        // The hardest case to tell apart: it begins with like '% and ends with %' just as built
        // text does. The giveaway is the quote after the a, which the builder would have doubled.
        QTest::newRow("closing the literal") << int(ConditionKind::Text) << "SPMC" << "SPMC like '%a' or '1'='1%'";
        QTest::newRow("after the literal") << int(ConditionKind::Text) << "SPMC" << "SPMC like '%a%' or 1=1";
        // Valid SQL, but a partner condition is built with "=", so the like form is not its
        // builder's text.
        QTest::newRow("another operator") << int(ConditionKind::Partner) << "DWBM" << "DWBM like '01%'";
        QTest::newRow("date not a day") << int(ConditionKind::Date) << "RQ" << "RQ >= '2018-02-30 00:00:00'";
        // A real day in the right layout, yet 23:59:59 belongs to the <= end of a range; a >=
        // condition is built with 00:00:00.
        QTest::newRow("date with another time") << int(ConditionKind::Date) << "RQ" << "RQ >= '2018-03-01 23:59:59'";
        // Same meaning, different blanks: the comparison is on the exact text, not on what the SQL
        // would do.
        QTest::newRow("spacing") << int(ConditionKind::Partner) << "DWBM" << "DWBM='0101'";
    }
    void doctoredTextIsDropped()
    {
        QFETCH(int, kind);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QVERIFY(!ReadStoredCondition(item(ConditionKind(kind), column), "x", text));
    }

    void fixedListEntries()
    {
        // Four pieces give three entries: a piece counts when a semicolon closes it, so the last
        // one is dropped. The dash parts code from name, and a piece without a dash becomes a name
        // with an empty code.
        const QList<ListEntry> entries = FixedListEntries("0-未审核;1-已审核;全部;尾巴");
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[1].code, QString("1"));
        QCOMPARE(entries[1].name, QString("已审核"));
        QVERIFY(entries[2].code.isEmpty());
        QCOMPARE(entries[2].name, QString("全部"));
    }

    // Items whose column is no column name, or whose list is no code table, are not offered.
    void offeredItems()
    {
        testing::AccountSet set(db::SQLite);
        db::Connection &c = set.connection();
        // An alias before the column is accepted, while an expression such as SUM(SL) further down
        // is not. BM_HYJB passes as the plain list Lookup2 here but fails as the tree list Lookup4
        // below.
        QVERIFY(ConditionItemOf(c, "类别", "Lookup4", "BM_SPLB", {}, "Z.LB"));
        QVERIFY(ConditionItemOf(c, "级别", "Lookup2", "BM_HYJB", {}, "HYJB"));
        QVERIFY(!ConditionItemOf(c, "坏", "string", {}, {}, "SPMC)--"));
        QVERIFY(!ConditionItemOf(c, "坏", "numeric", {}, {}, "SUM(SL)"));
        QVERIFY(!ConditionItemOf(c, "坏", "Lookup2", "GG_LOG", {}, "BM"));
        QVERIFY(!ConditionItemOf(c, "坏", "Lookup2", "BM_SPLB where 1=1;", {}, "BM"));
        QVERIFY(!ConditionItemOf(c, "坏", "Lookup4", "BM_HYJB", {}, "BM")); // no levels
        QVERIFY(!ConditionItemOf(c, "坏", "range", {}, {}, "BM"));
    }

    // The conditions run with their values bound: a date range, a number and a text with a quote.
    void conditionsRun_data() { testing::addKindRows(); }
    void conditionsRun()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // Three rows at 08:00 on 1 March and one on 10 April. The date range removes the April
        // row, the text removes the two without O'Neil, and one row is left, so a condition that
        // was ignored would raise the count.
        const QDateTime start(day("2018-03-01"), QTime(8, 0));
        for (const char *content : {"买可乐", "O'Neil 进入", "退出"})
            set.insert("GG_LOG", {{"BM", "0001"}, {"LOGIN_TIME", start}, {"CONTENT", content}});
        set.insert("GG_LOG", {{"BM", "0001"}, {"LOGIN_TIME", start.addDays(40)}, {"CONTENT", "O'Neil 退出"}});
        QList<Condition> conditions;
        const auto range = MakeConditions(item(ConditionKind::Date, "L.LOGIN_TIME"), {}, "2018-03-01", "", "2018-03-01");
        const auto text = MakeConditions(item(ConditionKind::Text, "L.CONTENT"), {}, "O'Neil", "");
        const auto number = MakeConditions(item(ConditionKind::Number, "L.ID"), ">", "0", "");
        for (const auto *made : {&range, &text, &number}) {
            VERIFY_OK(*made);
            // The results are joined into one list before the query is built: two date conditions,
            // one text and one number, numbered cx1 to cx4. Built separately, each query would
            // start at cx1 again and the values would collide.
            conditions << made->value();
        }
        const ConditionSql sql = ConditionQuery(conditions);
        QCOMPARE(set.scalar("select count(*) from GG_LOG L where " + sql.text, sql.params).toInt(), 1);
        QCOMPARE(set.scalar("select CONTENT from GG_LOG L where " + sql.text, sql.params).toString(), QString("O'Neil 进入"));
    }

    // The dialog through its controls: each kind's page, add, delete, OK with the conditions kept
    // for the operator, a doctored stored row dropped, another operator's dialog empty.
    void dialogSetsAndKeepsConditions_data() { testing::addKindRows(); }
    void dialogSetsAndKeepsConditions()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        addReportItems(set);
        // The login and the fixed date must come before the dialog opens: kept conditions are
        // stored and read by operator, and the period choices count from ServerToday.
        set.loginEmployee("0001", "张三");
        ServerToday = day("2018-03-11");
        QString text;
        {
            Dialog d("XS_101");
            QCOMPARE(d.form->windowTitle(), QString("设置查询.检索.汇总条件"));
            QCOMPARE(d.captions(), QStringList({"日期", "数量", "商品名称", "类别", "往来单位"}));
            QCOMPARE(d.control<QLabel>("lbItem")->text(), QString("日期："));
            QCOMPARE(d.control<QDateEdit>("dtFrom")->date(), ServerToday);
            QVERIFY(!d.control<QCheckBox>("cbAutoSave")->isChecked());
            // With today fixed at 11 March, the period runs from 1 March to today, not to the end
            // of the month, as the text checked below shows. Adding it puts two rows in the grid.
            d.pressDown("cbPeriod", 6); // 本月
            d.click("btAdd");

            d.choose("数量");
            QCOMPARE(d.control<QLabel>("lbItem")->text(), QString("数量："));
            d.pressDown("cbOperator", 1); // <
            // The box refuses the x while typing, so the condition is built from 5.
            QTest::keyClicks(d.control<QLineEdit>("edNumber"), "5x");
            QCOMPARE(d.control<QLineEdit>("edNumber")->text(), QString("5"));
            d.click("btAdd");

            d.choose("商品名称");
            typeText(d.control<QLineEdit>("edText"), "可乐");
            d.click("btAdd");

            d.choose("类别");
            auto *list = d.control<QComboBox>("cbList");
            QCOMPARE(list->count(), 2); // the disabled category is not offered
            QCOMPARE(list->itemText(1), QString("    碳酸饮料"));
            d.click("btAdd"); // nothing chosen: nothing added
            d.pressDown("cbList", 1);
            d.click("btAdd");

            d.choose("往来单位");
            auto *partner = d.control<QLineEdit>("edPartner");
            partner->setFocus();
            // Lower-case initials find the partner whose JP is HLYLPF. It is the one match, so
            // Return puts its code in the box and its name in the label without a list.
            QTest::keyClicks(partner, "hlyl");
            QTest::keyClick(partner, Qt::Key_Return);
            QCOMPARE(partner->text(), QString("0101"));
            QCOMPARE(d.control<QLabel>("lbPartnerName")->text(), QString("华联饮料批发"));
            d.click("btAdd");
            // Two rows for the period and one each for number, text, category and partner make
            // six. The click on btAdd with no category chosen must not have added a seventh.
            QCOMPARE(d.form->SQL_TJ.recordCount(), 6);
            QCOMPARE(d.form->SQL_TJ["Z1"].asString(), QString("华联饮料批发"));

            partner->clear();
            partner->setFocus();
            QTest::keyClicks(partner, "nobody");
            QTest::keyClick(partner, Qt::Key_Return);
            QCOMPARE(set.ui().lastText(), QString("无符合条件的往来单位！"));
            QVERIFY(partner->text().isEmpty());

            // The partner row goes again: the current row is deleted.
            auto *grid = d.control<grid::DataGrid>("Grid");
            // Index 5 is the sixth row, the partner just added. The click makes it the current
            // row, which is the one btRemove deletes.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(5, 0)).center());
            d.click("btRemove");

            if (kind == db::SQLite)
                QVERIFY(testing::SaveScreenshot(*d.form, "FormCX_TJ"));

            // Ticking the box is what makes OK store the grid's rows. The setting itself is
            // checked after the block, as it decides how the next dialog starts.
            QTest::mouseClick(d.control<QCheckBox>("cbAutoSave"), Qt::LeftButton);
            d.click("btOk");
            QCOMPARE(d.form->result(), int(QDialog::Accepted));
            text = d.form->ConditionText();
            QCOMPARE(text, QString("RQ >= '2018-03-01 00:00:00' and RQ <= '2018-03-11 23:59:59' and SL<5"
                                   " and SPMC like '%可乐%' and LB like '01%'"));
            QCOMPARE(d.form->ConditionQuery().text,
                     QString("RQ >= :cx1 and RQ <= :cx2 and SL<:cx3 and SPMC like :cx4 and LB like :cx5"));
        }
        QCOMPARE(set.scalar("select count(*) from GG_CXTJ where CZYBM='0001' and BB='XS_101'").toInt(), 5);
        // Stored rows are numbered in grid order, so XH 5 is the category, now last. Z1 keeps the
        // name shown to the operator, not the code 01.
        QCOMPARE(set.scalar("select Z1 from GG_CXTJ where XH=5").toString(), QString("饮料"));
        QVERIFY(DefaultIni->readBool("CX_TJ", "AutoSave", false));

        // Z2 holds the condition's text. After SQL undoubles the quotes the row reads like '%可乐%'
        // or 1=1, which the builder never makes, so the next dialog must load four rows instead of
        // five.
        QVERIFY(set.connection().exec("update GG_CXTJ set Z2='SPMC like ''%可乐%'' or 1=1' where XM='商品名称'"));
        {
            Dialog d("XS_101");
            QVERIFY(d.control<QCheckBox>("cbAutoSave")->isChecked());
            QCOMPARE(d.form->SQL_TJ.recordCount(), 4);
            d.click("btOk");
            QCOMPARE(d.form->ConditionText(), QString("RQ >= '2018-03-01 00:00:00' and RQ <= '2018-03-11 23:59:59' and SL<5"
                                                      " and LB like '01%'"));
        }
        set.loginEmployee("0002", "李四");
        {
            Dialog d("XS_101");
            QCOMPARE(d.form->SQL_TJ.recordCount(), 0);
            d.click("btCancel");
        }
        // Four rows remain in the whole table: OK in the second dialog rewrote the first
        // operator's conditions without the doctored one, and the second operator's Cancel touched
        // nothing.
        QCOMPARE(set.scalar("select count(*) from GG_CXTJ").toInt(), 4);
    }

    // Without a report code nothing is kept and the next dialog starts unticked; a failed save is
    // shown and the conditions still go to the caller.
    void publicDialogAndFailedSave()
    {
        testing::AccountSet set(db::SQLite);
        set.insert("GG_CXXM", {{"BB", "PUBLIC"}, {"XH", 1}, {"XM", "单据号"}, {"LX", "string"}, {"ZD", "DJH"}});
        set.insert("GG_CXXM", {{"BB", "XS_101"}, {"XH", 1}, {"XM", "备注"}, {"LX", "string"}, {"ZD", "BZ"}});
        // Set to true beforehand, so the unticked and disabled box must come from the missing
        // report code and not from the setting.
        DefaultIni->writeBool("CX_TJ", "AutoSave", true);
        {
            Dialog d({});
            QVERIFY(!d.control<QCheckBox>("cbAutoSave")->isEnabled());
            QVERIFY(!d.control<QCheckBox>("cbAutoSave")->isChecked());
            QTest::keyClicks(d.control<QLineEdit>("edText"), "XS");
            d.click("btAdd");
            d.click("btOk");
            QCOMPARE(d.form->ConditionText(), QString("DJH like '%XS%'"));
        }
        // The fallback is true, so a false result shows that OK really wrote the setting.
        QVERIFY(!DefaultIni->readBool("CX_TJ", "AutoSave", true));
        QCOMPARE(set.scalar("select count(*) from GG_CXTJ").toInt(), 0);

        Dialog d("XS_101");
        QVERIFY(!d.control<QCheckBox>("cbAutoSave")->isChecked());
        QTest::mouseClick(d.control<QCheckBox>("cbAutoSave"), Qt::LeftButton);
        typeText(d.control<QLineEdit>("edText"), "急");
        d.click("btAdd");
        d.click("btClear");
        QCOMPARE(d.form->SQL_TJ.recordCount(), 0);
        // Clearing empties the grid but not the entry box: 急 is still there, and a second Add
        // makes the same condition again.
        d.click("btAdd");
        // Removing the table makes the save on OK fail. The form must then show the reason and
        // still close as accepted with its condition.
        QVERIFY(set.connection().exec("drop table GG_CXTJ"));
        d.click("btOk");
        QVERIFY2(set.ui().lastText().startsWith("保存失败！原因："), qPrintable(set.ui().lastText()));
        QCOMPARE(d.form->result(), int(QDialog::Accepted));
        QCOMPARE(d.form->ConditionText(), QString("BZ like '%急%'"));
    }

    // Several matches go to the match list (cancelling it leaves the box as typed); the buttons
    // open the pickers, partners preselected as suppliers.
    void pickersAndMatchLists()
    {
        testing::AccountSet set(db::SQLite);
        set.insert("GG_CXXM", {{"BB", "XS_102"}, {"XH", 1}, {"XM", "供应商"}, {"LX", "choice1"}, {"ZD", "DWBM"}});
        set.insert("GG_CXXM", {{"BB", "XS_102"}, {"XH", 2}, {"XM", "商品"}, {"LX", "choice2"}, {"ZD", "SPBM"}});
        set.insert("BM_WLDW", {{"BM", "0101"}, {"MC", "华联饮料批发"}, {"JP", "HLYLPF"}});
        set.insert("BM_WLDW", {{"BM", "0102"}, {"MC", "绿源食品"}, {"JP", "LYSP"}});
        set.insert("BM_SP", {{"BM", "690001"}, {"MC", "可乐"}, {"JP", "KL"}});
        set.insert("BM_SP", {{"BM", "690002"}, {"MC", "可乐零度"}, {"JP", "KLLD"}});
        // The match list shares its dataset with the form: the row it stands on when Confirmed
        // comes back is the choice. "ly" occurs in both HLYLPF and LYSP, and moving to the last
        // row picks 0102.
        RegisterPicker(PartnerMatchList, [](QWidget *, const DatasetQuery &query) -> std::optional<Confirmed> {
            query.dataset->last();
            return Confirmed{};
        });
        RegisterPicker(ProductMatchList, [](QWidget *, const DatasetQuery &) -> std::optional<Confirmed> { return {}; });
        QString preselection;
        // The lambda writes into a local variable by reference, so this picker may be opened only
        // while the method is running.
        RegisterPicker(PartnerPicker, [&](QWidget *, const PartnerQuery &query) -> std::optional<CodeChoice> {
            preselection = query.preselection;
            return CodeChoice{"0101", "华联饮料批发"};
        });
        // Answers only when a single choice is asked for, so the code 690002 in the box also
        // proves the form made that request. The picker returns no name; the form has to find 可乐零度
        // itself.
        RegisterPicker(ProductPicker, [](QWidget *, const ProductQuery &query) -> std::optional<ProductChoice> {
            return query.singleChoice ? std::optional<ProductChoice>(ProductChoice{{"690002"}}) : std::nullopt;
        });

        Dialog d("XS_102");
        auto *partner = d.control<QLineEdit>("edPartner");
        partner->setFocus();
        QTest::keyClicks(partner, "ly");
        QTest::keyClick(partner, Qt::Key_Return);
        QCOMPARE(partner->text(), QString("0102"));
        QCOMPARE(d.control<QLabel>("lbPartnerName")->text(), QString("绿源食品"));
        QTest::mouseClick(d.control<QToolButton>("btPartner"), Qt::LeftButton);
        QCOMPARE(preselection, QString("GHS"));
        QCOMPARE(partner->text(), QString("0101"));

        d.choose("商品");
        auto *goods = d.control<QLineEdit>("edGoods");
        goods->setFocus();
        QTest::keyClicks(goods, "kl");
        QTest::keyClick(goods, Qt::Key_Return);
        QCOMPARE(goods->text(), QString("kl"));
        QTest::mouseClick(d.control<QToolButton>("btGoods"), Qt::LeftButton);
        QCOMPARE(goods->text(), QString("690002"));
        QCOMPARE(d.control<QLabel>("lbGoodsName")->text(), QString("可乐零度"));
        d.click("btAdd");
        d.click("btOk");
        // The partner was filled in but never added, so the goods condition stands alone.
        QCOMPARE(d.form->ConditionText(), QString("SPBM = '690002'"));
    }

    // With a dataset, its fields that the general catalogue names become the items.
    void itemsFromADataset()
    {
        testing::AccountSet set(db::SQLite);
        set.insert("GG_CXXM", {{"BB", "PUBLIC"}, {"XH", 1}, {"XM", "商品名称"}, {"LX", "string"}, {"ZD", "P.MC"}});
        // Has no column of its own, so the item falls back to the dataset field SL. The catalogue
        // name still matches the field labelled 数量, and the caption comes without the part in
        // brackets.
        set.insert("GG_CXXM", {{"BB", "PUBLIC"}, {"XH", 2}, {"XM", "数量(主单位)"}, {"LX", "numeric"}});
        set.insert("GG_CXXM", {{"BB", "PUBLIC"}, {"XH", 3}, {"XM", "单位"}, {"LX", "string"}, {"ZD", "JLDW"}});
        db::Dataset report;
        QVERIFY(AddDataSetField(report, "SPMC", "商品名称", true, 0, 50, ReportText));
        QVERIFY(AddDataSetField(report, "JLDW", "单位", true, 0, 10, ReportText));
        QVERIFY(AddDataSetField(report, "SL", "数量", true, 0, 0, ReportDecimal));
        QVERIFY(AddDataSetField(report, "BZ", "备注", true, 0, 50, ReportText));
        report.createDataset();
        // The dataset is declared before the form and so outlives it. Of its four fields two
        // become items: 备注 has no catalogue entry, and 单位 is left out although it has one.
        TFormCX_TJ form(nullptr, "XS_101", &report);
        QCOMPARE(form.Items.size(), 2);
        QCOMPARE(form.Items[0].column, QString("P.MC"));
        QCOMPARE(form.Items[1].caption, QString("数量"));
        QCOMPARE(form.Items[1].column, QString("SL"));
    }
};

// Makes the QApplication that the widgets need. The class carries Q_OBJECT inside a .cpp file, so
// the moc output has to be included after it or the program will not link.
QTEST_MAIN(TestQueryConditions)
#include "tst_queryconditions.moc"
