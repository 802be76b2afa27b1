#include "core/forms/DocumentFrame.h"

#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWidget>

namespace {
constexpr int ApprovalLockTag = 5;
}

DocumentFrame::DocumentFrame(QWidget *window, const QString &kindCode, const QString &title, db::Dataset &header,
                             db::Dataset &lines)
    : m_window(window), m_kind(kindCode), m_title(title), m_header(header), m_lines(lines)
{
}

void DocumentFrame::ShowEditState(bool approved, grid::DataGrid &grid)
{
    EnableEditControls(m_window, !approved, ApprovalLockTag);
    if (m_blueFields.isEmpty()) { // the columns as designed: blue titles mark the editable ones
        for (int c = 0; c < grid.gridColumnCount(); ++c)
            if (grid.columnTitleColor(c) == grid::DataGrid::editableTitleColor())
                m_blueFields << grid.fieldName(c);
    }
    SetColumnsReadOnly(grid, m_blueFields.join(QLatin1Char(',')), approved, grid::DataGrid::editableTitleColor());
}

bool DocumentFrame::FormCloseQuery(bool approved)
{
    if (!documentOpen() || approved)
        return true;
    const bool unsaved = HasUnsavedChanges(m_header) || HasUnsavedChanges(m_lines);
    return !unsaved || ui::AskYesNo(m_window, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示"));
}

void DocumentFrame::LoadPrintFormat()
{
    const QString path = GetDocPrintFormat(m_kind, m_preview);
    if (!path.isEmpty() && IsReportTemplate(path))
        (void)frReport1.loadFromFile(path);
}

void DocumentFrame::PrintDocument(const std::function<bool()> &saveSilently, double amount)
{
    if (!documentOpen() || DocRightDenied(m_kind, QStringLiteral("Print")) || !saveSilently())
        return;
    if (frReport1.fileName().isEmpty())
        LoadPrintFormat();
    if (frReport1.fileName().isEmpty()) {
        ui::ShowMsg(m_window, QStringLiteral("没有可用的打印格式！"));
        return;
    }
    frReport1.setDataset(QStringLiteral("SQL_ZB"), &m_header);
    frReport1.setDataset(QStringLiteral("SQL_MX"), &m_lines);
    frReport1.setValueCallback(PrintVariableCallback(&m_header, &m_lines, amount, m_title, windowPrintVariables));
    if (m_preview) {
        frReport1.preview(m_window);
        return;
    }
    QString error;
    if (!frReport1.print(1, m_window, &error)) {
        if (!error.isEmpty())
            ui::ShowError(m_window, QStringLiteral("打印失败！"), error);
        return;
    }
    ui::ShowMsg(m_window, QStringLiteral("打印完成！"));
}

bool DocumentFrame::ShowSaveResult(const Result<QString> &saved, const QString &proposed, bool silent)
{
    if (!saved) {
        ui::ShowError(m_window, QStringLiteral("保存失败！"), saved.message());
        return false;
    }
    if (saved.value() != proposed) {
        const QSignalBlocker blocker(Edit_ID);
        Edit_ID->setText(saved.value());
        ui::ShowMsg(m_window, DocNumberChangedText(proposed, saved.value()));
    }
    if (!silent)
        ui::ShowMsg(m_window, QStringLiteral("保存成功！"));
    return true;
}

void DocumentFrame::DeleteAsked(bool approved, const std::function<Outcome(const QString &id)> &remove)
{
    if (!documentOpen() || DocRightDenied(m_kind, QStringLiteral("Delete")))
        return;
    if (approved) {
        ui::ShowMsg(m_window, QStringLiteral("该单已审核通过，不能删除！"));
        return;
    }
    if (!ui::AskYesNo(m_window, QStringLiteral("您确信要删除该单吗?")))
        return;
    if (const Outcome deleted = remove(m_header[QStringLiteral("ID")].asString()); !deleted) {
        ui::ShowError(m_window, QStringLiteral("删除失败！"), deleted.message());
        return;
    }
    Edit_ID->clear();
    ui::ShowMsg(m_window, QStringLiteral("删除成功！"));
}

void DocumentFrame::ExportLines(const std::function<bool()> &saveSilently, const QString &titleSuffix)
{
    if (!documentOpen() || DocRightDenied(m_kind, QStringLiteral("Export")) || !saveSilently())
        return;
    ExportToExcel(m_lines, CompanyName + m_window->windowTitle() + titleSuffix, QStringLiteral("黑体"), 18, m_window);
}

bool DocumentFrame::RunFrameHotKey(int action, QLineEdit *number, const std::function<void()> &loadNumber,
                                   QAbstractButton *reverse)
{
    const auto step = [&](DocStep direction) {
        const QString shown = number->text().trimmed();
        const QString id = AdjacentDocId(m_kind, shown, direction);
        if (id.isEmpty() || id == shown)
            return;
        number->setText(id);
        loadNumber();
    };
    switch (action) {
    case 101: number->setFocus(); return true;
    case 421:
        SetupPrintFormat(QStringLiteral("DJ"), m_kind, m_window);
        LoadPrintFormat();
        return true;
    case 701: step(DocStep::Prior); return true;
    case 702: step(DocStep::Next); return true;
    case 404:
    case 502:
        if (!documentOpen())
            return true;
        if (action == 404)
            ShowProductSearch(m_lines, 0, m_window);
        else if (reverse->isEnabled())
            reverse->click();
        return true;
    default: return false;
    }
}

void DocumentFrame::FocusGoodsColumn(grid::DataGrid &grid)
{
    grid.setFocus();
    if (!m_lines.isEmpty())
        grid.setCurrentIndex(grid.model()->index(m_lines.recNo() - 1, grid.columnOf(QStringLiteral("SPBM"))));
}
