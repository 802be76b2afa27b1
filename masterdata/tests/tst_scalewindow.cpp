/*
 * Drives the scale window through one continuous session with clicks and key presses, from an
 * export without goods to a saved barcode layout. The AccountSet's UI object supplies the file
 * name and keeps the last message for the checks. The steps build on one another: the loaded
 * category is what the export writes, and the drink inserted at the start is what blocks prefix
 * 22.
 */
#include "core/DataModule.h"
#include "masterdata/forms/FormDZC.h"
#include "platform/text/TextCodec.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"
#include "testing/Screenshots.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestScaleWindow : public QObject {
    Q_OBJECT
private slots:
    // Load a category, export family 2, refuse a prefix that other goods use, save the layout.
    void exportAndLayout()
    {
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        set.insert("BM_SPLB", {{"BM", "01"}, {"MC", "水果"}, {"CC", 0}, {"QY_FLAG", "T"}});
        set.insert("BM_SPLB", {{"BM", "02"}, {"MC", "饮料"}, {"CC", 0}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "0101001"}, {"LB", "01"}, {"MC", "苹果"}, {"TM", "40728"}, {"CZ_FLAG", "T"},
                             {"QY_FLAG", "T"}, {"LSJ", 8.5}});
        set.insert("BM_SP", {{"BM", "0201001"}, {"LB", "02"}, {"MC", "可乐"}, {"TM", "2201234"}, {"QY_FLAG", "T"}});
        TFormDZC window(nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(window.button("btExport"), Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("请先提取商品!"));
        window.categoryBox()->setCurrentIndex(window.categoryBox()->findData("01"));
        QTest::mouseClick(window.button("btLoad"), Qt::LeftButton);
        QCOMPARE(window.grid()->model()->rowCount(), 1);
        // The button ids are the family numbers, so id 2 is also the value expected under "type"
        // in the settings.
        window.familyGroup()->button(2)->click();
        QTemporaryDir dir;
        const QString path = dir.filePath("scale.plu");
        // Given before the click, because the export runs to its end while the click is being
        // handled.
        set.ui().file(path);
        QTest::mouseClick(window.button("btExport"), Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("导出成功！"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 text::toGbk("Plu_No,SalesMode,ShelfLife,UnitPrice,DateFlag,Font1,Desc1\r\n40728,1,0,8.5,4,2,苹果\r\n"));
        QCOMPARE(DefaultIni->readInteger("DZC", "type"), 2);
        QCOMPARE(DefaultIni->readString("DZC", "fileName"), path);

        QLineEdit *prefix = window.layoutEdit("CZTMBZ");
        prefix->setFocus();
        QTest::keyClicks(prefix, "22");
        // Return triggers the check. 2201234 belongs to goods without CZ_FLAG, so 22 is refused
        // and the field emptied.
        QTest::keyClick(prefix, Qt::Key_Return);
        QVERIFY(set.ui().lastText().startsWith("在[基础资料-商品资料]中"));
        QCOMPARE(prefix->text(), QString());
        prefix->setFocus();
        QTest::keyClicks(prefix, "23");
        QTest::keyClick(prefix, Qt::Key_Return);
        QTest::keyClicks(window.layoutEdit("BMW"), "3,5");
        QTest::keyClicks(window.layoutEdit("HJW"), "8,5");
        QTest::mouseClick(window.button("btSave"), Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        // With ||, a null in one column would make the whole result null, so this also shows that
        // all three were written.
        QCOMPARE(set.scalar("select CZTMBZ || '|' || BMW || '|' || HJW from GG_DZC").toString(), QString("23|3,5|8,5"));
        QVERIFY(testing::SaveScreenshot(window, "FormSetupDZC"));
    }
};

QTEST_MAIN(TestScaleWindow)
#include "tst_scalewindow.moc"
