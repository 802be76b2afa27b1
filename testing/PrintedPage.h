#pragma once
// Printing a document window in a test: clicks its print button with the output captured and each
// print also written as a PDF, and answers the first page's texts joined by '|' when exactly one
// print went out as a non-empty PDF with "打印完成！" and nothing else shown; otherwise what was
// shown, to fail the caller's check with.
#include "platform/report/ReportOutput.h"
#include "platform/ui/ScriptedUi.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QTemporaryDir>

namespace testing {

struct PrintedPage {
    bool printed = false;
    QString text; // the first page's texts, or the boxes shown when nothing was printed
};

inline PrintedPage PrintFirstPage(QAbstractButton *print, ui::ScriptedUi &ui)
{
    QTemporaryDir pdfs;
    report::ScriptedOutput output;
    output.keepPdfs(pdfs.path());
    ui.clear();
    print->click();
    const QList<report::OutputRecord> &records = output.records();
    if (ui.texts() != QStringList{QStringLiteral("打印完成！")} || records.size() != 1 || QFileInfo(records.first().pdf).size() == 0)
        return {false, ui.texts().join(QLatin1Char('|'))};
    return {true, records.first().pageTexts.value(0).join(QLatin1Char('|'))};
}

} // namespace testing
