/*
 * Runs the goods data check, shows its findings as plain text and prints them as a one-column
 * table. check() clears the report box, lets the running check drive the progress bar through a
 * callback, and fills the box only on success. print() reads its lines back from that box instead
 * of keeping a copy, so it prints whatever the last check() left there.
 */
#include "masterdata/forms/FormCheckError.h"

#include "core/DataModule.h"
#include "core/PrintVariables.h"
#include "masterdata/GoodsDataCheck.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

TFormCheckError::TFormCheckError(QWidget *parent)
    : QDialog(parent), m_progress(new QProgressBar(this)), m_report(new QTextEdit(this))
{
    setObjectName(QStringLiteral("FormCheckError"));
    setWindowTitle(QStringLiteral("商品资料检测"));
    auto *tbCheck = ui::ToolButton("tbCheck", QStringLiteral("检验[&J]"), this);
    auto *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_report->setObjectName(QStringLiteral("RichEdit1"));
    m_report->setReadOnly(true);
    m_report->setLineWrapMode(QTextEdit::NoWrap);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::ToolBarRow(this, {tbCheck, tbPrint, tbExit}));
    layout->addWidget(m_progress);
    layout->addWidget(m_report, 1);
    resize(640, 480);
    connect(tbCheck, &QToolButton::clicked, this, &TFormCheckError::check);
    connect(tbPrint, &QToolButton::clicked, this, &TFormCheckError::print);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
}

QToolButton *TFormCheckError::button(const QString &objectName) const
{
    // Finds the button by its object name and returns null when no child button has that name.
    return findChild<QToolButton *>(objectName);
}

void TFormCheckError::check()
{
    m_report->clear();
    m_progress->setValue(m_progress->minimum());
    // The lambda limits the life of the wait cursor: it is destroyed when the check returns,
    // before either message box opens.
    Result<QStringList> report = [this] {
        const ui::WaitCursor wait;
        return CheckGoodsData(FormDM->MainConnection, [this](int done, int total) {
            // The range starts at 1, so a total of 0 is raised to 1 to keep the maximum from
            // falling below the minimum.
            m_progress->setRange(1, std::max(total, 1));
            m_progress->setValue(done);
            // The check keeps the GUI thread busy, so the bar repaints only through this call.
            // User input is held back, because a click on 检验 handled here would enter check()
            // again in the middle of a run.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }();
    if (!report) {
        // The report was cleared on entry, so after a failure the box stays empty and no older
        // result can be taken for this one.
        ui::ShowError(this, QStringLiteral("检测失败！"), report.message());
        return;
    }
    m_report->setPlainText(report.value().join(QLatin1Char('\n')));
    ui::ShowMsg(this, QStringLiteral("检测完成！"));
}

// The report's lines as a one-column table under the window's caption.
void TFormCheckError::print()
{
    db::Dataset lines;
    lines.addField(QStringLiteral("BG"), db::FieldType::String, 255);
    lines.createDataset();
    lines.fieldInfo(0).displayLabel = windowTitle();
    // Empty lines are dropped, so an empty report gives a table without rows.
    const QStringList texts = m_report->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &text : texts) {
        lines.append();
        lines.field(0).setValue(text);
        lines.post();
    }
    PrintGrid(windowTitle(), {}, {}, 0, 1, 0, 9, lines, this);
}
