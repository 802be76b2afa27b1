#pragma once
// Where a report goes when a window previews or prints it: the real preview window and the
// printer chosen in 打印设置 (the system's default until one is chosen), or, while a
// ScriptedOutput lives, a record for tests. In an offscreen process without one the preview and
// the printer dialog are skipped, so nothing waits for an invisible window.
#include "platform/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace report {

class ReportEngine;

class OutputBackend {
public:
    virtual ~OutputBackend() = default;
    virtual void preview(ReportEngine &engine, QWidget *parent) = 0;
    virtual bool print(ReportEngine &engine, int copies, QWidget *parent, QString *error) = 0;
    // The printer dialog on the chosen printer: the printer picked, or empty when cancelled.
    virtual QString choosePrinter(QWidget *parent) = 0;
};

OutputBackend &currentOutput();

// The printer of every later preview and print of this run (empty: the system's default).
QString ChosenPrinter();
void SetChosenPrinter(const QString &name);
// A print written to a PDF file the way a print-to-file printer writes it (exportPdf writes
// through Qt's PDF writer instead).
Outcome PrintToPdf(ReportEngine &engine, const QString &path, int copies = 1);
// 打印设置: the operator picks the printer that every later print of the run goes to.
void ChoosePrinter(QWidget *parent = nullptr);

// One preview or print as the user would have received it.
struct OutputRecord {
    QString kind;                 // "preview", "print" or "printer" (the printer dialog)
    int copies = 1;
    QString title;                // the template's title
    QString printer;              // the chosen printer it went to (empty: the default)
    QList<QStringList> pageTexts; // per page, the texts printed on it
    QString pdf;                  // the pages as a PDF file, when the output keeps them
};

class ScriptedOutput final : private OutputBackend {
public:
    ScriptedOutput();
    ~ScriptedOutput() override;
    ScriptedOutput(const ScriptedOutput &) = delete;
    ScriptedOutput &operator=(const ScriptedOutput &) = delete;

    const QList<OutputRecord> &records() const { return m_records; }
    void failPrinting(const QString &reason) { m_failure = reason; } // the next prints fail
    void keepPdfs(const QString &folder) { m_pdfFolder = folder; }    // each record also as a PDF file
    void pickPrinter(const QString &name) { m_pickedPrinter = name; } // the printer dialog's answer

private:
    void preview(ReportEngine &engine, QWidget *parent) override;
    bool print(ReportEngine &engine, int copies, QWidget *parent, QString *error) override;
    QString choosePrinter(QWidget *parent) override;
    void record(ReportEngine &engine, const QString &kind, int copies);

    QList<OutputRecord> m_records;
    QString m_failure;
    QString m_pdfFolder;
    QString m_pickedPrinter;
    OutputBackend *m_previous = nullptr;
};

} // namespace report
