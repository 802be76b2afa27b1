/*
 * Tests the message service at three levels. Most slots create a ScriptedUi, call the public
 * functions and compare the recorded boxes and the answers. Others leave the script out to reach
 * the offscreen fallback and its log lines. The rest build the Qt dialogs directly and inspect or
 * click them without exec(), so nothing waits for a user. Each script is local to its slot, since
 * a second one alive at the same time would end the process.
 */
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/ScriptedUi.h"
#include "platform/ui/WaitCursor.h"
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QtTest>

using ui::Answer;

// Lets the test tables carry the type: addColumn() and QFETCH handle cells by their meta type.
Q_DECLARE_METATYPE(ui::Answer)
Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace {

// Sorted: the button box arranges the buttons by the platform's layout rules.
QStringList sortedButtonTexts(const QMessageBox &box)
{
    QStringList texts;
    for (const QAbstractButton *button : box.buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

// Null when no button has the text. The labels are the Chinese ones set by buildMessageBox().
QAbstractButton *buttonWithText(const QMessageBox &box, const QString &text)
{
    for (QAbstractButton *button : box.buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// The slots run in the order they are declared, in one process. What a slot leaves in global
// state, such as the loaded translations, the transaction probe or the override cursor, is still
// there for the next.
class TestMessages : public QObject {
    Q_OBJECT
private slots:
    // Qt's own buttons read Chinese once the translations are loaded.
    void qtTextsInChinese()
    {
        // Has to come before the button box and the icon provider are used, so that their texts
        // are looked up with the translators in place.
        QVERIFY(ui::LoadQtTranslations());
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString("取消"));
        // The type column of the file dialogs' lists.
        QFileIconProvider icons;
        // The temporary directory is a folder, so its type goes through the translator that
        // redirects the icon provider's words to the file dialog's context.
        QCOMPARE(icons.type(QFileInfo(QDir::tempPath())), QString("文件夹"));
    }

    // With nothing queued, each call returns its default at once. Here only the record matters, so
    // the results are dropped.
    void recordsEveryBoxInOrder()
    {
        ui::ScriptedUi script;
        ui::ShowMsg(nullptr, QStringLiteral("单据已保存。"));
        ui::ShowMsg(nullptr, QStringLiteral("数量<0 & 金额"), QStringLiteral("警告"), ui::OkCancel | ui::IconWarning);
        ui::AskYesNo(nullptr, QStringLiteral("确认删除？"));
        ui::InputLine(nullptr, QStringLiteral("口令"), QStringLiteral("请输入口令："), QStringLiteral("abc"), true);
        ui::OpenFileName(nullptr, QStringLiteral("导入"), QStringLiteral("/tmp"), QStringLiteral("Excel 文件 (*.xlsx)"));
        ui::SaveFileName(nullptr, QStringLiteral("导出"), QStringLiteral("/tmp/报表.xlsx"), QStringLiteral("Excel 文件 (*.xlsx)"));
        ui::ExistingDirectory(nullptr, QStringLiteral("备份目录"), QStringLiteral("/var"));

        const QList<ui::ShownBox> &shown = script.shown();
        QCOMPARE(shown.size(), 7);
        // The third entry carries DefaultButton2 because AskYesNo() preselects No unless told
        // otherwise. The input has OkCancel since it can be cancelled by default; that it was a
        // password prompt is not recorded. File dialogs put their filter into text and the start
        // path into initial, and the directory has no filter.
        const QList<ui::ShownBox> expected = {
            {"message", ui::DefaultCaption, "单据已保存。", ui::IconInformation, {}},
            {"message", "警告", "数量<0 & 金额", ui::OkCancel | ui::IconWarning, {}},
            {"message", ui::DefaultCaption, "确认删除？", ui::YesNo | ui::IconQuestion | ui::DefaultButton2, {}},
            {"input", "口令", "请输入口令：", ui::OkCancel, "abc"},
            {"open", "导入", "Excel 文件 (*.xlsx)", 0, "/tmp"},
            {"save", "导出", "Excel 文件 (*.xlsx)", 0, "/tmp/报表.xlsx"},
            {"dir", "备份目录", "", 0, "/var"},
        };
        // ShownBox has no comparison operator, and comparing field by field also shows which one
        // differs.
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(shown[i].kind, expected[i].kind);
            QCOMPARE(shown[i].caption, expected[i].caption);
            QCOMPARE(shown[i].text, expected[i].text);
            QCOMPARE(shown[i].flags, expected[i].flags);
            QCOMPARE(shown[i].initial, expected[i].initial);
        }
        QCOMPARE(script.texts().first(), QStringLiteral("单据已保存。"));
        // The last box is the directory dialog, whose text is its empty filter.
        QCOMPARE(script.lastText(), QString());
        script.clear();
        QVERIFY(script.shown().isEmpty());
    }

    // The queues are filled up front and used up exactly by the calls below: three answers, two
    // inputs and two files. Nothing is left over, so the script's destructor has nothing to warn
    // about.
    void answersFromQueuesInOrder()
    {
        ui::ScriptedUi script;
        script.answer(Answer::No);
        script.answer(Answer::Cancel);
        script.answer(Answer::Yes);
        script.input(QStringLiteral("张三"));
        script.input(std::nullopt);
        script.file(QStringLiteral("/tmp/a.xlsx"));
        script.file(QString());

        // Yes is the default here, so getting No proves that the answer came from the queue.
        QVERIFY(!ui::AskYesNo(nullptr, QStringLiteral("第一问"), ui::DefaultCaption, true));
        // A box with only Ok has nothing to choose and leaves the queue alone.
        QCOMPARE(ui::ShowMsg(nullptr, QStringLiteral("提醒")), Answer::Ok);
        // Takes Cancel, the second queued answer, which shows that the Ok box before it used up
        // none.
        QCOMPARE(ui::ShowMsg(nullptr, QStringLiteral("第二问"), ui::DefaultCaption, ui::YesNoCancel), Answer::Cancel);
        // The default would be Cancel, the third button; the queued Yes overrides it.
        QCOMPARE(ui::ShowMsg(nullptr, QStringLiteral("第三问"), ui::DefaultCaption, ui::YesNoCancel | ui::DefaultButton3),
                 Answer::Yes);
        QCOMPARE(ui::InputLine(nullptr, QStringLiteral("姓名"), QStringLiteral("姓名：")), std::optional<QString>(QStringLiteral("张三")));
        // Takes the queued nullopt, which stands for a cancelled prompt.
        QCOMPARE(ui::InputLine(nullptr, QStringLiteral("姓名"), QStringLiteral("姓名：")), std::nullopt);
        QCOMPARE(ui::OpenFileName(nullptr, QStringLiteral("导入")), QStringLiteral("/tmp/a.xlsx"));
        QCOMPARE(ui::SaveFileName(nullptr, QStringLiteral("导出")), QString());
        QCOMPARE(script.lastText(), QString());
        // Eight boxes were shown. The first four are the messages, including the one that took no
        // answer; the inputs and file dialogs follow.
        QCOMPARE(script.texts().mid(0, 4),
                 QStringList({QStringLiteral("第一问"), QStringLiteral("提醒"), QStringLiteral("第二问"), QStringLiteral("第三问")}));
    }

    void defaultAnswerWhenQueueEmpty_data()
    {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<Answer>("expected");
        // A single flag has the enum type while a combination is already unsigned. The cast makes
        // both match the column, as QTest requires.
        QTest::newRow("Ok") << unsigned(ui::Ok | ui::IconInformation) << Answer::Ok;
        QTest::newRow("OkCancel") << unsigned(ui::OkCancel) << Answer::Ok;
        QTest::newRow("OkCancel, second") << unsigned(ui::OkCancel | ui::DefaultButton2) << Answer::Cancel;
        QTest::newRow("YesNo, first") << unsigned(ui::YesNo | ui::DefaultButton1) << Answer::Yes;
        QTest::newRow("YesNo, second") << unsigned(ui::YesNo | ui::IconQuestion | ui::DefaultButton2) << Answer::No;
        // 0x200 shifted right by 8 is index 2, the third of Yes, No and Cancel.
        QTest::newRow("YesNoCancel, third") << unsigned(ui::YesNoCancel | ui::DefaultButton3) << Answer::Cancel;
        // Index 2 again, but OkCancel has only the indexes 0 and 1, so the first button is taken.
        QTest::newRow("default past the buttons") << unsigned(ui::OkCancel | ui::DefaultButton3) << Answer::Ok;
    }
    void defaultAnswerWhenQueueEmpty()
    {
        QFETCH(unsigned, flags);
        QFETCH(Answer, expected);
        ui::ScriptedUi script;
        QCOMPARE(ui::ShowMsg(nullptr, QStringLiteral("问题"), ui::DefaultCaption, flags), expected);
    }

    void defaultsOfQuestionsInputsAndFiles()
    {
        ui::ScriptedUi script;
        QVERIFY(!ui::AskYesNo(nullptr, QStringLiteral("删除？")));
        QVERIFY(ui::AskYesNo(nullptr, QStringLiteral("继续？"), ui::DefaultCaption, true));
        // The preset "1" is not returned: an unanswered prompt counts as cancelled, not as
        // accepted unchanged.
        QCOMPARE(ui::InputLine(nullptr, QStringLiteral("数量"), QStringLiteral("数量："), QStringLiteral("1")), std::nullopt);
        QCOMPARE(ui::ExistingDirectory(nullptr, QStringLiteral("目录")), QString());
    }

    void showErrorJoinsReason()
    {
        ui::ScriptedUi script;
        // The default flags are the error icon alone, which leaves a box with one Ok button.
        QCOMPARE(ui::ShowError(nullptr, QStringLiteral("保存失败！"), QStringLiteral("磁盘已满")), Answer::Ok);
        QCOMPARE(script.lastText(), QStringLiteral("保存失败！原因：磁盘已满"));
        QCOMPARE(script.shown().last().caption, ui::DefaultCaption);
        QCOMPARE(script.shown().last().flags, unsigned(ui::IconError));
    }

    void offscreenWithoutScriptAnswersDefaults()
    {
        // What follows relies on this platform. On another one the real dialogs would open and the
        // test would wait for a click.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        { ui::ScriptedUi uninstalledOnExit; }

        // The expected message is announced before the call that logs it, and the test fails if it
        // does not come. The pattern follows the order of the log line: kind, caption, text.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("message.*标题.*要删除吗")));
        QCOMPARE(ui::ShowMsg(nullptr, QStringLiteral("要删除吗"), QStringLiteral("标题"), ui::YesNo | ui::DefaultButton2),
                 Answer::No);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("input.*口令.*请输入")));
        QCOMPARE(ui::InputLine(nullptr, QStringLiteral("口令"), QStringLiteral("请输入")), std::nullopt);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("file dialog.*打开")));
        // The title stands where a message has its caption; the filter after it is empty.
        QCOMPARE(ui::OpenFileName(nullptr, QStringLiteral("打开")), QString());
    }

    // Without a script (the program) a box inside an open write transaction is logged and still shown.
    void boxInsideWriteTransactionIsLogged()
    {
        // A lambda without captures converts to the plain function pointer the probe is stored as.
        ui::SetWriteTransactionProbe([] { return true; });
        // One box causes two log lines: the transaction check reports the fault first, then the
        // fallback reports that it took the default.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("inside an open write transaction.*库存不足")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("message.*库存不足")));
        QCOMPARE(ui::ShowMsg(nullptr, QStringLiteral("库存不足")), Answer::Ok);
        // Under a script an open transaction is fatal, so the probe has to say no before the next
        // box is shown.
        ui::SetWriteTransactionProbe([] { return false; });
        ui::ScriptedUi script;
        QCOMPARE(ui::ShowMsg(nullptr, QStringLiteral("审核通过成功！")), Answer::Ok);
        // The probe is global and would otherwise stay set for the slots that follow.
        ui::SetWriteTransactionProbe(nullptr);
    }

    void holdRunsWhileTheBoxIsUp()
    {
        ui::ScriptedUi script;
        QStringList seen;
        // Appends the number of recorded boxes to each text. It reads 1 for the first box and 2
        // for the second, which proves that a box is recorded before the hold runs.
        script.whileShown([&](const ui::ShownBox &box) { seen << box.kind + ":" + box.text + QString::number(script.shown().size()); });
        script.answer(Answer::Yes);
        // No is the default, so a true result also shows that the queued answer is still used
        // after the hold.
        QVERIFY(ui::AskYesNo(nullptr, QStringLiteral("继续吗")));
        ui::InputLine(nullptr, QStringLiteral("口令"), QStringLiteral("请输入"));
        QCOMPARE(seen, QStringList({"message:继续吗1", "input:请输入2"}));
    }

    // Each row gives the flags and what they should produce: icon, button labels, preselected
    // button and the button that Esc stands for. With Ok alone, that one button is both default
    // and escape.
    void builtMessageBox_data()
    {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("defaultButton");
        QTest::addColumn<QString>("escapeButton");
        QTest::newRow("information") << unsigned(ui::IconInformation) << QMessageBox::Information
                                     << QStringList{"确定"} << "确定" << "确定";
        QTest::newRow("warning, ok/cancel") << unsigned(ui::OkCancel | ui::IconWarning) << QMessageBox::Warning
                                            << QStringList{"确定", "取消"} << "确定" << "取消";
        QTest::newRow("error") << unsigned(ui::IconError) << QMessageBox::Critical
                               << QStringList{"确定"} << "确定" << "确定";
        // DefaultButton2 preselects No, which is also the escape button because the box has no
        // Cancel.
        QTest::newRow("question, no preselected") << unsigned(ui::YesNo | ui::IconQuestion | ui::DefaultButton2)
                                                  << QMessageBox::Question << QStringList{"是", "否"} << "否" << "否";
        // Without icon flags the icon field is 0, which gives NoIcon. Cancel is both the third
        // button and the first choice for escape.
        QTest::newRow("no icon, cancel preselected") << unsigned(ui::YesNoCancel | ui::DefaultButton3)
                                                     << QMessageBox::NoIcon << QStringList{"是", "否", "取消"}
                                                     << "取消" << "取消";
    }
    void builtMessageBox()
    {
        QFETCH(unsigned, flags);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QStringList, buttons);
        QFETCH(QString, defaultButton);
        QFETCH(QString, escapeButton);

        // The text looks like markup on purpose: it has to come back unchanged, with the format
        // set to plain text.
        const auto box = ui::detail::buildMessageBox(nullptr, {QStringLiteral("标题"), QStringLiteral("<b>数量</b>"), flags});
        QCOMPARE(box->windowTitle(), QStringLiteral("标题"));
        QCOMPARE(box->text(), QStringLiteral("<b>数量</b>"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(), icon);
        // Both sides are sorted, since the order on screen depends on the platform.
        buttons.sort();
        QCOMPARE(sortedButtonTexts(*box), buttons);
        // Stops the slot on a null pointer, which the next line would dereference.
        QVERIFY(box->defaultButton());
        QCOMPARE(box->defaultButton()->text(), defaultButton);
        QVERIFY(box->escapeButton());
        QCOMPARE(box->escapeButton()->text(), escapeButton);
    }

    void clickedButtonGivesItsAnswer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Answer>("expected");
        QTest::newRow("是") << "是" << Answer::Yes;
        QTest::newRow("否") << "否" << Answer::No;
        QTest::newRow("取消") << "取消" << Answer::Cancel;
        // The empty string means that no button is clicked. answerOf() then falls back to the
        // escape answer, which is Cancel for YesNoCancel.
        QTest::newRow("closed without a click") << QString() << Answer::Cancel;
    }
    void clickedButtonGivesItsAnswer()
    {
        QFETCH(QString, button);
        QFETCH(Answer, expected);
        const unsigned flags = ui::YesNoCancel;
        const auto box = ui::detail::buildMessageBox(nullptr, {QStringLiteral("标题"), QStringLiteral("保存修改？"), flags});
        // click() is enough for the box to remember its clicked button, so exec() is not needed.
        if (!button.isEmpty())
            buttonWithText(*box, button)->click();
        QCOMPARE(ui::detail::answerOf(*box, flags), expected);
    }

    void builtInputDialog()
    {
        // The last field, cancellable, is left out and keeps its default of true, so the Cancel
        // button stays.
        const auto dialog = ui::detail::buildInputDialog(
            nullptr, {QStringLiteral("登录"), QStringLiteral("口令："), QStringLiteral("x"), true});
        QCOMPARE(dialog->windowTitle(), QStringLiteral("登录"));
        QCOMPARE(dialog->labelText(), QStringLiteral("口令："));
        // The echo mode hides the text on screen only; the value is still readable.
        QCOMPARE(dialog->textValue(), QStringLiteral("x"));
        QCOMPARE(dialog->textEchoMode(), QLineEdit::Password);
        QCOMPARE(dialog->okButtonText(), QStringLiteral("确定"));
        QCOMPARE(dialog->cancelButtonText(), QStringLiteral("取消"));
    }

    void waitCursorNestsAndRestores()
    {
        // A different shape at the bottom of the stack makes it visible whether the wait cursors
        // were really removed.
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
        {
            ui::WaitCursor outer;
            {
                ui::WaitCursor inner;
                QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            }
            // The inner object removed its own entry only, so the outer wait cursor is on top
            // again.
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        // Removes the hand cursor set by the test itself. The stack is then empty and
        // overrideCursor() returns null.
        QGuiApplication::restoreOverrideCursor();
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

// Creates the application object before the slots run; the widgets, the cursor and the translators
// need it.
QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
