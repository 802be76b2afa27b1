/*
 * Lists the global print formats of one area, documents or reports, in a grid and saves them with
 * the contents of their format files. The constructor opens the registry rows in SQL_ZB, and the
 * grid and each command then work on that dataset's current row. Picking a file only posts its
 * path into the dataset. save() then reads each named file into its row and sends the batch to the
 * database. The two subclasses differ only in area code and object name.
 */
#include "core/forms/FormPrintFormatManager.h"
#include "core/DataModule.h"
#include "core/Numbering.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool isDocuments(const PrintArea &area)
{
    return area.code == QLatin1String("DJ");
}

} // namespace

TFormPrintFormatManager::TFormPrintFormatManager(const QString &area, QWidget *parent)
    : QWidget(parent), SQL_ZB(&FormDM->MainConnection), m_area(PrintAreaOf(area))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(isDocuments(m_area) ? QStringLiteral("单据打印格式设置 ( 全局打印格式 )")
                                       : QStringLiteral("业务报表打印格式设置 ( 全局打印格式 )"));
    db::Connection &c = FormDM->MainConnection;
    // DJMC exists only in this result, as a caption built from FullName and Attribute. The
    // coalesce keeps a null Attribute from turning the whole caption null.
    const QString sql = isDocuments(m_area)
        ? QStringLiteral("select P.*, %1 as DJMC from GG_PZ P where P.IsPrint='T' order by P.ID")
              .arg(c.concatSql({QStringLiteral("P.FullName"), QStringLiteral("coalesce(P.Attribute,'')")}))
        : QStringLiteral("select * from GG_BB order by ID");
    if (!SQL_ZB.open(sql))
        ui::ShowError(this, QStringLiteral("打开打印格式失败！"), SQL_ZB.lastError());
    // The rows may come from a select with a computed column, so the dataset is told which table
    // to write and that ID identifies a row.
    SQL_ZB.setUpdateTable(m_area.registry, {QStringLiteral("ID")});

    tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    tbDesign = ui::ToolButton("tbDesign", QStringLiteral("设计[&D]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    QWidget *bar = ui::ToolBarRow(this, {tbSave, tbDesign, tbExit});
    connect(tbSave, &QToolButton::clicked, this, &TFormPrintFormatManager::save);
    connect(tbDesign, &QToolButton::clicked, this, &TFormPrintFormatManager::design);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    createGrid();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(Grid, 1);
}

void TFormPrintFormatManager::createGrid()
{
    Grid = new grid::DataGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    struct Column {
        QString field;
        QString title;
        int width;
        bool editable;
    };
    // The field names must match the select in the constructor: DJMC is returned for documents
    // only, so reports show FullName instead.
    QList<Column> columns;
    if (isDocuments(m_area))
        columns = {{QStringLiteral("DJMC"), QStringLiteral("单据名称"), 180, false},
                   {QStringLiteral("FileName"), QStringLiteral("打印格式文件"), 320, true},
                   {QStringLiteral("AllCopies"), QStringLiteral("打印份数"), 70, true},
                   {QStringLiteral("AllRows"), QStringLiteral("每页行数"), 70, true},
                   {QStringLiteral("Preview"), QStringLiteral("预览"), 50, true},
                   {QStringLiteral("AddDate"), QStringLiteral("添加日期"), 150, false}};
    else
        columns = {{QStringLiteral("FullName"), QStringLiteral("报表名称"), 180, false},
                   {QStringLiteral("FileName"), QStringLiteral("打印格式文件"), 320, true},
                   {QStringLiteral("Preview"), QStringLiteral("预览"), 50, true},
                   {QStringLiteral("AddDate"), QStringLiteral("添加日期"), 150, false}};
    // The title colour follows the editable flag, so a user can tell from the header which columns
    // accept input. FileName gets a button that leads to chooseFile().
    for (const Column &column : columns) {
        const int index = Grid->addColumn(column.field, column.title, column.width);
        Grid->setColumnReadOnly(index, !column.editable);
        if (column.editable)
            Grid->setColumnTitleColor(index, grid::DataGrid::editableTitleColor());
        if (column.field == QLatin1String("FileName"))
            Grid->setColumnKind(index, grid::CellKind::Button);
        if (column.field == QLatin1String("Preview"))
            Grid->setColumnKind(index, grid::CellKind::CheckBox);
    }
    Grid->setDataset(&SQL_ZB);
    connect(Grid, &grid::DataGrid::cellButtonClicked, this, &TFormPrintFormatManager::chooseFile);
    connect(Grid, &QAbstractItemView::doubleClicked, this, &TFormPrintFormatManager::design);
}

void TFormPrintFormatManager::chooseFile()
{
    // With no rows there is no current record to name in the dialog title or to receive the path.
    if (SQL_ZB.isEmpty())
        return;
    const QString fullName = SQL_ZB[QStringLiteral("FullName")].asString();
    const QString path = FormDM->OpenDialog1(this, QStringLiteral("选择“") + fullName + QStringLiteral("”打印格式文件"),
                                             PrintFormatFilter(m_area), CustomFormatFolder(m_area, fullName));
    if (path.isEmpty())
        return;
    // The path goes into the dataset only. The database sees it when save() runs, which also loads
    // the file's contents.
    SQL_ZB.edit();
    SQL_ZB[QStringLiteral("FileName")].setValue(path);
    SQL_ZB.post();
}

QString TFormPrintFormatManager::fileOfCurrentRow()
{
    // ChosenFormatFile gets both the name and the stored path, so the file read by save() is found
    // by the same rule the print-format chooser dialog uses.
    return ChosenFormatFile(m_area, SQL_ZB[QStringLiteral("FullName")].asString(),
                            SQL_ZB[QStringLiteral("FileName")].asString());
}

void TFormPrintFormatManager::design()
{
    if (!SQL_ZB.isEmpty())
        DesignPrintFormat(this, m_area, SQL_ZB[QStringLiteral("FullName")].asString(),
                          SQL_ZB[QStringLiteral("FileName")].asString());
}

void TFormPrintFormatManager::save()
{
    // A row still being edited is posted first, because the loop below moves the cursor and edits
    // rows itself.
    if (SQL_ZB.state() == db::DatasetState::Edit)
        SQL_ZB.post();
    // Taken once before the loop, so all rows loaded in one save carry the same server time.
    const QDateTime now = ServerDate();
    for (bool more = SQL_ZB.first(); more && !SQL_ZB.eof(); more = SQL_ZB.next()) {
        QFile file(fileOfCurrentRow());
        // A row without a file name, or whose file can't be opened here, keeps its earlier AddDate
        // and FileData. The rest of the row still takes part in the batch.
        if (SQL_ZB[QStringLiteral("FileName")].asString().isEmpty() || !file.open(QIODevice::ReadOnly))
            continue;
        // Each row with a readable file is loaded again even when its path is unchanged, so a
        // format redesigned under the same file name reaches the registry too.
        SQL_ZB.edit();
        SQL_ZB[QStringLiteral("AddDate")].setValue(now);
        SQL_ZB[QStringLiteral("FileData")].setValue(file.readAll());
        SQL_ZB.post();
    }
    // The loop leaves the cursor past the last row, so it is put back on a real one for the grid
    // and the other commands.
    SQL_ZB.first();
    if (const Outcome saved = SaveBatch(SQL_ZB); !saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
        return;
    }
    ui::ShowMsg(this, QStringLiteral("保存成功！"));
}

void TFormPrintFormatManager::closeEvent(QCloseEvent *event)
{
    if (SQL_ZB.state() == db::DatasetState::Edit &&
        !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示"))) {
        // Ignoring the event keeps the window open. Accepting it destroys the form and its
        // dataset, because WA_DeleteOnClose is set.
        event->ignore();
        return;
    }
    SQL_ZB.close();
    event->accept();
}

void TFormPrintFormatManager::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Esc goes through close(), so closeEvent() can still ask its question and refuse.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

TFormPrintFormat_DJ::TFormPrintFormat_DJ(QWidget *parent) : TFormPrintFormatManager(QStringLiteral("DJ"), parent)
{
    setObjectName(QStringLiteral("FormPrintFormat_DJ"));
}

TFormPrintFormat_BB::TFormPrintFormat_BB(QWidget *parent) : TFormPrintFormatManager(QStringLiteral("BB"), parent)
{
    setObjectName(QStringLiteral("FormPrintFormat_BB"));
}
