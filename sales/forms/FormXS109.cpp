/*
 * Reports receipts with columns made from the settlement methods read at creation and rows grouped
 * by one of several radio buttons. The constructor must declare the fields and finish the frame
 * before it creates the buttons, because choosing one captions the MC field and rebuilds the
 * dataset. A new choice empties the rows until the next run. Closing the window stores whether the
 * first button was checked.
 */
#include "sales/forms/FormXS109.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Settings.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>

namespace {

const QString Section = QStringLiteral("XS109");
const QString SumTypeKey = QStringLiteral("SumType");

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormXS109");
    design.caption = QStringLiteral("销售收款明细表");
    design.keyField = QStringLiteral("MC");
    design.rangeLabel = QStringLiteral("开单日期:");
    return design;
}

} // namespace

TFormXS109::TFormXS109(QWidget *owner) : ReportFrame(owner, windowDesign()), m_groupings(ReceiptGroupings())
{
    const Result<QList<ReceiptMethod>> methods = ReceiptMethods(FormDM->MainConnection);
    // A failed read is reported, but the window still opens, with fields declared from an empty
    // list of methods.
    if (!methods)
        ui::ShowError(this, QStringLiteral("读取数据失败！"), methods.message());
    DeclareReceiptFields(ClientDataSet1, methods ? methods.value() : QList<ReceiptMethod>{});
    finishSetup();
    createGroupings();
}

void TFormXS109::createGroupings()
{
    m_buttons = new QButtonGroup(this);
    auto *row = new QHBoxLayout;
    for (int i = 0; i < m_groupings.size(); ++i) {
        // The index in m_groupings is also the button's id, which currentReceiptGrouping uses to
        // find its way back. Object names count from one: index 0 is RB1.
        auto *button = new QRadioButton(QStringLiteral("按") + m_groupings[i].word + QStringLiteral("汇总"), Panel1);
        button->setObjectName(QStringLiteral("RB%1").arg(i + 1));
        m_buttons->addButton(button, i);
        row->addWidget(button);
    }
    RB1 = qobject_cast<QRadioButton *>(m_buttons->button(0));
    RB2 = qobject_cast<QRadioButton *>(m_buttons->button(1));
    RB3 = qobject_cast<QRadioButton *>(m_buttons->button(2));
    RB4 = qobject_cast<QRadioButton *>(m_buttons->button(3));
    filterGrid()->addLayout(row, 2, 0, 1, 5);
    connect(m_buttons, &QButtonGroup::idClicked, this, &TFormXS109::RB1Click);
    m_settingUp = true;
    // Without an ini file or a stored value the first button is chosen. A stored false means RB2,
    // so closing with RB3 or RB4 checked also brings back RB2.
    const bool byHandler = !DefaultIni || DefaultIni->readBool(Section, SumTypeKey, true);
    (byHandler ? RB1 : RB2)->setChecked(true);
    m_settingUp = false;
    // Called by hand because setChecked does not emit idClicked; without it the name column would
    // lack its caption at the start.
    RB1Click();
}

const ReceiptGrouping &TFormXS109::currentReceiptGrouping() const
{
    // checkedId() is -1 when no button is checked; the lower bound of 0 turns that into the first
    // grouping instead of an index out of range.
    return m_groupings[std::max(0, m_buttons->checkedId())];
}

void TFormXS109::RB1Click()
{
    if (m_settingUp)
        return;
    // Recreating the dataset drops the old rows, which would otherwise stand under the caption of
    // another grouping.
    ClientDataSet1.createDataset();
    ClientDataSet1.fieldInfo(ClientDataSet1.fieldIndex(QStringLiteral("MC"))).displayLabel = currentReceiptGrouping().word;
    DBGridEh1->setDataset(&ClientDataSet1); // the titles afresh
}

Outcome TFormXS109::fillReport(const ReportRun &run)
{
    const Outcome filled = FillReceipts(FormDM->MainConnection, ClientDataSet1, currentReceiptGrouping(), run);
    // The grid keeps its columns' visibility across runs: 其它 follows the rows of this one.
    const int other = ClientDataSet1.fieldIndex(OtherReceiptsField);
    // Copies the visibility from the field to the grid column after each fill, so a column hidden
    // in one run can return in the next.
    SetColumnAndFieldVisible(*DBGridEh1, DBGridEh1->columnOf(OtherReceiptsField), ClientDataSet1.fieldInfo(other).visible);
    return filled;
}

void TFormXS109::closeEvent(QCloseEvent *event)
{
    if (DefaultIni)
        DefaultIni->writeBool(Section, SumTypeKey, RB1->isChecked());
    ReportFrame::closeEvent(event);
}
