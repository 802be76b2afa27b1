/*
 * Runs what is typed into an input box and gathers the results in a box below, and also edits a
 * one-field notice kept in the database. Input passes through a chain of checks: text that is no
 * statement is evaluated as an expression for everyone, a statement needs an administrator, and a
 * changing statement also needs a tick and a confirmation. Results are appended to the output,
 * while refusals, errors and the outcome of a change appear as messages. The notice dialog loads
 * its text once and writes it back in a transaction.
 */
#include "core/forms/FormFxq.h"

#include "core/DataModule.h"
#include "core/SqlConsole.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString TextFilter = QStringLiteral("文本文件 (*.txt)");

QPlainTextEdit *Memo(const char *name, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return memo;
}

} // namespace

TFormFxq::TFormFxq(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormFxq"));
    setWindowTitle(QStringLiteral("迷你分析器"));
    // Closing destroys the window, so it has to be created with new, and no pointer to it may be
    // used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    QToolButton *tbOpen = ui::ToolButton("tbOpen", QStringLiteral("打开[&O]"), this);
    QToolButton *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    QToolButton *tbJS = ui::ToolButton("tbJS", QStringLiteral("执行[&R]"), this);
    QToolButton *tbDelete = ui::ToolButton("tbDelete", QStringLiteral("删除[&D]"), this);
    QToolButton *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbOpen, &QToolButton::clicked, this, &TFormFxq::tbOpenClick);
    connect(tbSave, &QToolButton::clicked, this, &TFormFxq::tbSaveClick);
    connect(tbJS, &QToolButton::clicked, this, &TFormFxq::tbJSClick);
    connect(tbDelete, &QToolButton::clicked, this, &TFormFxq::tbDeleteClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    // Unticked at every opening: a changing statement needs a deliberate tick each time.
    CheckBox_AllowChange = new QCheckBox(QStringLiteral("允许修改数据"), this);
    CheckBox_AllowChange->setObjectName(QStringLiteral("CheckBox_AllowChange"));
    CheckBox_AllowChange->setVisible(IsAdministrator());

    Memo1 = Memo("Memo1", this);
    Memo2 = Memo("Memo2", this);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setReadOnly(true);
    // The memo would take Enter as a line break before the window saw it, so its key presses are
    // looked at first.
    Memo1->installEventFilter(this);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(Memo1);
    splitter->addWidget(Memo2);
    splitter->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    QWidget *bar = ui::ToolBarRow(this, {tbOpen, tbSave, tbJS, tbDelete, tbExit});
    bar->layout()->addWidget(CheckBox_AllowChange);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
}

bool TFormFxq::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Modifiers are not looked at, so Shift+Enter and Ctrl+Enter run the input too.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            tbJSClick();
            return true; // Enter runs; it never breaks a line of the input
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Receives the keys that the focused child leaves unhandled, so Enter also runs the input when the
// focus is outside Memo1.
void TFormFxq::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        tbJSClick();
    else if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

// Rebuilds the whole output with one blank line between results: "3" followed by "7" becomes "3",
// an empty line, "7". Nothing is put before the first result.
void TFormFxq::appendOutput(const QStringList &lines)
{
    QString text = Memo2->toPlainText();
    if (!text.isEmpty())
        text += QStringLiteral("\n\n");
    Memo2->setPlainText(text + lines.join(QLatin1Char('\n')));
}

void TFormFxq::tbJSClick()
{
    const QString input = Memo1->toPlainText();
    if (input.trimmed().isEmpty())
        return;
    // With true, IsStatementText separates statements from expressions; runStatement asks again
    // with false to separate changing statements from queries. Expressions branch off before the
    // administrator check, which keeps the calculator open to every operator.
    if (!IsStatementText(input, true)) {
        if (const Result<QString> value = EvaluateExpression(input); value)
            appendOutput({value.value()});
        else
            ui::ShowMsg(this, value.message());
        return;
    }
    if (!IsAdministrator()) {
        ui::ShowMsg(this, QStringLiteral("您不是[系统管理员]，不能执行此项操作！"));
        return;
    }
    runStatement(input);
}

