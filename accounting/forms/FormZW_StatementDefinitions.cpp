/*
 * Edits the stored lines behind the income statement and the balance sheet in a grid. The shared
 * dialog opens the lines of one StatementKind into SQL_ZB, shows them through the columns its
 * subclass passes in, and writes picked account codes back into that dataset. 保存 hands SQL_ZB to
 * SaveStatementDefinition, while 退出 rejects the dialog without saving or asking.
 */
#include "accounting/forms/FormZW_StatementDefinitions.h"

#include "core/DataModule.h"
#include "core/Pickers.h"
#include "core/WindowControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

grid::GridColumn Column(const char *field, const QString &title, int width, grid::CellKind kind = grid::CellKind::Text,
                        const QStringList &pickList = {})
{
    grid::GridColumn column;
    column.fieldName = QLatin1String(field);
    column.title = title;
    column.width = width;
    column.kind = kind;
    column.pickList = pickList;
    column.titleColor = grid::DataGrid::editableTitleColor();
    return column;
}

// One half of the balance sheet grid. The side is appended to each field name, so side "1" gives
// KMBM1, KMMC1, HC1 and GS1, and both halves can sit in the same record.
QList<grid::GridColumn> BalanceSheetSide(const char *side, const QString &caption)
{
    const auto field = [side](const char *name) { return QByteArray(name) + side; };
    // Named locals keep the joined names alive while Column reads them through constData().
    const QByteArray list = field("KMBM"), name = field("KMMC"), line = field("HC"), formula = field("GS");
    return {Column(list.constData(), caption + QStringLiteral("|科目编码"), 110, grid::CellKind::Button),
            Column(name.constData(), caption + QStringLiteral("|科目名称"), 150),
            Column(line.constData(), caption + QStringLiteral("|行次"), 40),
            Column(formula.constData(), caption + QStringLiteral("|计算公式"), 140)};
}

} // namespace

StatementDefinitionDialog::StatementDefinitionDialog(QWidget *parent, const char *objectName, const QString &caption,
                                                     StatementKind kind, const QList<grid::GridColumn> &columns)
    : QDialog(parent), SQL_ZB(&FormDM->MainConnection)
{
    setObjectName(QLatin1String(objectName));
    setWindowTitle(caption);
    tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbSave, &QToolButton::clicked, this, &StatementDefinitionDialog::tbSaveClick);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    for (const grid::GridColumn &column : columns)
        DBGridEh1->addColumn(column);
    // A failed read is reported but does not stop the construction, so the dialog still appears
    // and can be closed with 退出.
    if (const Outcome opened = OpenStatementDefinition(SQL_ZB, kind); !opened)
        ui::ShowError(this, QStringLiteral("读取报表定义失败！"), opened.message());
    DBGridEh1->setDataset(&SQL_ZB);
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, &StatementDefinitionDialog::chooseAccount);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::ToolBarRow(this, {tbSave, tbExit}));
    layout->addWidget(DBGridEh1, 1);
    InstallEnterToTab(this);
    // The income columns need 440 pixels (110 + 220 + 50 + 60), the two balance sheet halves 880
    // (twice 110 + 150 + 40 + 140), hence the two widths.
    resize(kind == StatementKind::Income ? 560 : 960, 560);
}

void StatementDefinitionDialog::chooseAccount(int column)
{
    // The clicked column decides the field, so on the balance sheet the same slot serves KMBM1 and
    // KMBM2.
    const QString field = DBGridEh1->fieldName(column);
    QString code, fullName;
    // The picker gets the first code of the list: "1001,1002" passes "1001". The chosen code then
    // replaces the whole list, not just that entry. Cancelling leaves the line untouched.
    if (!ChooseSubject(SubjectQuery{QStringLiteral("1"), SQL_ZB[field].asString().section(u',', 0, 0)}, code, fullName, this))
        return;
    // A line already being edited keeps its pending changes, which the post below stores together
    // with the code.
    if (SQL_ZB.state() == db::DatasetState::Browse)
        SQL_ZB.edit();
    SQL_ZB[field].setValue(code);
    SQL_ZB.post();
}

void StatementDefinitionDialog::tbSaveClick()
{
    if (const Outcome saved = SaveStatementDefinition(SQL_ZB); !saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message(), ui::IconWarning);
        // The dialog stays open after a failure, so the edits are still there for another try.
        return;
    }
    ui::ShowMsg(this, QStringLiteral("保存成功！"));
}

TFormZW_LRB_DY::TFormZW_LRB_DY(QWidget *parent)
    : StatementDefinitionDialog(parent, "FormZW_LRB_DY", QStringLiteral("利润表定义"), StatementKind::Income,
                                {Column("KMBM", QStringLiteral("科目编码"), 110, grid::CellKind::Button),
                                 Column("XM", QStringLiteral("项目"), 220), Column("HC", QStringLiteral("行次"), 50),
                                 Column("YSF", QStringLiteral("运算符"), 60, grid::CellKind::DropDown,
                                        {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("=")})})
{
}

// Each record carries an asset line on the left and a liability or equity line on the right, which
// makes eight columns from two calls.
TFormZW_ZCFZB_DY::TFormZW_ZCFZB_DY(QWidget *parent)
    : StatementDefinitionDialog(parent, "FormZW_ZCFZB_DY", QStringLiteral("资产负债表定义"), StatementKind::BalanceSheet,
                                BalanceSheetSide("1", QStringLiteral("资产类"))
                                    + BalanceSheetSide("2", QStringLiteral("负债及所有者权益类")))
{
}
