#pragma once
// Which print-format file a document or report window uses. The administrator keeps one global
// format per document kind (GG_PZ) and per report (GG_BB) in the account database; each
// workstation extracts it into its cache folder when the cached copy is missing or older. An
// operator whose employee row allows it (BM_YG.PrintFormatDJ / PrintFormatBB = "1") chooses a
// custom format for his workstation instead, remembered in "PrintFormat.ini".
//
// Folders under AppDir: "PrintFormatDJ/" for documents, "PrintFormatBB/" for reports, each with
// "自定义打印格式/<FullName>/" (custom formats), "<FullName>/" (the earlier place of custom
// formats, still searched) and "全局打印格式/" (the cache of the global formats).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
namespace report { class ReportEngine; }

// ".frf" and ".rmf" (any letter case) are report templates of the report engine; any other file
// is a receipt format printed line by line on a receipt printer.
bool IsReportTemplate(const QString &path);

// Kinds whose formats have a fixed number of rows per page, and those printed in several copies.
bool IsRowsPerPageKind(const QString &shortName);
bool IsCopiesKind(const QString &shortName);

// A print area: "DJ" documents or "BB" reports.
struct PrintArea {
    QString code;       // "DJ" / "BB"
    QString folder;     // "PrintFormatDJ" / "PrintFormatBB"
    QString registry;   // "GG_PZ" / "GG_BB"
    QString modeColumn; // "PrintFormatDJ" / "PrintFormatBB" of BM_YG
    QString name;       // "单据打印格式" / "业务报表打印格式"
};
const PrintArea &PrintAreaOf(const QString &code); // anything but "BB" is the document area

// The operator's format mode for the area: "2" (global formats only) for the administrator,
// otherwise his employee row's value ("1" custom formats allowed); other values allow none.
QString PrintFormatMode(const PrintArea &area);

QString CustomFormatFolder(const PrintArea &area, const QString &fullName); // with a trailing "/"
// A name without a folder separator ("\" or "/") is taken in the kind's custom folder, and else
// in its earlier folder; a name with one is taken as it is.
QString ResolveFormatFile(const PrintArea &area, const QString &fullName, const QString &name);

// A name as the choosers and managers take it: a bare name in the kind's custom folder, a name
// with a folder as it is.
QString ChosenFormatFile(const PrintArea &area, const QString &fullName, const QString &name);

// The file's time (kind 0 created, 1 last written, 2 last read) in local time, at the two-second
// granularity of a file date; a null date-time when the file does not exist.
QDateTime FileDateTimeOf(const QString &path, int kind);

// The document kind's format file (empty when there is none) and its preview flag. A global
// format whose registry row holds no file is the template the program ships for the kind
// (ShippedDocTemplate), when there is one. Leaves the
// data module's SQL_1 on the kind's GG_PZ row, whose AllRows and AllCopies hold the effective
// rows per page and copies (an operator's own values applied in memory, never saved).
QString GetDocPrintFormat(const QString &shortName, bool &preview);
// The shipped template of a document kind: AppDir + "data/reports/" + short name + ".frf".
QString ShippedDocTemplate(const QString &shortName);
// The report's format file (empty when none) and preview flag; an existing report template is
// loaded into the engine when one is given. The global cache keeps the template's own extension.
QString GetReportPrintFormat(const QString &reportCode, bool &preview, report::ReportEngine *engine = nullptr);

// The print-format command of document and report windows: the chooser for the short name,
// unless the operator may only use the global formats.
void SetupPrintFormat(const QString &area, const QString &shortName, QWidget *parent = nullptr);

// Opens a format file in its designer: report templates in the report designer, receipt formats
// in the receipt-format designer. A bare name is taken in the kind's custom folder.
void DesignPrintFormat(QWidget *parent, const PrintArea &area, const QString &fullName, const QString &fileName);

// The receipt-format designer, installed by the receipt-format unit (parent, file path).
inline std::function<void(QWidget *, const QString &)> ReceiptFormatDesigner;
// The per-kind format chooser (area, short name, parent), installed by RegisterCore.
inline std::function<void(const QString &, const QString &, QWidget *)> PrintFormatChooser;

// The file dialog's filter of the area's format files.
QString PrintFormatFilter(const PrintArea &area);
