// The operation guide: its steps and pages, the box kept in "Default.ini", and its opening at
// start when the box was unticked.
#include "core/forms/CoreModule.h"
#include "core/forms/FormMain.h"
#include "core/forms/FormOperationGuide.h"
#include "testing/AccountSet.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

// The caption of the modal dialog that the call opened (closed at once), or empty.
QString modalOpenedBy(const std::function<void()> &call)
{
    QString caption;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            caption = dialog->windowTitle();
            dialog->close();
        }
    });
    closer.start(0);
    call();
    return caption;
}

QStringList visibleTabs(const QTabWidget *pages)
{
    QStringList captions;
    for (int index = 0; index < pages->count(); ++index)
        if (pages->isTabVisible(index))
            captions << pages->tabText(index);
    return captions;
}

} // namespace

class TestFormOperationGuide : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterCore(); }

    void stepButtonsShowTheirPage()
    {
        testing::AccountSet set(db::SQLite);
        TFormOperationGuide guide;
        QCOMPARE(guide.windowTitle(), QString("操作向导(操作流程)"));
        QCOMPARE(guide.StepButtons.size(), 10);
        QCOMPARE(guide.StepButtons.last()->text(), QString("10.年终结转(结束)"));
        QCOMPARE(visibleTabs(guide.PageControl1), QStringList{"【1.打开软件(开始)】操作说明"});
        guide.StepButtons[2]->click();
        QCOMPARE(visibleTabs(guide.PageControl1), QStringList{"【3.设置帐套选项】操作说明"});
        const auto *page = guide.PageControl1->currentWidget();
        QVERIFY(page->property("plainText").toString().startsWith("操作：在软件的主窗口点击[系统维护->帐套选项]。\n\n说明："));
    }

    // Without the key the box is ticked and nothing opens at start; unticked and closed, the
    // next start opens the guide over the main window.
    void theBoxDecidesTheOpeningAtStart()
    {
        testing::AccountSet set(db::SQLite);
        TFormMain main;
        main.show();
        QCOMPARE(modalOpenedBy(ShowOperationGuideAtStart), QString());
        QVERIFY(main.menuAction("Help_OperationGuide")->isEnabled());
        {
            TFormOperationGuide guide;
            QVERIFY(guide.CheckBox1->isChecked());
            guide.CheckBox1->setChecked(false);
            guide.btClose->click();
        }
        QVERIFY(!DefaultIni->readBool("Public", "ShowOperationGuide", true));
        QCOMPARE(modalOpenedBy(ShowOperationGuideAtStart), QString("操作向导(操作流程)"));
        DefaultIni->writeBool("Public", "ShowOperationGuide", true);
        QCOMPARE(modalOpenedBy(ShowOperationGuideAtStart), QString());
    }
};

QTEST_MAIN(TestFormOperationGuide)
#include "tst_formoperationguide.moc"
