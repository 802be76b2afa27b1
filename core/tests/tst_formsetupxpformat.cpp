// The receipt-format designer driven through its controls: the file shown in the three areas and
// the port box, edited, saved and shown again, with the hand-written print queue kept.
#include "core/PrintFormats.h"
#include "core/forms/CoreModule.h"
#include "core/forms/FormSetupXPFormat.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ScriptedUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Each step goes through the real controls. What was saved is then checked twice: in the file
// itself, and in a second designer opened on the same path.
class TestFormSetupXPFormat : public QObject {
    Q_OBJECT

private slots:
    void editSaveAndReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("前台销售.qmx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // KH_BW, QZ_Auto and the [Footer] section are left out on purpose, so the checks below
        // also show the defaults: 0 blank lines after, no cut and an empty footer.
        file.write("[Public]\nXPPort=LPT2\nXPPrinter=POS80\nKH_BT=1\n[Title]\nCount=1\nT0=欢迎光临\n"
                   "[Data]\nCount=2\nD0=[spmc,16]\nD1=[sl,6][je,10]\n");
        file.close();
        // Made before the designer, so that the box shown by the save is recorded here.
        ui::ScriptedUi ui;

        {
            TFormSetupXPFormat designer(nullptr, path);
            designer.show();
            QCOMPARE(designer.windowTitle(), "小票打印格式设计 - " + path);
            QCOMPARE(designer.ComboBoxPort->currentText(), QString("LPT2"));
            QCOMPARE(designer.EditBlankBefore->text(), QString("1"));
            QCOMPARE(designer.EditBlankAfter->text(), QString("0"));
            QVERIFY(!designer.CheckBoxCut->isChecked());
            QCOMPARE(designer.MemoTitle->toPlainText(), QString("欢迎光临"));
            QCOMPARE(designer.MemoData->toPlainText(), QString("[spmc,16]\n[sl,6][je,10]"));
            QVERIFY(designer.MemoFooter->toPlainText().isEmpty());
            QVERIFY(designer.MemoHelp->toPlainText().contains("[spmc]  商品名称"));

            designer.ComboBoxPort->setCurrentText("驱动");
            designer.EditBlankAfter->setText("2");
            QTest::mouseClick(designer.CheckBoxCut, Qt::LeftButton);
            // The leading blanks have to survive the save. The final newline must not add a line:
            // the file gets T0 and T1 but no T2, and the reopened text ends at [id].
            designer.MemoTitle->setPlainText("    欢迎光临\n单号:[id]\n");
            designer.MemoFooter->setPlainText("合计:[zhj,10]");
            QTest::mouseClick(designer.btSave, Qt::LeftButton);
            QCOMPARE(ui.texts(), QStringList{"保存成功！"});
            QCOMPARE(ui.shown().first().caption, QString("提示："));
        }

        // Read from disk after the designer is gone. XPPrinter is not changed by the test, so its
        // value shows that saving keeps it.
        const IniFile saved(path);
        QCOMPARE(saved.readString("Public", "XPPrinter"), QString("POS80"));
        // Keys already in the file keep their places, and the two new ones, KH_BW and QZ_Auto,
        // follow them.
        QCOMPARE(saved.readSection("Public"), QStringList({"XPPort", "XPPrinter", "KH_BT", "KH_BW", "QZ_Auto"}));
        QCOMPARE(saved.readString("Public", "QZ_Auto"), QString("1"));
        QCOMPARE(saved.readSection("Title"), QStringList({"Count", "T0", "T1"}));
        QCOMPARE(saved.readInteger("Footer", "Count"), 1);

        TFormSetupXPFormat reopened(nullptr, path);
        QCOMPARE(reopened.ComboBoxPort->currentText(), QString("驱动"));
        QCOMPARE(reopened.EditBlankAfter->text(), QString("2"));
        QVERIFY(reopened.CheckBoxCut->isChecked());
        QCOMPARE(reopened.MemoTitle->toPlainText(), QString("    欢迎光临\n单号:[id]"));
        QCOMPARE(reopened.MemoFooter->toPlainText(), QString("合计:[zhj,10]"));
        QTest::mouseClick(reopened.btExit, Qt::LeftButton);
        QCOMPARE(reopened.result(), int(QDialog::Rejected));
    }

    // Checks only that RegisterCore fills the ReceiptFormatDesigner hook; no window is opened
    // here.
    void choosersOpenTheDesigner()
    {
        RegisterCore();
        QVERIFY(ReceiptFormatDesigner);
    }
};

QTEST_MAIN(TestFormSetupXPFormat)
#include "tst_formsetupxpformat.moc"
