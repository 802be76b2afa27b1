#pragma once
// The report engine: fills a template's bands with the rows of its datasets, lays the result
// out in pages and draws the pages on any paint device (printer, PDF file, image, preview).
//
// Every reference in a text is first offered to the value callback; when it answers NoValue
// the engine resolves it itself: page numbers, dataset fields, bare fields of the master data.
#include "platform/db/Dataset.h"
#include "platform/report/PrintBackend.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportTemplate.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>

class QPainter;
class QWidget;

namespace report {

// One object as it prints: its texts resolved and its rectangle in page millimetres.
struct PlacedObject {
    ReportObject object;
    QByteArray image; // pictures: the image file's bytes
};

struct PreparedPage {
    QList<PlacedObject> objects;
};

struct PreparedReport {
    PageSetup page;
    QList<PreparedPage> pages;

    QStringList pageTexts(int page) const; // the texts of text and barcode objects, in order
};

class ReportEngine final : public PrintJob {
public:
    ReportEngine();
    ~ReportEngine();

    Outcome loadFromFile(const QString &path);
    void setTemplate(const ReportTemplate &report, const QString &fileName = {});
    const ReportTemplate &reportTemplate() const { return m_template; }
    QString fileName() const { return m_fileName; }

    // The datasets that bands and references name; the engine moves them while it works and
    // leaves each on the row it had.
    void setDataset(const QString &name, db::Dataset *dataset);
    void clearDatasets() { m_datasets.clear(); }
    void setValueCallback(ValueCallback callback) { m_callback = std::move(callback); }

    // Lays out every page; a failure when a band names an unknown dataset.
    Outcome prepare();
    const PreparedReport &prepared() const { return m_prepared; }
    int pageCount() const { return int(m_prepared.pages.size()); }

    // Draws a prepared page with the painter's origin at the paper's top-left corner, at the
    // device's resolution.
    void renderPage(QPainter &painter, int page) const;
    QImage pageImage(int page, int dpi) const;
    bool paint(QPagedPaintDevice &device, int copies, const QString &pdfPath, QString *error) override;
    Outcome exportPdf(const QString &path);

    // Through the output service (ReportOutput.h): the preview window, and printing on the
    // default printer. print() fails with the reason when nothing was printed.
    void preview(QWidget *parent = nullptr);
    Outcome print(int copies, QWidget *parent = nullptr);

    QPageLayout printerLayout() const override;
    QString documentName() const override { return m_template.title; }

private:
    bool paintPrepared(QPagedPaintDevice &device, int copies, const QString &pdfPath, QString *error);

    ReportTemplate m_template;
    QString m_fileName;
    QHash<QString, QPointer<db::Dataset>> m_datasets; // by upper-case name
    ValueCallback m_callback;
    PreparedReport m_prepared;
};

} // namespace report
