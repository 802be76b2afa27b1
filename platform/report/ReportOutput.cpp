#include "platform/report/ReportOutput.h"
#include "platform/report/ReportEngine.h"

#include <QDir>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

namespace {

QString &chosenPrinter()
{
    static QString name;
    return name;
}

bool offscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// A printer on the chosen printer, or on the system's default while none is chosen.
void selectChosenPrinter(QPrinter &printer)
{
    if (!chosenPrinter().isEmpty())
        printer.setPrinterName(chosenPrinter());
}

class RealOutput final : public OutputBackend {
public:
    void preview(ReportEngine &engine, QWidget *parent) override
    {
        if (offscreen())
            return;
        QPrinter printer(QPrinter::HighResolution);
        selectChosenPrinter(printer);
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
        const QPrinterInfo target = chosenPrinter().isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(chosenPrinter());
        if (target.isNull()) {
            if (error)
                *error = chosenPrinter().isEmpty() ? QStringLiteral("没有可用的打印机") : QStringLiteral("打印机[%1]不可用").arg(chosenPrinter());
            return false;
        }
        QPrinter printer(target, QPrinter::HighResolution);
        engine.setupPrinter(printer);
        return engine.printTo(printer, copies, error);
    }

    QString choosePrinter(QWidget *parent) override
    {
        if (offscreen())
            return {};
        QPrinter printer;
        selectChosenPrinter(printer);
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("打印设置"));
        return dialog.exec() == QDialog::Accepted ? printer.printerName() : QString();
    }
};

RealOutput realOutput;
OutputBackend *installed = &realOutput;

} // namespace

OutputBackend &currentOutput()
{
    return *installed;
}

QString ChosenPrinter()
{
    return chosenPrinter();
}

void SetChosenPrinter(const QString &name)
{
    chosenPrinter() = name;
}

void ChoosePrinter(QWidget *parent)
{
    if (const QString name = currentOutput().choosePrinter(parent); !name.isEmpty())
        SetChosenPrinter(name);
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
    OutputRecord output{kind, copies, engine.reportTemplate().title, chosenPrinter(), {}, {}};
    if (engine.prepare())
        for (int page = 0; page < engine.pageCount(); ++page)
            output.pageTexts << engine.prepared().pageTexts(page);
    if (!m_pdfFolder.isEmpty()) {
        output.pdf = QDir(m_pdfFolder).filePath(QString::number(m_records.size() + 1) + QStringLiteral(".pdf"));
        engine.exportPdf(output.pdf);
    }
    m_records << output;
}

QString ScriptedOutput::choosePrinter(QWidget *)
{
    m_records << OutputRecord{QStringLiteral("printer"), 0, {}, m_pickedPrinter, {}, {}};
    return m_pickedPrinter;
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
