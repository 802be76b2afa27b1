/*
 * Puts a PrintJob on paper, in a preview or in a PDF file through Qt's print classes. Each call
 * builds its own QPrinter, picks the target, applies the job's layout and name in setUp, and then
 * lets the job paint itself. The backend keeps no state between calls, and the printer dialog
 * hands back nothing but a name.
 */
#include "platform/report/PrintBackend.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

namespace {

// The job's paper on printer with zero margins (full page: no printer minimum is added).
void setUp(QPrinter &printer, const PrintJob &job)
{
    printer.setFullPage(true);
    printer.setPageLayout(job.printerLayout());
    if (!job.documentName().isEmpty())
        printer.setDocName(job.documentName());
}

// A printer on the named printer, or on the system's default for an empty name.
void select(QPrinter &printer, const QString &name)
{
    // Qt switches a QPrinter to PDF output when given an empty name, so the default printer is
    // reached by not setting one.
    if (!name.isEmpty())
        printer.setPrinterName(name);
}

// The PDF file a printer writes (the preview's printer may be sent to one), empty for paper.
QString pdfFileOf(const QPrinter &printer)
{
    // An empty result tells the job that there is no file whose text layer needs repair.
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
}

class QtPrintBackend final : public PrintBackend {
public:
    void preview(PrintJob &job, const QString &printerName, QWidget *parent) override
    {
        QPrinter printer(QPrinter::HighResolution);
        select(printer, printerName);
        setUp(printer, job);
        QPrintPreviewDialog dialog(&printer, parent);
        const QString title = job.documentName();
        dialog.setWindowTitle(title.isEmpty() ? QStringLiteral("打印预览") : title + QStringLiteral(" - 打印预览"));
        // Qt emits this each time the preview must be rendered, so the job has to be able to paint
        // repeatedly. Capturing it by reference holds because exec() returns only after the dialog
        // closes.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&job](QPrinter *target) { job.paint(*target, 1, pdfFileOf(*target), nullptr); });
        dialog.setWindowState(Qt::WindowMaximized);
        dialog.exec();
    }

    bool print(PrintJob &job, const QString &printerName, int copies, QString *error) override
    {
        const QPrinterInfo target = printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
        // Checked before a QPrinter is built, so an unknown name or a system without a default
        // printer ends with a message.
        if (target.isNull()) {
            if (error)
                *error = printerName.isEmpty() ? QStringLiteral("没有可用的打印机") : QStringLiteral("打印机[%1]不可用").arg(printerName);
            return false;
        }
        QPrinter printer(target, QPrinter::HighResolution);
        setUp(printer, job);
        // The job draws the copies itself; a copy count set on the printer as well would multiply
        // them.
        return job.paint(printer, copies, {}, error);
    }

    bool printToPdf(PrintJob &job, const QString &path, int copies, QString *error) override
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The same path goes to the printer, which writes the file, and to the job, which repairs
        // it afterwards.
        printer.setOutputFileName(path);
        setUp(printer, job);
        return job.paint(printer, copies, path, error);
    }

    QString choosePrinter(const QString &printerName, QWidget *parent) override
    {
        QPrinter printer;
        select(printer, printerName);
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("打印设置"));
        // The dialog stores its choice in the local printer; other settings made there end with
        // it.
        return dialog.exec() == QDialog::Accepted ? printer.printerName() : QString();
    }
};

} // namespace

} // namespace report

// The plugin's one entry point.
extern "C" report::PrintBackend *kv_print_backend()
{
    // Built on the first call and owned by the plugin: callers must not delete it. The C linkage
    // keeps the symbol's name plain for lookup at run time.
    static report::QtPrintBackend backend;
    return &backend;
}
