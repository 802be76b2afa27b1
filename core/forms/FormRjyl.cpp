/*
 * Shows a list of questions beside an editable answer and writes each change to the table at once.
 * Moving in the dataset refreshes the memo through showAnswer(), and typing in the memo flows back
 * through takeAnswer(), with m_showingAnswer keeping the two from triggering each other. Posting a
 * row leads to writeRows() through the afterPost hook, while a delete calls it directly. The
 * signals and hooks are connected before the first refresh(), so the first load already fills the
 * memo.
 */
#include "core/forms/FormRjyl.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int TipIdWidth = 4; // GG_RJYL.ID

// The ID after the highest one: the same width, one higher ("0001" for the first); empty when
// the highest is no number or the next would not fit.
QString nextTipId(const QString &highest)
{
    // An empty table has no highest ID to count from, so numbering starts here.
    if (highest.isEmpty())
        return QStringLiteral("0001");
    bool number = false;
    const int value = highest.toInt(&number);
    // Padding to the old width turns "0041" into "0042". After "9999" the result is "10000", five
    // characters against a limit of four, so the caller gets an empty string.
    const QString next = QString::number(value + 1).rightJustified(highest.size(), QLatin1Char('0'));
    return number && next.size() <= TipIdWidth ? next : QString();
}

} // namespace

TFormRjyl::TFormRjyl(QWidget *parent) : QWidget(parent), SQL_RJYL(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormRjyl"));
    setWindowTitle(QStringLiteral("日积月累"));
    setAttribute(Qt::WA_DeleteOnClose);

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->addColumn(QStringLiteral("ID"), QStringLiteral("序号"), 50);
    DBGridEh1->addColumn(QStringLiteral("QUESTION"), QStringLiteral("常见问题"), 320);
    DBGridEh1->setDataset(&SQL_RJYL);
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    auto *splitter = new QSplitter(this);
    splitter->addWidget(DBGridEh1);
    splitter->addWidget(DBMemo1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({400, 500});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createNavigator());
    layout->addWidget(splitter, 1);

    connect(&SQL_RJYL, &db::Dataset::currentChanged, this, &TFormRjyl::showAnswer);
    connect(&SQL_RJYL, &db::Dataset::layoutReset, this, &TFormRjyl::showAnswer);
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, &TFormRjyl::takeAnswer);
    SQL_RJYL.onNewRecord = [](db::Dataset &tips) {
        const int id = tips.fieldIndex(QStringLiteral("ID"));
        QString highest;
        for (int row = 0; row < tips.recordCount(); ++row)
            highest = std::max(highest, tips.valueAt(row, id).toString());
        tips[QStringLiteral("ID")].setValue(nextTipId(highest));
    };
    // This covers each post, whether it comes from the button or from the dataset itself. Deleting
    // is not a post, which is why removeAndWrite() writes on its own.
    SQL_RJYL.afterPost = [this](db::Dataset &) { writeRows(); };
    refresh();
    // The saved layout is applied only once the rows are open. A failure merely leaves a log line,
    // as the grid works with its built-in columns.
    if (SQL_RJYL.isActive() && !ApplyGridLayout(*DBGridEh1))
        qWarning("tips: %s", qPrintable(FormDM->MainConnection.lastError()));
}

QWidget *TFormRjyl::createNavigator()
{
    struct Command {
        const char *name;
        const char *text;
        std::function<void()> run;
    };
    // The list is local, but connect() keeps its own copy of each function, so the buttons work
    // after it is gone. Cancel also redraws the memo, so that the abandoned text leaves the
    // screen.
    const QList<Command> commands = {
        {"navFirst", "|<", [this] { SQL_RJYL.first(); }},
        {"navPrior", "<", [this] { SQL_RJYL.prior(); }},
        {"navNext", ">", [this] { SQL_RJYL.next(); }},
        {"navLast", ">|", [this] { SQL_RJYL.last(); }},
        {"navInsert", "+", [this] { append(); }},
        {"navDelete", "-", [this] { removeAndWrite(); }},
        {"navEdit", "编辑", [this] { SQL_RJYL.edit(); }},
        {"navPost", "确认", [this] { post(); }},
        {"navCancel", "取消", [this] { SQL_RJYL.cancel(); showAnswer(); }},
        {"navRefresh", "刷新", [this] { refresh(); }},
    };
    auto *row = new QWidget(this);
    auto *buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (const Command &command : commands) {
        QToolButton *button = ui::ToolButton(command.name, QString::fromUtf8(command.text), row);
        connect(button, &QToolButton::clicked, this, command.run);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    QToolButton *exit = ui::ToolButton("BitBtn1", QStringLiteral("退出(&E)"), row);
    connect(exit, &QToolButton::clicked, this, &QWidget::close);
    buttons->addWidget(exit);
    return row;
}

void TFormRjyl::refresh()
{
    if (!SQL_RJYL.open(QStringLiteral("select * from GG_RJYL order BY ID")))
        ui::ShowError(this, QStringLiteral("读取日积月累失败！"), SQL_RJYL.lastError());
}

void TFormRjyl::showAnswer()
{
    // setPlainText() raises textChanged. Without the flag, takeAnswer() would treat merely moving
    // to a row as typing and put that row into edit.
    m_showingAnswer = true;
    const bool onRow = SQL_RJYL.isActive() && !SQL_RJYL.isEmpty();
    DBMemo1->setPlainText(onRow ? SQL_RJYL[QStringLiteral("ANSWER")].asString() : QString());
    // With no current row there is nowhere to store an answer, so the memo refuses input.
    DBMemo1->setReadOnly(!onRow);
    m_showingAnswer = false;
}

// Typing in the memo edits the current row's answer.
void TFormRjyl::takeAnswer()
{
    if (m_showingAnswer || !SQL_RJYL.isActive() || SQL_RJYL.isEmpty())
        return;
    // The first keystroke on a browsed row starts the edit. A row already in edit or insert state
    // takes the text directly, and if the edit is refused nothing is stored.
    if (SQL_RJYL.state() == db::DatasetState::Browse && !SQL_RJYL.edit())
        return;
    SQL_RJYL[QStringLiteral("ANSWER")].setValue(DBMemo1->toPlainText());
}

void TFormRjyl::append()
{
    // The memo is redrawn for the new row, so the previous row's answer is not left standing
    // beside it.
    if (SQL_RJYL.isActive() && SQL_RJYL.append())
        showAnswer();
}

void TFormRjyl::post()
{
    if (!SQL_RJYL.post())
        ui::ShowError(this, QStringLiteral("保存失败！"), SQL_RJYL.lastError());
}

void TFormRjyl::removeAndWrite()
{
    if (!SQL_RJYL.isActive() || SQL_RJYL.isEmpty())
        return;
    // A new row that was never posted is not in the database yet, so dropping it is enough and
    // nothing has to be written.
    if (SQL_RJYL.state() == db::DatasetState::Insert) {
        SQL_RJYL.cancel();
        return;
    }
    if (SQL_RJYL.remove())
        writeRows();
}

// The pending rows reach the database at once; on failure they stay pending, so nothing typed is
// lost and the next post tries again.
void TFormRjyl::writeRows()
{
    // With nothing pending the write is skipped, so calling this after any change costs nothing.
    if (SQL_RJYL.hasUnsavedChanges() && !SQL_RJYL.updateBatch())
        ui::ShowError(this, QStringLiteral("保存失败！"), SQL_RJYL.lastError());
}

void TFormRjyl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
