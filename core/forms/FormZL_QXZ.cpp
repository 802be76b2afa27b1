/*
 * Edits the rows of BM_QXZ in a grid, keeping the changes in the dataset until they are written as
 * one batch. Adding a row first notes the last code, from which the new-record hook derives a
 * proposal; a typed code must pass a duplicate check to reach the field. Saving posts the open
 * row, looks for blank codes and then writes. Leaving with unsaved changes asks first.
 */
#include "core/forms/FormZL_QXZ.h"
#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QVBoxLayout>

// FormDM must exist before this window is built, as the dataset is bound to its MainConnection
// here.
TFormZL_QXZ::TFormZL_QXZ(QWidget *parent) : QDialog(parent), SQL_ZB(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormZL_QXZ"));
    setWindowTitle(QStringLiteral("权限组定义"));
    resize(520, 420);
    tbAdd = ui::ToolButton("tbAdd", QStringLiteral("+"), this);
    tbDelete = ui::ToolButton("tbDelete", QStringLiteral("−"), this);
    tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    tbDC = ui::ToolButton("tbDC", QStringLiteral("导出[&O]"), this);
    tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    QWidget *bar = ui::ToolBarRow(this, {tbAdd, tbDelete, tbSave, tbDC, tbPrint, tbExit});

    SQL_ZB.onNewRecord = [this](db::Dataset &dataset) { SQL_ZBAfterInsert(dataset); };
    if (!SQL_ZB.open(QStringLiteral("select * from BM_QXZ order by BM")))
        ui::ShowError(this, QStringLiteral("读取权限组失败！"), SQL_ZB.lastError());
    // A failed open only shows its error and construction goes on, so the field is looked up with
    // a test instead of being taken for granted.
    if (SQL_ZB.hasField(QStringLiteral("BM")))
        SQL_ZB.fieldInfo(SQL_ZB.fieldIndex(QStringLiteral("BM"))).onSetText = [this](db::Field &field, const QString &text) {
            SQL_ZBBMSetText(field, text);
        };
    for (const char *column : {"QX_CD", "QX_DJ", "QX_BM", "QX_QT"})
        if (const int index = SQL_ZB.fieldIndex(QLatin1String(column)); index >= 0)
            SQL_ZB.fieldInfo(index).visible = false;

    Grid = new grid::DataGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    // The first entry must spell out std::tuple: it fixes the type to which the other braces are
    // converted.
    for (const auto &[field, title, width] : {std::tuple{"BM", "编码", 80}, {"MC", "名称", 220}, {"QY_FLAG", "启用", 60}}) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        column.title = QString::fromUtf8(title);
        column.width = width;
        column.titleColor = grid::DataGrid::editableTitleColor();
        if (column.fieldName == QLatin1String("QY_FLAG"))
            column.kind = grid::CellKind::CheckBox;
        Grid->addColumn(column);
    }
    Grid->setDataset(&SQL_ZB);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(Grid, 1);

    connect(tbAdd, &QToolButton::clicked, this, [this] {
        // The code has to be read before append(), which makes the new row the current one. In an
        // empty list m_lastCode becomes empty, so no code of an earlier add lingers.
        SQL_ZB.last();
        m_lastCode = SQL_ZB.isEmpty() ? QString() : SQL_ZB[QStringLiteral("BM")].asString();
        SQL_ZB.append();
    });
    connect(tbDelete, &QToolButton::clicked, this, [this] {
        if (!SQL_ZB.isEmpty())
            SQL_ZB.remove();
    });
    connect(tbSave, &QToolButton::clicked, this, &TFormZL_QXZ::tbSaveClick);
    connect(tbDC, &QToolButton::clicked, this, [this] { ExportToExcel(SQL_ZB, windowTitle(), QStringLiteral("黑体"), 18); });
    connect(tbPrint, &QToolButton::clicked, this, [this] { PrintGrid(windowTitle(), {}, {}, 0, 1, 0, 9, SQL_ZB, this); });
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
}

void TFormZL_QXZ::SQL_ZBAfterInsert(db::Dataset &dataset)
{
    dataset[QStringLiteral("BM")].setValue(NextCode(m_lastCode, {}, QStringLiteral("01"), {}, QStringLiteral("BM_QXZ")));
    dataset[QStringLiteral("QY_FLAG")].setValue(QStringLiteral("T"));
}

// Typed text reaches the field only through setValue here. Blank text, the field's old value and a
// code that CodeExists reports leave the field as it was. Trimming comes first, so " 05 " is
// checked and stored as "05".
void TFormZL_QXZ::SQL_ZBBMSetText(db::Field &field, const QString &text)
{
    const QString code = text.trimmed();
    if (code.isEmpty() || code == field.oldValue().toString())
        return;
    if (!CodeExists(this, QStringLiteral("BM_QXZ"), code))
        field.setValue(code);
}

void TFormZL_QXZ::tbSaveClick()
{
    // A row still being edited is posted before the check; if the post is refused, nothing is
    // saved.
    if (SQL_ZB.state() != db::DatasetState::Browse && !SQL_ZB.post())
        return;
    // The walk moves the current row, so returning at a blank code leaves the cursor on the very
    // row that the message calls the current one.
    for (bool more = SQL_ZB.first(); more && !SQL_ZB.eof(); more = SQL_ZB.next())
        if (SQL_ZB[QStringLiteral("BM")].asString().trimmed().isEmpty()) {
            ui::ShowMsg(this, QStringLiteral("当前行[编码]还没有填呢！"), ui::DefaultCaption, ui::IconWarning);
            return;
        }
    if (const Outcome saved = SaveBatch(SQL_ZB); !saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
        return;
    }
    ui::ShowMsg(this, QStringLiteral("保存成功！"));
}

// Qt brings the exit button, Esc and the window's close box here through reject(), so one question
// covers them. Returning without the base call keeps the dialog open, and the dataset is closed
// only after that decision.
void TFormZL_QXZ::done(int result)
{
    if (HasUnsavedChanges(SQL_ZB)
        && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    SQL_ZB.close();
    QDialog::done(result);
}
