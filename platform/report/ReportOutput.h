#pragma once
// Where a report goes when a window previews or prints it: the real preview window and the
// default printer, or, while a ScriptedOutput lives, a record for tests. In an offscreen
// process without one the preview is skipped, so nothing waits for an invisible window.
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
};

OutputBackend &currentOutput();

// One preview or print as the user would have received it.
struct OutputRecord {
    QString kind;                 // "preview" or "print"
    int copies = 1;
    QString title;                // the template's title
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

private:
    void preview(ReportEngine &engine, QWidget *parent) override;
    bool print(ReportEngine &engine, int copies, QWidget *parent, QString *error) override;
    void record(ReportEngine &engine, const QString &kind, int copies);

    QList<OutputRecord> m_records;
    QString m_failure;
    QString m_pdfFolder;
    OutputBackend *m_previous = nullptr;
};

} // namespace report
