/*
 * Exercises helpers of the data module against an account set or a live window: the summary
 * written into a document header, keys sent to the focused widget, and the administrator check on
 * the login name. Each case prepares the shared state it needs first, such as the GG_PZ row or the
 * global login name, then calls the helper and reads the state back.
 */
#include "core/DataModule.h"
#include "testing/AccountSet.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    void setDocSummary_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("summary");
        QTest::newRow("partner") << "华联超市" << "采购入库[华联超市]";
        QTest::newRow("empty") << "" << "采购入库";
    }
    void setDocSummary()
    {
        QFETCH(QString, text);
        QFETCH(QString, summary);
        testing::AccountSet set(db::SQLite);
        // The summary is FullName without its closing 单, so 采购入库单 gives 采购入库, and a text that is
        // not empty follows in brackets.
        set.insert("GG_PZ", {{"ShortName", "RKD"}, {"FullName", "采购入库单"}});
        db::Dataset header;
        header.addField("ID", db::FieldType::String);
        header.addField("ZY", db::FieldType::String);
        header.createDataset();
        header.append();
        header["ID"].setValue("X");
        header.post();
        SetDocSummary("RKD", header, text);
        QCOMPARE(header["ZY"].asString(), summary);
        SetDocSummary("NONE", header, "x"); // no print format row: nothing changes
        QCOMPARE(header["ZY"].asString(), summary);
    }

    void sendKeysShiftTabMovesFocusBack()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new QLineEdit;
        auto *second = new QLineEdit;
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        QApplication::setActiveWindow(&window);
        second->setFocus();
        // Focus arrives through the event loop; the keys go out only once the second edit holds
        // it.
        QTRY_VERIFY(second->hasFocus());
        SendKeys({Qt::Key_Shift, Qt::Key_Tab});
        QTRY_VERIFY(first->hasFocus());
    }

    void administratorInAnyCase()
    {
        CurrentLoginName = "ADMIN";
        QVERIFY(IsAdministrator());
        // A name that merely begins with admin must not pass: case is ignored, length is not.
        CurrentLoginName = "admin2";
        QVERIFY(!IsAdministrator());
        ResetLoginState();
        QVERIFY(CurrentLoginName.isEmpty());
    }
};

QTEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
