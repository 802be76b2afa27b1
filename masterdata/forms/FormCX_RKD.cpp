/*
 * Loads the lines of one purchase receipt, lets the user tick them and saves the ticks on
 * confirmation. The number is typed or picked through the reference document window, and both ways
 * lead to loadLines. m_loaded holds the number last taken up by loadLines, while m_number is set
 * by confirm alone, so leaving by the exit button gives the caller an empty number.
 */
#include "masterdata/forms/FormCX_RKD.h"

#include "core/DataModule.h"
#include "masterdata/PrintListRules.h"
#include "masterdata/ReferenceDocRules.h"
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFormCX_RKD::TFormCX_RKD(QWidget *parent) : QDialog(parent), m_lines(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormCX_RKD"));
    setWindowTitle(QStringLiteral("从[采购入库单]中选取商品"));
    auto *layout = new QVBoxLayout(this);
    auto *numberRow = new QHBoxLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    QAction *choose = Edit1->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    connect(choose, &QAction::triggered, this, &TFormCX_RKD::chooseReceipt);
    connect(Edit1, &QLineEdit::editingFinished, this, &TFormCX_RKD::loadLines);
    numberRow->addWidget(new QLabel(QStringLiteral("采购入库单编号："), this));
    numberRow->addWidget(Edit1, 1);
    layout->addLayout(numberRow);

    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    layout->addWidget(m_grid, 1);

    auto *BitBtn1 = ui::PushButton("BitBtn1", QStringLiteral("全选"), this);
    auto *BitBtn2 = ui::PushButton("BitBtn2", QStringLiteral("全撤"), this);
    auto *tbChoice = ui::ToolButton("tbChoice", QStringLiteral("确定[&O]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    auto *buttons = new QHBoxLayout;
    for (QWidget *button : std::initializer_list<QWidget *>{BitBtn1, BitBtn2, tbChoice, tbExit})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(tbChoice, &QToolButton::clicked, this, &TFormCX_RKD::confirm);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    resize(760, 420);
}

void TFormCX_RKD::chooseReceipt()
{
    ReferenceDocQuery query;
    query.kindName = QStringLiteral("采购入库单");
    query.headerTable = QStringLiteral("RKD_ZB");
    query.department = CurrentOperatorDept;
    const QString chosen = ChooseReferenceDocument(query, this);
    if (chosen.isEmpty())
        return;
    // setText does not emit editingFinished, so the lines must be loaded explicitly.
    Edit1->setText(chosen);
    loadLines();
}

void TFormCX_RKD::loadLines()
{
    // An unchanged number is not read again, which keeps ticks that are set but not yet saved. The
    // trim makes " 12 " and "12" the same number.
    const QString number = Edit1->text().trimmed();
    if (number.isEmpty() || number == m_loaded)
        return;
    // Remembered before the open, so leaving the box again does not retry a number that failed.
    m_loaded = number;
    if (!OpenReceiptLines(m_lines, number))
        return;
    // The columns are built anew for each receipt; without the clearing a second receipt would add
    // them twice.
    m_grid->clearColumns();
    m_grid->setDataset(&m_lines);
    const QList<std::pair<const char *, const char *>> columns = {
        {"XH", "序号"}, {"FLAG", "选择"}, {"SPBM", "商品编码"}, {"TM", "商品条码"}, {"SPMC", "商品名称"}, {"SL", "数量"}};
    for (const auto &[field, title] : columns) {
        // Fields the opened lines do not have get no column.
        if (!m_lines.hasField(QLatin1String(field)))
            continue;
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        column.title = QString::fromUtf8(title);
        // FLAG alone can be edited and is shown as a check box; the other columns are for reading.
        column.readOnly = QByteArray(field) != "FLAG";
        if (!column.readOnly)
            column.kind = grid::CellKind::CheckBox;
        m_grid->addColumn(column);
    }
}

void TFormCX_RKD::tickAll(bool ticked)
{
    if (!m_lines.isActive())
        return;
    // Record numbers run from 1 to recordCount inclusive. Each row is made current, edited and
    // posted in turn, so the last row is the current one afterwards.
    for (int row = 1; row <= m_lines.recordCount(); ++row) {
        m_lines.setRecNo(row);
        m_lines.edit();
        m_lines.field(QStringLiteral("FLAG")).setValue(ticked ? QStringLiteral("T") : QStringLiteral("F"));
        m_lines.post();
    }
}

// The flags that cannot be written are rolled back silently: the caller then takes the lines
// flagged in the database.
void TFormCX_RKD::confirm()
{
    // The confirm button can be triggered while the number box still has the focus, before
    // editingFinished has come; this call picks up a number typed just now.
    loadLines();
    if (m_loaded.isEmpty())
        return;
    if (m_lines.isActive())
        (void)SaveReceiptFlags(m_lines);
    // Set just before accept, since a filled number tells the caller that the choice was
    // confirmed.
    m_number = m_loaded;
    accept();
}
