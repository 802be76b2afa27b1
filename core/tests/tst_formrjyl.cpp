/*
 * Works the tips window through its navigator buttons and its memo, and compares the outcome with
 * the rows then stored in GG_RJYL. The fixture stores two tips before it opens the form on them,
 * and the tests read the table back directly to tell what was written from what is only in the
 * list. The long test is one sequence in which each stage relies on the rows left by the one
 * before, and it takes its database kind from the data rows.
 */
#include "core/forms/FormRjyl.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"

#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {

struct Fixture {
    explicit Fixture(int kind) : set(kind)
    {
        // Stored in reverse order, so that finding 0001 in the first row shows that the list is
        // sorted by ID.
        set.insert("GG_RJYL", {{"ID", "0002"}, {"QUESTION", "如何审核单据？"}, {"ANSWER", "打开单据后点击[审核]。"}});
        set.insert("GG_RJYL", {{"ID", "0001"}, {"QUESTION", "如何备份数据？"}, {"ANSWER", "点击[系统维护->数据备份]。"}});
        form = std::make_unique<TFormRjyl>();
        form->show();
        model = form->DBGridEh1->model();
    }
    void click(const char *button) { QTest::mouseClick(form->findChild<QToolButton *>(button), Qt::LeftButton); }
    QString memo() const { return form->DBMemo1->toPlainText(); }
    QStringList stored() const
    {
        // Each row becomes "ID/QUESTION/ANSWER", in order of ID, so one string comparison covers a
        // whole record.
        QStringList rows;
        set.connection().forEachRow("select ID, QUESTION, ANSWER from GG_RJYL order by ID", {}, [&](const db::Row &q) {
            rows << q.value(0).toString() + "/" + q.value(1).toString() + "/" + q.value(2).toString();
        });
        return rows;
    }

    // Mutable because stored() is const but still needs the connection. Being declared before the
    // form, the account set is destroyed after it.
    mutable testing::AccountSet set;
    std::unique_ptr<TFormRjyl> form;
    QAbstractItemModel *model = nullptr;
};

} // namespace

class TestFormRjyl : public QObject {
    Q_OBJECT
private slots:
    void tipsEditedAndWrittenAtOnce_data() { testing::addKindRows(); }
    void tipsEditedAndWrittenAtOnce()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        QCOMPARE(f.form->windowTitle(), QString("日积月累"));
        QCOMPARE(f.model->columnCount(), 2);
        QCOMPARE(f.model->index(0, 1).data().toString(), QString("如何备份数据？"));
        QCOMPARE(f.memo(), QString("点击[系统维护->数据备份]。"));
        f.click("navNext");
        QCOMPARE(f.memo(), QString("打开单据后点击[审核]。"));

        // A changed answer is written when the row is left.
        f.form->DBMemo1->setPlainText("打开单据后点击[审核]或按F9。");
        // No post button is pressed: moving to the first row has to write the answer by itself.
        f.click("navFirst");
        QCOMPARE(f.stored().value(1), QString("0002/如何审核单据？/打开单据后点击[审核]或按F9。"));

        // A new tip takes the next number and is written when posted.
        f.click("navInsert");
        // The highest stored number is 0002, so the next is 0003, still padded to four digits.
        QCOMPARE(f.form->SQL_RJYL["ID"].asString(), QString("0003"));
        QVERIFY(f.model->setData(f.model->index(2, 1), "如何修改密码？"));
        f.form->DBMemo1->setPlainText("点击[系统维护->密码修改]。");
        f.click("navPost");
        QCOMPARE(f.stored().value(2), QString("0003/如何修改密码？/点击[系统维护->密码修改]。"));

        // Deleting asks nothing and removes the row at once.
        f.click("navFirst");
        f.click("navDelete");
        // Three tips less the deleted one leave two.
        QCOMPARE(f.stored().size(), 2);
        QVERIFY(!f.stored().join(',').contains("0001"));
        QVERIFY(f.set.ui().shown().isEmpty());
        // The tip after the deleted one becomes current, and the memo follows it.
        QCOMPARE(f.memo(), QString("打开单据后点击[审核]或按F9。"));
    }

    // A row the database refuses stays in the list, so what was typed is not lost.
    void refusedRowIsKept()
    {
        Fixture f(db::SQLite);
        f.click("navInsert");
        // Overwrites the number the form proposed with one that is already stored, so that the
        // database rejects the insert.
        f.form->SQL_RJYL["ID"].setValue("0001"); // taken
        f.form->DBMemo1->setPlainText("重复");
        f.click("navPost");
        QCOMPARE(f.set.ui().shown().size(), 1);
        // Only the fixed beginning of the message, five characters, is compared; the rest may
        // vary.
        QCOMPARE(f.set.ui().shown().value(0).text.left(5), QString("保存失败！"));
        QCOMPARE(f.form->SQL_RJYL.recordCount(), 3);
        QVERIFY(f.form->SQL_RJYL.hasUnsavedChanges());
        // The list holds three rows while the table still holds two, so the refused tip exists
        // only in the form.
        QCOMPARE(f.stored().size(), 2);
    }
};

QTEST_MAIN(TestFormRjyl)
#include "tst_formrjyl.moc"
