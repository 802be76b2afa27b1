/*
 * Edits gift promotion plans: a grid of plans, with the terms of the current one in line edits on
 * a tab page below. addFieldEdit ties a line edit to a field by name and records the pair in
 * m_fieldEdits. A finished entry goes from the edit into the dataset field, then showCurrentPlan
 * reloads the edits from the dataset. The dataset's own signals lead to the same method, so grid
 * and edits show the same plan. The dialog at the end merely hosts this list.
 */
#include "masterdata/forms/FormZL_ZPCX.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Pickers.h"
#include "core/Settings.h"
#include "masterdata/PromotionRules.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The values double as tab indexes, so they must match the order of the addTab calls in the
// PlanList constructor.
enum Page { SingleItemPage, CombinationPage };

QList<grid::GridColumn> planColumns()
{
    QList<grid::GridColumn> columns = {
        ListColumn("BM", QStringLiteral("方案|编码")),
        ListColumn("MC", QStringLiteral("方案|名称")),
        ListColumn("LX", QStringLiteral("促销类型|单品"), grid::CellKind::CheckBox),
        ListColumn("LX", QStringLiteral("促销类型|组合"), grid::CellKind::CheckBox),
        ListColumn("QSSJ", QStringLiteral("起始日期")),
        ListColumn("JZSJ", QStringLiteral("截止日期")),
        ListColumn("JP", QStringLiteral("简拼")),
        ListColumn("QY_FLAG", QStringLiteral("启用"), grid::CellKind::CheckBox),
    };
    // Both tick columns show the one field LX with opposite values: "0" ticks 单品 and "1" ticks 组合.
    // Ticking either therefore unticks the other. The indexes count from 0 in the list above, so a
    // column inserted there shifts them.
    columns[2].checkedValue = columns[3].uncheckedValue = QStringLiteral("0");
    columns[2].uncheckedValue = columns[3].checkedValue = QStringLiteral("1");
    columns[4].editMask = columns[5].editMask = QStringLiteral("9999/99/99;1;_");
    return columns;
}

// The index counts from 0; the caller in singleItemPage passes 0 to 2.
QString attributeLabel(int index)
{
    return AttributeCaptions[size_t(index)] + QStringLiteral("：");
}

} // namespace

// The title, the tabs and the edits are created before the signals are connected, because
// showCurrentPlan uses them without a null check. If the plans cannot be opened, the error is
// shown and the constructor ends before any rule or signal is set.
PlanList::PlanList(QWidget *parent)
    : MasterList(parent, QStringLiteral("PlanList"), QStringLiteral("赠品促销方案"), {},
                 QStringLiteral("数据没有保存，您确信要退出吗"))
{
    auto *tbJP = ui::ToolButton("tbJP", QStringLiteral("简拼[&J]"), this);
    addCommand(tbJP);
    connect(tbJP, &QToolButton::clicked, this, [this] { MakeSearchInitials(this, QStringLiteral("MC"), QStringLiteral("JP"), list()); });
    setUpGrid(planColumns());
    Label_Title = new QLabel(this);
    Label_Title->setObjectName(QStringLiteral("Label_Title"));
    addBelowGrid(Label_Title);
    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    PC->addTab(singleItemPage(), QStringLiteral("单品促销"));
    PC->addTab(combinationPage(), QStringLiteral("组合促销"));
    addBelowGrid(PC);
    if (!OpenPlanList(list())) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), list().lastError());
        return;
    }
    for (const char *field : {"QSSJ", "JZSJ"})
        list().field(QLatin1String(field)).info().displayFormat = QStringLiteral("yyyy/mm/dd");
    ApplyFieldFormats(list());
    ApplyGridLayout(*grid(), QStringLiteral("FormZL_ZPCX"));
    HookPlanRules(list(), this);
    connect(&list(), &db::Dataset::currentChanged, this, &PlanList::showCurrentPlan);
    connect(&list(), &db::Dataset::rowChanged, this, &PlanList::showCurrentPlan);
    connect(&list(), &db::Dataset::layoutReset, this, &PlanList::showCurrentPlan);
    // The signals were connected after the list was opened, so the first plan has to be shown by
    // hand.
    showCurrentPlan();
}

