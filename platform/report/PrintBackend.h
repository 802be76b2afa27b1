#pragma once
// The part of the print output on Qt PrintSupport (printers, the preview and printer dialogs),
// built as the plugin lib/kvprint.so (ReportOutput.cpp loads it on the first print), so the start
// does not load the print system.
#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;
class QWidget;

namespace report {

// What a printer draws; the report engine implements it, so the plugin needs none of its code.
class PrintJob {
public:
    // Paper size, orientation and zero margins of the report.
    virtual QPageLayout printerLayout() const = 0;
    virtual QString documentName() const = 0;
    // Prepares, then draws every page on device, the copies collated. pdfPath: the file device
    // writes, whose text layer is then repaired; empty for a printer.
    virtual bool paint(QPagedPaintDevice &device, int copies, const QString &pdfPath, QString *error) = 0;

protected:
    ~PrintJob() = default;
};

class PrintBackend {
public:
    virtual ~PrintBackend() = default;
    // printer: the printer's name, empty for the system's default.
    virtual void preview(PrintJob &job, const QString &printer, QWidget *parent) = 0;
    virtual bool print(PrintJob &job, const QString &printer, int copies, QString *error) = 0;
    // The printer's output written to a PDF file, as a print-to-file printer writes it.
    virtual bool printToPdf(PrintJob &job, const QString &path, int copies, QString *error) = 0;
    // The printer dialog on printer: the printer picked, or empty when cancelled.
    virtual QString choosePrinter(const QString &printer, QWidget *parent) = 0;
};

} // namespace report
