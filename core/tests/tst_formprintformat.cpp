/*
 * Drives the print format windows with simulated clicks and keys and checks what they leave in two
 * stores, the registry tables GG_PZ and GG_BB and the settings in PrintFormatIni. Each test first
 * builds a Fixture, which fills an SQLite account set with known rows, and logs in an operator
 * where needed before it creates the window. With that login a choice ends in the ini file and the
 * registry stays as it was; without it the registry row is changed and also takes in the bytes of
 * the template file. The chooser saves when it is closed, the managers through their save button,
 * and answers to dialogs have to be queued before the click that asks for them.
 */
#include "core/DataModule.h"
#include "core/forms/FormPrintFormatManager.h"
#include "core/forms/FormPrintFormat_ALL.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportTemplate.h"
#include "testing/AccountSet.h"
#include "testing/Taken.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

const QDateTime Loaded(QDate(2024, 3, 1), QTime(9, 30, 0));

// Creates missing folders first, because opening a file for writing does not create them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Registry rows of three document kinds (one not listed by the manager) and two reports.
struct Fixture {
    Fixture() : set(db::SQLite)
    {
        // Rows the account set may already bring are removed, so that row counts and positions in
        // the managers depend on the fixture alone.
        QVERIFY(set.connection().exec("delete from GG_PZ") && set.connection().exec("delete from GG_BB"));
        // ID 2 goes in before ID 1 on purpose: the manager must sort by ID, and insertion order
        // would give a different list.
        addKind(2, "XSD", "销售出库单", "－后台", "xsd.frf", "T", "T");
        addKind(1, "RKD", "采购入库单", "", "rkd.frf", "F", "T");
        addKind(3, "XDD", "销售订货单", "", "", "F", "T");
        // The last argument keeps this kind out of the document manager, which therefore shows
        // three of the four kinds.
        addKind(4, "SPTM", "商品条码", "", "", "F", "F");
        set.insert("GG_BB", {{"ID", 1}, {"ShortName", "JS101"}, {"FullName", "收款明细表"}, {"FileName", "js.rmf"},
                             {"Preview", "F"}});
        set.insert("GG_BB", {{"ID", 2}, {"ShortName", "XS104"}, {"FullName", "销售汇总表"}, {"Preview", "T"}});
    }
    void addKind(int id, const QString &code, const QString &name, const QString &attribute, const QString &file,
                 const QString &preview, const QString &listed)
    {
        // Every kind starts with 10 rows and 2 copies, the values the tests compare with when
        // nothing was saved.
        set.insert("GG_PZ", {{"ID", id}, {"ShortName", code}, {"FullName", name}, {"Attribute", attribute},
                             {"FileName", file}, {"Preview", preview}, {"AllRows", 10}, {"AllCopies", 2},
                             {"IsPrint", listed}});
    }
    // Call this before creating a window. The employee row carries the same number as the login,
    // 0101, and sets the print format flags for both documents and reports.
    void loginOperator()
    {
        set.loginEmployee("0101", "王五");
        set.insert("BM_YG", {{"BM", "0101"}, {"MC", "王五"}, {"PrintFormatDJ", "1"}, {"PrintFormatBB", "1"}});
    }
    QString custom(const QString &fullName, const QString &name) const
    {
        // The folder is named after the kind's full name, not its short code. AppDir already ends
        // with a separator.
        return AppDir + "PrintFormatDJ/自定义打印格式/" + fullName + "/" + name;
    }
    QVariant registry(const QString &column, const QString &kind)
    {
        // A column name cannot be a bound parameter, so it is joined into the statement, while the
        // kind is bound.
        return set.scalar("select " + column + " from GG_PZ where ShortName=:k", {{"k", kind}});
    }

    testing::AccountSet set;
};

// Finds a control by object name and type. A wrong name or type gives null after a warning that
// names the control, and callers use the result without checking it.
template <typename T> T *child(QWidget *window, const char *name)
{
    T *widget = window->findChild<T *>(name);
    if (!widget)
        qWarning() << "no control" << name;
    return widget;
}

void click(QWidget *window, const char *button)
{
    // Looking for the common base class lets one helper press push buttons, tool buttons and check
    // boxes alike.
    QTest::mouseClick(child<QAbstractButton>(window, button), Qt::LeftButton);
}

