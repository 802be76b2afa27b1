/*
 * Sends previews, prints and the printer dialog to the installed output: normally the real one,
 * which passes them to a print plugin, or a living ScriptedOutput, which records them instead.
 * Both read the one printer name kept for the process. PrintToPdf goes straight to the plugin,
 * whichever output is installed.
 */
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportEngine.h"
#include "platform/loader/Plugin.h"
#include "platform/ui/Messages.h"

#include <QDir>
#include <QGuiApplication>

// The plugin's one entry point. A program that links the backend's code itself (the tests) has
// it already.
extern "C" report::PrintBackend *kv_print_backend() __attribute__((weak));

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

// Loaded on the first print, preview or printer dialog (thread-safe).
const lazy::LoadedBackend<PrintBackend> &loaded()
{
    // Initialised once, so a failed load is kept as well: later calls return the same error
    // without trying again.
    static const auto once = lazy::LoadBackend(kv_print_backend, QStringLiteral("kvprint"), "kv_print_backend");
    return once;
}

// The print backend, or nullptr with the reason in error.
PrintBackend *backendOr(QString *error)
{
    if (!loaded().backend && error)
        *error = QStringLiteral("打印插件不能加载：%1").arg(loaded().error);
    return loaded().backend;
}

// The print backend, or nullptr after telling the operator why there is none.
PrintBackend *backendShown(QWidget *parent)
{
    QString error;
    PrintBackend *backend = backendOr(&error);
    if (!backend)
        ui::ShowMsg(parent, error, ui::DefaultCaption, ui::IconError);
    return backend;
}

class RealOutput final : public OutputBackend {
public:
    void preview(ReportEngine &engine, QWidget *parent) override
    {
        // Tested before backendShown, so an offscreen run neither loads the plugin nor opens a
        // message box about it.
        if (offscreen())
            return;
        if (PrintBackend *backend = backendShown(parent))
            backend->preview(engine, chosenPrinter(), parent);
    }

    bool print(ReportEngine &engine, int copies, QWidget *, QString *error) override
    {
        // Shows no message itself: a load failure and a failed print both reach the caller through
        // error.
        PrintBackend *backend = backendOr(error);
        return backend && backend->print(engine, chosenPrinter(), copies, error);
    }

    QString choosePrinter(QWidget *parent) override
    {
        if (offscreen())
            return {};
        PrintBackend *backend = backendShown(parent);
        return backend ? backend->choosePrinter(chosenPrinter(), parent) : QString();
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

Outcome PrintToPdf(ReportEngine &engine, const QString &path, int copies)
{
    QString error;
    PrintBackend *backend = backendOr(&error);
    if (backend && backend->printToPdf(engine, path, copies, &error))
        return {};
    return Outcome::failure(error);
}

void ChoosePrinter(QWidget *parent)
{
    // An empty name (cancelled, skipped offscreen or no plugin) leaves the earlier choice in
    // place.
    if (const QString name = currentOutput().choosePrinter(parent); !name.isEmpty())
        SetChosenPrinter(name);
}

// Saves the output installed before it, so instances can nest, but they must be destroyed in
// reverse order of construction; otherwise a destructor would reinstall one that is already gone.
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
    // When prepare fails the record is still added, with no page texts.
    if (engine.prepare())
        for (int page = 0; page < engine.pageCount(); ++page)
            output.pageTexts << engine.prepared().pageTexts(page);
    if (!m_pdfFolder.isEmpty()) {
        // Numbered before the record is appended, so the third record writes 3.pdf. Printer dialog
        // records count too, which can leave gaps in the numbers.
        output.pdf = QDir(m_pdfFolder).filePath(QString::number(m_records.size() + 1) + QStringLiteral(".pdf"));
        (void)engine.exportPdf(output.pdf); // the record keeps its path; a test reads what was written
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
    // A scripted failure leaves no record and lasts until failPrinting is given an empty reason.
    if (!m_failure.isEmpty()) {
        if (error)
            *error = m_failure;
        return false;
    }
    record(engine, QStringLiteral("print"), copies);
    return true;
}

} // namespace report
