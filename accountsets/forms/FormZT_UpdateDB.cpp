/*
 * Upgrades the account set's database, either from a plan made when the window opens or from
 * script text in the memo. makeBuiltInScript compares the database with the registry's dictionary
 * and keeps both the plan and its text. On start, the memo is compared with that text: a match
 * runs the plan itself, and any difference runs the memo's text as a loaded script. Print format
 * files are moved only after the database part has succeeded.
 */
#include "accountsets/forms/FormZT_UpdateDB.h"
#include "core/DataModule.h"
#include "platform/text/TextCodec.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Limits the message, not the run: with 5 failed statements it gives the count 5 and the first 3
// of them.
constexpr int FailuresShown = 3;
const QString SucceededText = QStringLiteral("帐套升级成功！");

// A script file as the administrator saved it: UTF-8, or the system code page of older scripts.
QString readScript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // UTF-8 is tested first because its multi-byte sequences follow strict rules, whereas GBK
    // decoding would turn such bytes into wrong characters. Plain ASCII passes the test and reads
    // the same either way.
    return text::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : text::fromGbk(bytes);
}

} // namespace

TFormZT_UpdateDB::TFormZT_UpdateDB(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZT_UpdateDB"));
    setWindowTitle(QStringLiteral("升级数据库(帐套升级)"));
    buildControls();
    // Only the administrator changes what runs.
    tbOpen->setVisible(IsAdministrator());
    Memo1->setReadOnly(!IsAdministrator());
    // Writes the memo, so the controls must exist by now.
    makeBuiltInScript();
}

TFormZT_UpdateDB *TFormZT_UpdateDB::CreateForLogin(QWidget *owner)
{
    return new TFormZT_UpdateDB(owner);
}

void TFormZT_UpdateDB::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetNoConstraint); // showScript sets the height
    tbStart = ui::ToolButton("tbStart", QStringLiteral("开始升级[&S]"), this);
    tbOpen = ui::ToolButton("tbOpen", QStringLiteral("打开脚本[&O]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    layout->addWidget(ui::ToolBarRow(this, {tbStart, tbOpen, tbExit}));
    cbShowScript = new QCheckBox(QStringLiteral("显示脚本"), this);
    cbShowScript->setObjectName(QStringLiteral("cbShowScript"));
    layout->addWidget(cbShowScript, 0, Qt::AlignLeft);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->hide();
    layout->addWidget(Memo1, 1);
    resize(560, sizeHint().height()); // the memo's height is added when it shows
    connect(tbStart, &QToolButton::clicked, this, &TFormZT_UpdateDB::tbStartClick);
    connect(tbOpen, &QToolButton::clicked, this, &TFormZT_UpdateDB::tbOpenClick);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::accept);
    connect(cbShowScript, &QCheckBox::toggled, this, &TFormZT_UpdateDB::showScript);
}

// Shows no error itself: a failure is kept in m_plan and reported by runBuiltInScript when the
// user presses start. If the dictionary cannot be loaded, the memo and m_builtInScript keep what
// they held, so they still match each other and start reaches that report.
void TFormZT_UpdateDB::makeBuiltInScript()
{
    Dictionary registry;
    const Outcome loaded = registry.loadFromDatabase(FormDM->ZTConnection, QStringLiteral("TB_ZB"), QStringLiteral("TB_MX"));
    if (!loaded) {
        m_plan = loaded;
        return;
    }
    m_plan = PlanUpgrade(FormDM->MainConnection, registry);
    m_builtInScript = m_plan ? m_plan->scriptText(FormDM->MainConnection.kind()) : QString();
    Memo1->setPlainText(m_builtInScript);
}

// The window grows or shrinks by the memo's height (with the layout's gap above it) and keeps its centre.
void TFormZT_UpdateDB::showScript(bool shown)
{
    // Prevents a repeated call from adding or taking off the height twice.
    if (shown == Memo1->isVisible())
        return;
    // Remembered before hiding, so a memo the user has enlarged comes back at the same height.
    if (!shown)
        m_memoHeight = Memo1->height();
    // With a memo of 235 and a spacing of 6, for example, the window changes by 241.
    const int change = m_memoHeight + layout()->spacing();
    QRect frame = geometry();
    // Taken from the old frame, because setHeight moves the bottom edge only and would shift the
    // centre.
    const QPoint centre = frame.center();
    Memo1->setVisible(shown);
    frame.setHeight(frame.height() + (shown ? change : -change));
    frame.moveCenter(centre);
    setGeometry(frame);
}

void TFormZT_UpdateDB::tbOpenClick()
{
    const QString path = ui::OpenFileName(this, QStringLiteral("选择升级脚本文件"), AppDir, QStringLiteral("文本文件 (*.txt)"));
    // The loaded text replaces the memo but not m_builtInScript, and this difference is what makes
    // start treat it as a loaded script.
    if (!path.isEmpty())
        Memo1->setPlainText(readScript(path));
}

// One edited character is enough to leave the built-in path, and undoing the edit returns to it.
// toPlainText ends lines with a plain line feed, so the match depends on scriptText doing the
// same.
void TFormZT_UpdateDB::tbStartClick()
{
    // The built-in script as made on opening runs whole or not at all; any other text runs line by line.
    const bool builtIn = Memo1->toPlainText() == m_builtInScript;
    Result<QString> done = QString();
    QStringList unmoved;
    {
        ui::WaitCursor wait;
        done = builtIn ? runBuiltInScript() : runLoadedScript();
        if (done) // the files move once the database holds its new state
            unmoved = MovePrintFormatFiles(FormDM->MainConnection);
    }
    if (!done) {
        ui::ShowMsg(this, done.message(), QStringLiteral("提示"), ui::IconError);
        return;
    }
    QString text = done.value();
    if (!unmoved.isEmpty())
        text += QStringLiteral("\n以下打印格式文件未能移入自定义打印格式文件夹：\n") + unmoved.join(QLatin1Char('\n'));
    ui::ShowMsg(this, text);
    // The plan was made for the database before the upgrade, so it is made again from the new
    // state. After a loaded script the memo keeps its text.
    if (builtIn)
        makeBuiltInScript();
}

Result<QString> TFormZT_UpdateDB::runBuiltInScript()
{
    // m_plan may hold a failure from opening or from the last remake, and its value must not be
    // used then.
    if (!m_plan)
        return Outcome::failure(QStringLiteral("帐套升级失败！原因：") + m_plan.message());
    if (const Outcome done = RunUpgrade(FormDM->MainConnection, m_plan.value()); !done)
        return done;
    return SucceededText;
}

// Failed statements do not end the run: the upgrade steps still follow, and the result counts as a
// success whose text lists the failures. Only a refusal at the start or a failed step is returned
// as an error.
Result<QString> TFormZT_UpdateDB::runLoadedScript()
{
    if (const Outcome allowed = CheckUpgradeAllowed(FormDM->MainConnection); !allowed)
        return allowed;
    const ScriptRun run = RunLoadedScript(FormDM->MainConnection, FormDM->ZTConnection, Memo1->toPlainText());
    if (const Outcome steps = RunUpgradeSteps(FormDM->MainConnection); !steps)
        return steps;
    if (run.failures.isEmpty())
        return SucceededText;
    // The count is filled in before the failures are appended, so a percent sign in their text is
    // not taken for a placeholder.
    return QString(QStringLiteral("帐套升级完成，但有[%1]条语句执行失败！\n").arg(run.failures.size())
                   + run.failures.mid(0, FailuresShown).join(QLatin1Char('\n')));
}