// Closes the modal window that opens next and returns its title through the given string.
void closeNextModal(QString &title)
{
    // Call this before the click that opens the dialog, because that click does not return until
    // the dialog is closed. The timer fires inside the dialog's own event loop. The string is held
    // by reference and must outlive the timer; it stays empty if no modal window is active by
    // then.
    QTimer::singleShot(0, [&title] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            title = modal->metaObject()->className() + QString(":") + modal->windowTitle();
            modal->close();
        }
    });
}

} // namespace

class TestFormPrintFormat : public QObject {
    Q_OBJECT
private slots:
    void chooserKeepsAnOperatorsChoice()
    {
        Fixture f;
        f.loginOperator();
        TFormPrintFormat_ALL chooser("DJ", "XSD");
        chooser.show();
        QCOMPARE(chooser.windowTitle(), QString("<<销售出库单>>打印格式设置 ( 自定义打印格式 )"));
        QCOMPARE(child<QLabel>(&chooser, "LabelRoot")->text(), AppDir + "PrintFormatDJ/自定义打印格式/销售出库单/");
        auto *file = child<QLineEdit>(&chooser, "EditFileName");
        auto *rows = child<QLineEdit>(&chooser, "EditRows");
        auto *copies = child<QLineEdit>(&chooser, "EditCopies");
        auto *preview = child<QCheckBox>(&chooser, "CheckPreview");
        QCOMPARE(file->text(), QString("xsd.frf"));
        QVERIFY(preview->isChecked());
        QCOMPARE(rows->text(), QString("10"));
        QCOMPARE(copies->text(), QString("2"));
        QVERIFY(rows->isVisible() && copies->isVisible());

        // Queues the file that the next file dialog returns, so it has to come before the click on
        // the browse button.
        f.set.ui().file(AppDir + "格式/我的销售单.rmf");
        click(&chooser, "btBrowse");
        const ui::ShownBox &dialog = f.set.ui().shown().last();
        QCOMPARE(dialog.caption, QString("选择“销售出库单”打印格式文件"));
        // The dialog starts in the kind's own custom folder.
        QCOMPARE(dialog.initial, AppDir + "PrintFormatDJ/自定义打印格式/销售出库单/");
        QVERIFY(dialog.text.contains("*.frf") && dialog.text.contains("*.qmx"));
        QCOMPARE(file->text(), AppDir + "格式/我的销售单.rmf");
        preview->click();
        // Selecting the old text makes the typed digit replace it; otherwise 8 would be added to
        // the existing 10.
        rows->selectAll();
        QTest::keyClicks(rows, "8");
        copies->selectAll();
        QTest::keyClicks(copies, "3");
        // Escape closes the window and saves as well; no other button is pressed before the
        // settings are read.
        QTest::keyClick(&chooser, Qt::Key_Escape);
        QVERIFY(!chooser.isVisible());

        QCOMPARE(PrintFormatIni->readString("XSD", "FileName"), AppDir + "格式/我的销售单.rmf");
        // The ini file stores the cleared box as 0, while the registry uses the letters T and F.
        QCOMPARE(PrintFormatIni->readString("XSD", "Preview"), QString("0"));
        QCOMPARE(PrintFormatIni->readString("XSD", "AllRows"), QString("8"));
        QCOMPARE(PrintFormatIni->readString("XSD", "AllCopies"), QString("3"));
        QCOMPARE(f.registry("FileName", "XSD").toString(), QString("xsd.frf")); // the registry is untouched
        QVERIFY(!FormDM->SQL_1.isActive());
    }

