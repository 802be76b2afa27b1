#include "platform/report/ReportOutput.h"
#include "platform/report/ReportEngine.h"

#include <QDir>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

namespace {

class RealOutput final : public OutputBackend {
public:
    void preview(ReportEngine &engine, QWidget *parent) override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            return;
        QPrinter printer(QPrinter::HighResolution);
        engine.setupPrinter(printer);
        QPrintPreviewDialog dialog(&printer, parent);
        const QString title = engine.reportTemplate().title;
        dialog.setWindowTitle(title.isEmpty() ? QStringLiteral("打印预览") : title + QStringLiteral(" - 打印预览"));
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&engine](QPrinter *target) { engine.printTo(*target); });
        dialog.setWindowState(Qt::WindowMaximized);
        dialog.exec();
    }

    bool print(ReportEngine &engine, int copies, QWidget *, QString *error) override
    {
        if (QPrinterInfo::defaultPrinter().isNull()) {
            if (error)
                *error = QStringLiteral("没有可用的打印机");
            return false;
        }
        QPrinter printer(QPrinter::HighResolution);
        engine.setupPrinter(printer);
        return engine.printTo(printer, copies, error);
    }
};

RealOutput realOutput;
OutputBackend *installed = &realOutput;

} // namespace

OutputBackend &currentOutput()
{
    return *installed;
}

ScriptedOutput::ScriptedOutput() : m_previous(installed)
{
    installed = this;
}

ScriptedOutput::~ScriptedOutput()
{
    installed = m_previous;
}

void ScriptedOutput::record(ReportEngine &engine, const QString &kind, int copies)
{
    OutputRecord output{kind, copies, engine.reportTemplate().title, {}, {}};
    if (engine.prepare())
        for (int page = 0; page < engine.pageCount(); ++page)
            output.pageTexts << engine.prepared().pageTexts(page);
    if (!m_pdfFolder.isEmpty()) {
        output.pdf = QDir(m_pdfFolder).filePath(QString::number(m_records.size() + 1) + QStringLiteral(".pdf"));
        engine.exportPdf(output.pdf);
    }
    m_records << output;
}

void ScriptedOutput::preview(ReportEngine &engine, QWidget *)
{
    record(engine, QStringLiteral("preview"), 1);
}

bool ScriptedOutput::print(ReportEngine &engine, int copies, QWidget *, QString *error)
{
    if (!m_failure.isEmpty()) {
        if (error)
            *error = m_failure;
        return false;
    }
    record(engine, QStringLiteral("print"), copies);
    return true;
}

} // namespace report
