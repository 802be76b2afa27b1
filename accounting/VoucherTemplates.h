#pragma once
// Voucher templates (BM_PZMB headers, JZPZ_MB lines): the code of a new template, the save's
// checks and the save with its deletions, the enabled templates and the copy of a template's
// lines into a voucher.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QList>
#include <QString>
#include <QStringList>

// The templates and the lines of the current one, as the template window opens them.
Outcome OpenTemplates(db::Dataset &templates);
Outcome OpenTemplateLines(db::Dataset &lines, const QString &code);

// A new template's code: after the greatest of the saved codes and those of the window's rows
// (saved or not), "01" for the first.
QString NextTemplateCode(db::Dataset &templates);

// Every template row needs a code: the first without one becomes current and refuses the save.
Outcome CheckTemplateRows(db::Dataset &templates);
// The current template's lines: those without account dropped, the others numbered 1..n under code.
void NumberTemplateLines(db::Dataset &lines, const QString &code);

// In one transaction: the lines of the templates deleted in the window, the template rows and the
// open lines (when open). A failure keeps the datasets' edits.
Outcome SaveTemplates(db::Connection &connection, db::Dataset &templates, db::Dataset &lines);

struct TemplateName {
    QString code;
    QString name;
    QString summary;
};
// The enabled templates in code order.
Result<QList<TemplateName>> EnabledTemplates(db::Connection &connection);

// The voucher's lines replaced by the template's, each with the template's summary, the first
// current.
void ApplyTemplate(db::Dataset &voucherLines, db::Dataset &templateLines, const QString &summary);