// Creates the edit for one field and registers it, so showCurrentPlan fills it and fieldEdit finds
// it. MZSL, for example, gets the object name DBEdit_MZSL. The layout it is later added to moves
// it from this widget to the page's group box.
QLineEdit *PlanList::addFieldEdit(const QString &field, bool readOnly)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("DBEdit_") + field);
    edit->setReadOnly(readOnly);
    m_fieldEdits.append({field, edit});
    // editingFinished comes on Enter and again when the focus leaves. The modified flag is cleared
    // before the write, so the second signal does nothing, and just passing through a box never
    // writes to the plan.
    connect(edit, &QLineEdit::editingFinished, this, [this, field, edit] {
        if (list().isEmpty() || edit->isReadOnly() || !edit->isModified())
            return;
        edit->setModified(false);
        const QString before = list().field(field).asString();
        const QString text = edit->text().trimmed();
        list().field(field).setText(text);
        // Reloads the boxes from the dataset, so a refused entry is replaced by the old value.
        // With "10" stored and "abc" typed, a field that refuses it still holds "10", and the test
        // below returns the focus. Had "12" been accepted, the value would differ from "10" and
        // the focus would move on. Emptying a box never counts as refused.
        showCurrentPlan();
        // A refused entry (the value stayed as it was) keeps the focus for another try.
        if (!text.isEmpty() && text != before && list().field(field).asString() == before)
            edit->setFocus();
    });
    return edit;
}

// Gives null for a field that has no edit, so the caller has to check. The first match wins, which
// is why a field should be registered once.
QLineEdit *PlanList::fieldEdit(const QString &field) const
{
    for (const auto &[name, edit] : m_fieldEdits)
        if (name == field)
            return edit;
    return nullptr;
}

// Builds the page for single-product plans. The boxes made with true are read-only:
// showCurrentPlan fills them, and the handler in addFieldEdit never writes from them.
QWidget *PlanList::singleItemPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QGridLayout(page);
    const auto group = [page](const QString &title) { return new QGroupBox(title, page); };

    QGroupBox *trigger = group(QStringLiteral("触发条件"));
    auto *triggerGrid = new QGridLayout(trigger);
    triggerGrid->addWidget(new QLabel(QStringLiteral("数量满："), trigger), 0, 0);
    triggerGrid->addWidget(addFieldEdit(QStringLiteral("MZSL")), 0, 1);
    triggerGrid->addWidget(new QLabel(QStringLiteral("或金额满："), trigger), 1, 0);
    triggerGrid->addWidget(addFieldEdit(QStringLiteral("MZJE")), 1, 1);
    triggerGrid->addWidget(new QLabel(QStringLiteral("元"), trigger), 1, 2);

    QGroupBox *same = group(QStringLiteral("赠送本品数量或金额"));
    auto *sameGrid = new QGridLayout(same);
    sameGrid->addWidget(new QLabel(QStringLiteral("1.数量："), same), 0, 0);
    sameGrid->addWidget(addFieldEdit(QStringLiteral("ZSSL")), 0, 1);
    sameGrid->addWidget(new QLabel(QStringLiteral("2.金额："), same), 1, 0);
    sameGrid->addWidget(addFieldEdit(QStringLiteral("ZSJE")), 1, 1);
    sameGrid->addWidget(new QLabel(QStringLiteral("元"), same), 1, 2);

    QGroupBox *other = group(QStringLiteral("赠其它商品(非本品)"));
    auto *otherGrid = new QGridLayout(other);
    otherGrid->addWidget(new QLabel(QStringLiteral("商品编码："), other), 0, 0);
    otherGrid->addWidget(addFieldEdit(QStringLiteral("ZPBM")), 0, 1);
    QPushButton *btChoose = ui::PushButton("btChoose", QStringLiteral("..."), other);
    QPushButton *btClear = ui::PushButton("btClear", QStringLiteral("清空[&C]"), other);
    otherGrid->addWidget(btChoose, 0, 2);
    otherGrid->addWidget(btClear, 0, 3);
    otherGrid->addWidget(new QLabel(QStringLiteral("商品名称："), other), 1, 0);
    otherGrid->addWidget(addFieldEdit(QStringLiteral("ZPMC"), true), 1, 1, 1, 3);
    // Three attribute rows: i = 0 puts SX01 in grid row 2 and i = 2 puts SX03 in row 4, which
    // leaves row 5 free for the unit.
    for (int i = 0; i < 3; ++i) {
        otherGrid->addWidget(new QLabel(attributeLabel(i), other), 2 + i, 0);
        otherGrid->addWidget(addFieldEdit(QStringLiteral("SX0%1").arg(i + 1), true), 2 + i, 1, 1, 3);
    }
    otherGrid->addWidget(new QLabel(QStringLiteral("计量单位："), other), 5, 0);
    otherGrid->addWidget(addFieldEdit(QStringLiteral("JLDW"), true), 5, 1);
    otherGrid->addWidget(new QLabel(QStringLiteral("数    量："), other), 6, 0);
    otherGrid->addWidget(addFieldEdit(QStringLiteral("ZPSL")), 6, 1);

    layout->addWidget(trigger, 0, 0);
    layout->addWidget(same, 1, 0);
    // Starts in row 0 of column 1 and spans two rows, beside the two boxes on the left.
    layout->addWidget(other, 0, 1, 2, 1);
    connect(btChoose, &QPushButton::clicked, this, &PlanList::chooseGiftGoods);
    // The button sits in the box for other goods, but it acts on the terms of the whole plan, as
    // the question in clearTerms says.
    connect(btClear, &QPushButton::clicked, this, &PlanList::clearTerms);
    return page;
}