void TFormFxq::runStatement(const QString &sql)
{
    db::Connection &connection = FormDM->MainConnection;
    // Expects text that tbJSClick has already accepted as a statement, so whatever fails this
    // narrower test is a query. It needs neither the tick nor the question.
    if (!IsStatementText(sql, false)) {
        if (const Result<QStringList> rows = RunConsoleQuery(connection, sql); rows)
            appendOutput(rows.value());
        else
            ui::ShowMsg(this, rows.message());
        return;
    }
    if (!CheckBox_AllowChange->isChecked()) {
        ui::ShowMsg(this, QStringLiteral("修改数据的语句需先勾选[允许修改数据]！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("该语句将修改账套中的数据，确定要执行吗？")))
        return;
    const Result<QString> changed = RunConsoleChange(connection, sql);
    ui::ShowMsg(this, changed ? changed.value() : changed.message());
}

void TFormFxq::tbOpenClick()
{
    const QString path = FormDM->OpenDialog1(this, QStringLiteral("打开"), TextFilter, AppDir);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::ShowError(this, QStringLiteral("打开文件失败！"), file.errorString());
        return;
    }
    // Set only after the file has opened, so a failed opening leaves the earlier save target in
    // place.
    m_fileName = path;
    Memo1->setPlainText(QString::fromUtf8(file.readAll()));
}

void TFormFxq::tbSaveClick()
{
    // A path is asked for only while none is known. After an opening or a first save, later saves
    // overwrite that file without asking.
    if (m_fileName.isEmpty()) {
        QString path = FormDM->SaveDialog1(this, QStringLiteral("保存为"), TextFilter);
        if (path.isEmpty())
            return;
        if (!path.contains(QLatin1Char('.')))
            path += QStringLiteral(".txt");
        m_fileName = path;
    }
    QFile file(m_fileName);
    // Written as UTF-8, the encoding tbOpenClick reads. The write is tried only if the opening
    // succeeded, and both failures share one message.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Memo1->toPlainText().toUtf8()) < 0)
        ui::ShowError(this, QStringLiteral("保存文件失败！"), file.errorString());
}

// Clears the input if it has the focus and otherwise the output, so it depends on the toolbar
// button not taking the focus when clicked.
void TFormFxq::tbDeleteClick()
{
    (Memo1->hasFocus() ? Memo1 : Memo2)->clear();
}

TFormMsg::TFormMsg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormMsg"));
    setWindowTitle(QStringLiteral("公告信息"));
    QToolButton *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    QToolButton *tbClear = ui::ToolButton("tbClear", QStringLiteral("清空[&C]"), this);
    QToolButton *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbSave, &QToolButton::clicked, this, &TFormMsg::tbSaveClick);
    connect(tbClear, &QToolButton::clicked, this, &TFormMsg::tbClearClick);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setPlainText(FormDM->MainConnection.scalar(QStringLiteral("select MSG from GG_XTBL")).toString());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::ToolBarRow(this, {tbSave, tbClear, tbExit}));
    layout->addWidget(Memo1, 1);
    resize(480, 320);
}

void TFormMsg::tbClearClick()
{
    Memo1->clear();
}

void TFormMsg::tbSaveClick()
{
    db::Connection &connection = FormDM->MainConnection;
    // The update runs only if the transaction could be started; it has no condition and so sets
    // MSG in every row of the table.
    bool saved = connection.begin()
        && connection.exec(QStringLiteral("update GG_XTBL set MSG = :msg"), {{QStringLiteral("msg"), Memo1->toPlainText()}});
    QString reason = connection.lastError();
    // An update that matches no row succeeds in SQL. With an empty table the count is 0, and
    // without this test the user would be told that the text was saved.
    if (saved && connection.lastRowsAffected() == 0) {
        saved = false;
        reason = QStringLiteral("账套中没有选项行");
    }
    if (saved && connection.commit()) {
        ui::ShowMsg(this, QStringLiteral("保存成功！"));
        return;
    }
    // Still empty when only the commit failed, so the error is fetched now, before the rollback
    // can replace it.
    if (reason.isEmpty())
        reason = connection.lastError();
    connection.rollback();
    ui::ShowMsg(this, QStringLiteral("保存失败！原因：") + reason, ui::DefaultCaption, ui::IconWarning);
}
