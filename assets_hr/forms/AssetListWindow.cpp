/*
 * Builds the shared frame of the asset list windows, plus a category box for their condition rows.
 * One dataset feeds the grid, the filter, the export and the printout. The constructor leaves it
 * closed, and summarize() opens it through the derived class's openRows(), then applies the filter
 * text again. A derived class passes its names and filter fields to the constructor and adds its
 * columns through addColumns(), which also applies the grid layout. The card buttons and a double
 * click all go through openCard().
 */
#include "assets_hr/forms/AssetListWindow.h"

#include "assets_hr/AssetLists.h"
#include "assets_hr/forms/FormFA_Change.h"
#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/PrintVariables.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "masterdata/forms/MasterList.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// A failed read is reported, yet the box is still returned, without items, so a caller then finds
// no current code in it.
QComboBox *CategoryChoiceBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cb_Type"));
    if (const Result<QList<AssetCategory>> choices = LoadCategoryChoices(FormDM->MainConnection); choices)
        for (const AssetCategory &category : choices.value())
            box->addItem(category.name, category.code);
    else
        ui::ShowError(parent, QStringLiteral("读取数据失败！"), choices.message());
    return box;
}

AssetListWindow::AssetListWindow(QWidget *parent, const QString &objectName, const QString &caption,
                                 const QStringList &filterFields, const QString &codeField)
    : QWidget(parent), m_rows(&FormDM->MainConnection), m_filterFields(filterFields), m_codeField(codeField)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    const auto button = [this](const char *name, const QString &text, const std::function<void()> &handler) {
        QToolButton *tool = ui::ToolButton(name, text, this);
        connect(tool, &QToolButton::clicked, this, handler);
        return tool;
    };
    // Built once and copied into the print handler, so a window left open keeps the date it was
    // opened with.
    const QString footer = QStringLiteral("制表日期：") + ServerToday.toString(QStringLiteral("yyyy-MM-dd"));
    layout->addWidget(ui::ToolBarRow(
        this, {button("tbSum", QStringLiteral("汇总[&H]"), [this] { summarize(); }),
               button("tbExport", QStringLiteral("导出[&O]"),
                      [this] {
                          if (m_rows.isActive())
                              ExportToExcel(m_rows, windowTitle(), QStringLiteral("黑体"), 18, this);
                      }),
               button("tbPrint", QStringLiteral("打印[&P]"),
                      [this, footer] {
                          if (m_rows.isActive())
                              PrintGrid(windowTitle(), {}, footer, 0, 1, 1, 9, m_rows, this);
                      }),
               button("tbAdd", QStringLiteral("增加[&A]"), [this] { openCard(QStringLiteral("增加"), false); }),
               button("tbCut", QStringLiteral("减少[&C]"), [this] { openCard(QStringLiteral("减少"), false); }),
               button("tbEdit", QStringLiteral("修改[&M]"), [this] { openCard(QStringLiteral("修改"), true); }),
               button("tbStyle", QStringLiteral("表栏[&B]"), [this] { ShowDisplayStyle(*m_grid, this->objectName()); }),
               button("tbExit", QStringLiteral("退出[&E]"), [this] { close(); })}));
    m_conditions = new QHBoxLayout;
    layout->addLayout(m_conditions);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("Edit_Filter"));
    m_conditions->addWidget(new QLabel(QStringLiteral("过    滤："), this));
    m_conditions->addWidget(m_filter, 1);
    // Text typed before the first query only stays in the box; summarize() applies it once there
    // are rows.
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_rows.isActive())
            FilterRows(m_rows, m_filterFields, text);
    });
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setDataset(&m_rows);
    m_grid->setReadOnly(true);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { openCard(QStringLiteral("修改"), true); });
    InstallEnterToTab(this);
}

void AssetListWindow::addColumns(const QList<std::pair<const char *, const char *>> &columns)
{
    for (const auto &[field, title] : columns)
        m_grid->addColumn(ListColumn(field, QString::fromUtf8(title)));
    // Comes after the columns so that the layout meets them in place. The key is the window's
    // object name, the same one 表栏 hands to ShowDisplayStyle, so the derived classes need distinct
    // names.
    ApplyGridLayout(*m_grid, objectName());
}

void AssetListWindow::summarize()
{
    if (!openRows()) {
        ui::ShowError(this, QStringLiteral("查询数据失败！"), m_rows.lastError());
        return;
    }
    // The filter box keeps its text across queries, so the newly opened rows are narrowed to match
    // what it shows.
    FilterRows(m_rows, m_filterFields, m_filter->text());
}

void AssetListWindow::openCard(const QString &mode, bool withCode)
{
    // Without a query or a current row the code stays empty, and CreateForMode then opens a blank
    // card instead of loading one. 增加 and 减少 pass withCode as false and start blank even when a
    // row is selected.
    const QString code = withCode && m_rows.isActive() && !m_rows.isEmpty() ? m_rows.field(m_codeField).asString() : QString();
    (void)ExecAndFree(TFormFA_Change::CreateForMode(this, code, mode));
}

void AssetListWindow::closeEvent(QCloseEvent *event)
{
    m_rows.close();
    event->accept();
}