QWidget *PlanList::combinationPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("提示：触发条件从1到3的金额应由小到大填写。"), page));
    // The tier number is part of the field names: tier 2 binds JE2 for the amount to reach and ZS2
    // for the reduction.
    for (int tier = 1; tier <= 3; ++tier) {
        auto *box = new QGroupBox(QStringLiteral("触发条件(%1)").arg(tier), page);
        auto *row = new QGridLayout(box);
        row->addWidget(new QLabel(QStringLiteral("金额满："), box), 0, 0);
        row->addWidget(addFieldEdit(QStringLiteral("JE%1").arg(tier)), 0, 1);
        row->addWidget(new QLabel(QStringLiteral("减："), box), 0, 2);
        row->addWidget(addFieldEdit(QStringLiteral("ZS%1").arg(tier)), 0, 3);
        layout->addWidget(box);
    }
    layout->addStretch(1);
    return page;
}

// Copies the current plan into the edits, picks the page for its kind and rewrites the title. With
// a closed or empty list the edits are blank and disabled and the single-product page is shown. It
// may be called at any time after the constructor has built the widgets.
void PlanList::showCurrentPlan()
{
    const bool rows = list().isActive() && !list().isEmpty();
    for (const auto &[field, edit] : m_fieldEdits) {
        edit->setText(rows ? list().field(field).asString() : QString());
        // Marks the text as loaded, not typed, so the handler in addFieldEdit does not write it
        // back.
        edit->setModified(false);
        edit->setEnabled(rows);
    }
    // Any LX other than "0", an empty one included, counts as a combination plan.
    const int kind = rows && list().field(QStringLiteral("LX")).asString() != QLatin1String("0") ? CombinationPage : SingleItemPage;
    // The wanted page is made visible and current before the other is hidden. Hiding the current
    // tab first would make the tab widget choose another page itself.
    PC->setTabVisible(kind, true);
    PC->setCurrentIndex(kind);
    PC->setTabVisible(kind == SingleItemPage ? CombinationPage : SingleItemPage, false);
    const QString title = QStringLiteral("促销方案定义(") + (rows ? list().field(QStringLiteral("MC")).asString() : QString()) +
                          QLatin1Char(')');
    Label_Title->setText(title);
}

// Takes the first code when several products are chosen. A cancelled or empty choice leaves the
// plan as it is.
void PlanList::chooseGiftGoods()
{
    if (list().isEmpty())
        return;
    QStringList codes;
    if (!ChooseProducts(ProductQuery{{}, true}, codes, this) || codes.isEmpty())
        return;
    FillGiftGoods(list(), codes.first(), GoodsLookupMatch::Code, this);
    showCurrentPlan();
}

void PlanList::clearTerms()
{
    // The test for an empty list comes first, so the question is not asked when there is no plan
    // to clear.
    if (list().isEmpty() ||
        !ui::AskYesNo(this, QStringLiteral("您确信要清空当前赠品促销方案吗?"), ui::DefaultCaption, false))
        return;
    ClearPlanTerms(list());
    showCurrentPlan();
}

void PlanList::setNewRowDefaults(const QString &proposal)
{
    SetNewPlanDefaults(list(), proposal, ServerToday);
}

bool PlanList::saveRows()
{
    return SavePlans(this, list());
}

TFormZL_ZPCX::TFormZL_ZPCX(QWidget *parent) : MasterListDialog(parent, QStringLiteral("FormZL_ZPCX"), QStringLiteral("赠品促销方案"))
{
    // The dialog is the parent, so Qt deletes the list together with it.
    m_plans = new PlanList(this);
    setList(m_plans, {900, 640});
}

// Returns the title as showCurrentPlan last wrote it, for example 促销方案定义(春节) for a plan named 春节,
// or empty brackets when there is no plan.
QString PlanList::pageTitle() const
{
    return Label_Title->text();
}
