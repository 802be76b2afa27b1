#pragma once
// What the document windows with a header, lines and an approval flag (purchase documents, stock
// documents) do alike: the approval state of their controls, the unsaved-data question on
// closing, and the print and export commands around the kind's template and rights.
#include "core/DocumentWindow.h"
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"
#include "platform/report/ReportEngine.h"

#include <QStringList>
#include <functional>

class QAbstractButton;
class QLineEdit;
namespace grid {
class DataGrid;
}

class DocumentFrame : public DocumentWindow {
public:
    // kindCode: the rights, template and print-format kind ("RKD"); title: the document's name.
    DocumentFrame(QWidget *window, const QString &kindCode, const QString &title, db::Dataset &header, db::Dataset &lines);

    report::ReportEngine frReport1;

protected:
    // The edit controls of Tag 5 and above and the editable (blue-titled) grid columns locked on an
    // approved document, unlocked otherwise.
    void ShowEditState(bool approved, grid::DataGrid &grid);
    // True when the window may close: an open, unapproved document with unsaved changes of its
    // header or lines asks "数据还没有保存，您确信要退出吗？" first.
    bool FormCloseQuery(bool approved);
    // The kind's template (GetDocPrintFormat) into frReport1, with its preview flag.
    void LoadPrintFormat();
    // Print and export: the right, the silent save, then the header and lines printed through the
    // template (preview, or printed once and "打印完成！"), or the lines exported with the title
    // CompanyName + the window's caption (+ titleSuffix). amount: what the template spells out in capitals.
    void PrintDocument(const std::function<bool()> &saveSilently, double amount);
    void ExportLines(const std::function<bool()> &saveSilently, const QString &titleSuffix = {});
    // After a save: its failure shown ("保存失败！" + reason), or the number it was stored under put
    // in the number box with DocNumberChangedText when it is not the proposed one, and
    // "保存成功！" unless silent. True when saved.
    bool ShowSaveResult(const Result<QString> &saved, const QString &proposed, bool silent);
    // 删除: the right, "该单已审核通过，不能删除！" for an approved document, the question, then
    // remove(number); on success the number box emptied and "删除成功！".
    void DeleteAsked(bool approved, const std::function<Outcome(const QString &id)> &remove);
    // The hot keys every such window answers alike: 101 the number box; 421 the print-format setup,
    // then the template again; 701 and 702 the previous and next document into the number box and
    // loaded (nothing when that is the one shown); with a document open 404 the search in the lines
    // and 502 the un-approve button, when enabled. True when the action was one of them.
    bool RunFrameHotKey(int action, QLineEdit *number, const std::function<void()> &loadNumber, QAbstractButton *reverse);
    // The grid focused on the current line's goods-code column (SPBM).
    void FocusGoodsColumn(grid::DataGrid &grid);
    // The window's own template variables, asked before the shared ones (NoValue for the others).
    report::ValueCallback windowPrintVariables;

    bool documentOpen() const { return m_header.isActive() && !m_header.isEmpty(); }

private:

    QWidget *m_window;
    QString m_kind, m_title;
    db::Dataset &m_header, &m_lines;
    QStringList m_blueFields;
    bool m_preview = false;
};