    void chooserShowsOnlyTheKindsBoxes_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<bool>("copies");
        // The kind decides which boxes exist for the user: a sales delivery has both, a purchase
        // receipt only the rows, an order or a report neither.
        QTest::newRow("sales delivery") << "DJ" << "XSD" << true << true;
        QTest::newRow("purchase receipt") << "DJ" << "RKD" << true << false;
        QTest::newRow("sales order") << "DJ" << "XDD" << false << false;
        QTest::newRow("report") << "BB" << "JS101" << false << false;
    }
    void chooserShowsOnlyTheKindsBoxes()
    {
        QFETCH(QString, area);
        QFETCH(QString, kind);
        QFETCH(bool, rows);
        QFETCH(bool, copies);
        Fixture f;
        f.loginOperator();
        TFormPrintFormat_ALL chooser(area, kind);
        chooser.show();
        QCOMPARE(child<QLineEdit>(&chooser, "EditRows")->isVisible(), rows);
        QCOMPARE(child<QLineEdit>(&chooser, "EditCopies")->isVisible(), copies);
        click(&chooser, "btExit");
        // A hidden box must not leave a value in the ini file, so the same expectations serve for
        // visibility and for the saved keys.
        QCOMPARE(PrintFormatIni->valueExists(kind, "AllRows"), rows);
        QCOMPARE(PrintFormatIni->valueExists(kind, "AllCopies"), copies);
        // The file name is written in each case, even for the sales order, whose registered name
        // is empty.
        QVERIFY(PrintFormatIni->valueExists(kind, "FileName"));
    }

    void administratorLoadsTheRegistry()
    {
        Fixture f;
        writeFile(f.custom("采购入库单", "新入库单.frf"), "template bytes");
        TFormPrintFormat_ALL chooser("DJ", "RKD");
        chooser.show();
        // No operator has logged in here, so the title names the global format and the changes go
        // to the registry.
        QCOMPARE(chooser.windowTitle(), QString("<<采购入库单>>打印格式设置 ( 全局打印格式 )"));
        auto *file = child<QLineEdit>(&chooser, "EditFileName");
        file->selectAll();
        QTest::keyClicks(file, "new.frf");
        // The file gets the typed name only after the typing is done. That its bytes are stored
        // later shows that the file is looked up on closing, not while the name is entered.
        QVERIFY(QFile::rename(f.custom("采购入库单", "新入库单.frf"), f.custom("采购入库单", "new.frf")));
        child<QCheckBox>(&chooser, "CheckPreview")->click();
        auto *rows = child<QLineEdit>(&chooser, "EditRows");
        rows->selectAll();
        QTest::keyClicks(rows, "12");
        click(&chooser, "btExit");
        QCOMPARE(f.registry("FileName", "RKD").toString(), QString("new.frf"));
        QCOMPARE(f.registry("Preview", "RKD").toString(), QString("T"));
        QCOMPARE(f.registry("AllRows", "RKD").toInt(), 12);
        // The typed name has no folder, so it was resolved in the custom folder of this kind.
        QCOMPARE(f.registry("FileData", "RKD").toByteArray(), QByteArray("template bytes"));
        QVERIFY(f.registry("AddDate", "RKD").isValid());
        QVERIFY(!PrintFormatIni->sectionExists("RKD"));

        // Rows that are not a number keep the stored rows and copies.
        TFormPrintFormat_ALL again("DJ", "XSD");
        again.show();
        auto *badRows = child<QLineEdit>(&again, "EditRows");
        badRows->selectAll();
        QTest::keyClicks(badRows, "x");
        child<QLineEdit>(&again, "EditCopies")->setText("5");
        click(&again, "btExit");
        // Rows and copies are saved together or not at all: the valid 5 for the copies is dropped
        // along with the "x", leaving 10 and 2.
        QCOMPARE(f.registry("AllRows", "XSD").toInt(), 10);
        QCOMPARE(f.registry("AllCopies", "XSD").toInt(), 2);
        QVERIFY(f.registry("FileData", "XSD").isNull()); // its file does not exist
    }

    void designOpensTheDesignerOrSaysTheFileIsMissing()
    {
        Fixture f;
        f.loginOperator();
        TFormPrintFormat_ALL chooser("DJ", "RKD");
        chooser.show();
        click(&chooser, "btDesign");
        // A missing file leads to a message with its full path, built from the folder of the kind
        // and the registered name.
        QCOMPARE(f.set.ui().lastText(), "采购入库单格式文件(" + f.custom("采购入库单", "rkd.frf") + ")不存在！");
        QVERIFY(QDir().mkpath(QFileInfo(f.custom("采购入库单", "rkd.frf")).absolutePath()));
        // An empty template is enough for the designer to open. It is saved under exactly the path
        // the message has just named.
        QVERIFY(done(report::saveTemplate(f.custom("采购入库单", "rkd.frf"), report::ReportTemplate()), nullptr));
        QString opened;
        closeNextModal(opened);
        click(&chooser, "btDesign");
        QCOMPARE(opened, "report::ReportDesigner:报表设计 - " + f.custom("采购入库单", "rkd.frf"));
    }

    void documentManagerSavesEveryFile()
    {
        Fixture f;
        writeFile(f.custom("采购入库单", "rkd.frf"), "rkd bytes");
        // One template lies in its kind's custom folder and is registered by bare name; the other
        // lies elsewhere and can only be reached by its full path.
        writeFile(AppDir + "elsewhere/xsd.frf", "xsd bytes");
        // The window deletes itself after closing, so the test holds it through a QPointer, which
        // then turns null, and does not delete it.
        QPointer<TFormPrintFormat_DJ> manager = new TFormPrintFormat_DJ;
        manager->show();
        QCOMPARE(manager->windowTitle(), QString("单据打印格式设置 ( 全局打印格式 )"));
        auto *grid = child<grid::DataGrid>(manager, "Grid");
        QStringList titles;
        for (int c = 0; c < grid->gridColumnCount(); ++c)
            titles << grid->columnTitle(c);
        QCOMPARE(titles, QStringList({"单据名称", "打印格式文件", "打印份数", "每页行数", "预览", "添加日期"}));
        QAbstractItemModel *model = grid->model();
        QCOMPARE(model->rowCount(), 3); // by ID, without the kinds not listed
        QCOMPARE(model->index(0, 0).data().toString(), QString("采购入库单"));
        // The list joins the name and the attribute, whereas the caption of the file dialog below
        // uses the name alone.
        QCOMPARE(model->index(1, 0).data().toString(), QString("销售出库单－后台"));

        // The button of the second row's file cell chooses its file; its preview box is cleared.
        f.set.ui().file(AppDir + "elsewhere/xsd.frf");
        const QRect fileCell = grid->visualRect(model->index(1, 1));
        // The button sits at the right end of the cell, so the click goes 4 pixels inside the
        // right edge and not into the middle.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(fileCell.right() - 4, fileCell.center().y()));
        QCOMPARE(f.set.ui().shown().last().caption, QString("选择“销售出库单”打印格式文件"));
        const QRect previewCell = grid->visualRect(model->index(1, 4));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, previewCell.center());
        click(manager, "tbSave");
        QCOMPARE(f.set.ui().lastText(), QString("保存成功！"));

        QCOMPARE(f.registry("FileName", "XSD").toString(), AppDir + "elsewhere/xsd.frf");
        QCOMPARE(f.registry("Preview", "XSD").toString(), QString("F"));
        QCOMPARE(f.registry("FileData", "XSD").toByteArray(), QByteArray("xsd bytes"));
        // This row was not touched in the grid, yet its file is stored too: saving goes through
        // the whole list and not only through changed rows.
        QCOMPARE(f.registry("FileData", "RKD").toByteArray(), QByteArray("rkd bytes"));
        // Every row whose file exists is stamped with the same time; the others keep none.
        QCOMPARE(f.registry("AddDate", "XSD"), f.registry("AddDate", "RKD"));
        // The sales order has no file name, so there is no file to load and no time to record.
        QVERIFY(f.registry("AddDate", "XDD").isNull());
        manager->close();
        // The deletion may happen only when events are processed, so the check is repeated until
        // the pointer is null.
        QTRY_VERIFY(manager.isNull());
    }

    void closingWhileEditingAsks()
    {
        Fixture f;
        QPointer<TFormPrintFormat_BB> manager = new TFormPrintFormat_BB;
        manager->show();
        QCOMPARE(manager->windowTitle(), QString("业务报表打印格式设置 ( 全局打印格式 )"));
        auto *grid = child<grid::DataGrid>(manager, "Grid");
        QCOMPARE(grid->model()->index(1, 0).data().toString(), QString("销售汇总表"));
        manager->SQL_ZB.first();
        manager->SQL_ZB.edit();
        // The change is left unposted, so the data set is still in editing state when the window
        // is asked to close.
        manager->SQL_ZB["FileName"].setValue("js2.rmf");
        // Answering No must keep the window and the edit, which lets the second attempt below meet
        // the same question again.
        f.set.ui().answer(ui::Answer::No);
        QTest::keyClick(manager, Qt::Key_Escape);
        QCOMPARE(f.set.ui().lastText(), QString("数据还没有保存，您确信要退出吗？"));
        QCOMPARE(f.set.ui().shown().last().caption, QString("提示"));
        QVERIFY(manager->isVisible());
        f.set.ui().answer(ui::Answer::Yes);
        click(manager, "tbExit");
        QTRY_VERIFY(manager.isNull());
        // Yes leaves without saving: js2.rmf is gone and the first report keeps its stored name.
        QCOMPARE(f.set.scalar("select FileName from GG_BB where ID=1").toString(), QString("js.rmf"));
    }
};

QTEST_MAIN(TestFormPrintFormat)
#include "tst_formprintformat.moc"
