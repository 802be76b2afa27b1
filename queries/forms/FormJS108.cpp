/*
 * Lists the documents still unsettled on a closing day for one kind of balance. The radio buttons'
 * ids are positions in the Kinds table, and chosenKind turns the checked one back into a kind.
 * That kind decides what the query collects, whether the overdue box is offered and how the output
 * is titled.
 */
#include "queries/forms/FormJS108.h"

#include "core/DataModule.h"
#include "core/DocumentOpener.h"
#include "queries/forms/DocumentQueryBoxes.h"
#include "platform/grid/DataGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace {

ReportDesign openItemsDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormJS108");
    design.caption = QStringLiteral("未结清业务单据清册");
    design.keyField = QStringLiteral("ID");
    design.singleDay = true;
    design.rangeCaption = QStringLiteral("截止日期：");
    return design;
}

// The order here is the order of the buttons and gives their ids, 0 to 3. The first entry is the
// one checked when the window opens.
const OpenItemKind Kinds[] = {OpenItemKind::Receivable, OpenItemKind::Payable, OpenItemKind::AdvanceReceived,
                              OpenItemKind::AdvancePaid};

} // namespace

TFormJS108::TFormJS108(QWidget *owner) : ReportFrame(owner, openItemsDesign())
{
    QGridLayout *grid = filterGrid();
    RadioGroupKind = new QGroupBox(QStringLiteral("款项类型"), Panel1);
    RadioGroupKind->setObjectName(QStringLiteral("RadioGroupKind"));
    m_kinds = new QButtonGroup(RadioGroupKind);
    auto *choices = new QHBoxLayout(RadioGroupKind);
    for (int i = 0; i < int(std::size(Kinds)); ++i) {
        auto *button = new QRadioButton(OpenItemKindText(Kinds[i]), RadioGroupKind);
        m_kinds->addButton(button, i);
        choices->addWidget(button);
    }
    m_kinds->button(0)->setChecked(true);
    CheckBox1 = new QCheckBox(QStringLiteral("仅汇总已过结算期单据"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    grid->addWidget(RadioGroupKind, 0, 2, 1, 4);
    grid->addWidget(CheckBox1, 0, 6);
    Partner = new CodeNameBox(Panel1, CodeNameBox::Kind::Partner, PartnerTextMatch::CodeOrContacts, QStringLiteral("GHS"));
    Partner->place(grid, QStringLiteral("往来单位："), 1, 2);
    connect(m_kinds, &QButtonGroup::idClicked, this, &TFormJS108::RadioGroup1Click);
    DBGridEh1->setToolTip(QStringLiteral("双击－打开单据"));
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TFormJS108::DBGridEh1DblClick);
    DeclareUnsettledFields(ClientDataSet1);
    finishSetup();
}

// checkedId gives -1 when no button is checked; max turns that into 0, so the array is never
// indexed below its start and the first kind, Receivable, is used.
OpenItemKind TFormJS108::chosenKind() const
{
    return Kinds[std::max(0, m_kinds->checkedId())];
}

// For a kind without due dates the overdue box is unticked as well as hidden, so going back to a
// kind that has them starts with all documents. The group's idClicked comes from clicks only, not
// from setChecked in the constructor.
void TFormJS108::RadioGroup1Click()
{
    const bool dueDates = OpenItemKindHasDueDates(chosenKind());
    if (!dueDates)
        CheckBox1->setChecked(false);
    CheckBox1->setVisible(dueDates);
}

Outcome TFormJS108::fillReport(const ReportRun &run)
{
    UnsettledQuery query;
    query.kind = chosenKind();
    // The frame asks for a single day here, and the end of its period is the closing day. Today's
    // business date goes separately, as the two may differ.
    query.closing = run.period.to;
    query.partner = Partner->code();
    query.dept = run.dept;
    // The tick counts only while the box is shown, that is, for kinds with due dates.
    query.overdueOnly = CheckBox1->isVisible() && CheckBox1->isChecked();
    query.businessDate = ServerToday;
    return CollectUnsettledDocuments(FormDM->MainConnection, ClientDataSet1, query);
}

// Adds the kind to the caption after a hyphen, so that the outputs of the four kinds can be told
// apart.
QString TFormJS108::outputTitle() const
{
    return design().caption + QLatin1Char('-') + OpenItemKindText(chosenKind());
}

void TFormJS108::DBGridEh1DblClick()
{
    if (ClientDataSet1.isEmpty())
        return;
    OpenDocument(ClientDataSet1[QStringLiteral("LX")].asString(), ClientDataSet1[QStringLiteral("ID")].asString());
}
