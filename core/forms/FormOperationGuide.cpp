/*
 * Drives the guide from one table whose rows supply a button, a tab title and the text of a page.
 * createSteps() and createPages() walk the table in the same order, so step n belongs to
 * StepButtons[n - 1] and to tab n - 1, and showStep() relies on that match to leave a single tab
 * visible. Buttons and pages must both exist before showStep() is first called. The setting that
 * keeps the guide closed at start is read by the start check and by the check box, and done()
 * writes it back.
 */
#include "core/forms/FormOperationGuide.h"
#include "core/DataModule.h"
#include "core/forms/FormMain.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Section and Key are shared by the reading and the writing side; renaming either makes the choice
// already stored on a computer count as missing.
const QString Section = QStringLiteral("Public");
const QString Key = QStringLiteral("ShowOperationGuide");

// One step of the guide. The tab starts with page as its caption and takes the button's text once
// the step has been shown.
struct GuideStep {
    QString button;
    QString page;
    QString text; // the menu path line, an empty line, then the explanation
};

const QList<GuideStep> &guideSteps()
{
    // Built on the first call and handed out by reference. The position is the step number less
    // one, so a row inserted before the accounting steps also requires a new AccountingFirstStep.
    static const QList<GuideStep> steps = {
        {QStringLiteral("1.打开软件(开始)"), QStringLiteral("开始"),
         QStringLiteral("操作：打开软件，进入“登录窗口”(软件启动后出现的第一个窗口称为登录窗口)。\n\n"
                        "说明：在登录窗口中选择帐套，填写登录名称和登录密码，然后点击[登录]。第一次使用时请以 admin 登录，"
                        "密码为系统管理员的初始密码；登录后请在[系统维护->密码修改]中修改密码。需要新的帐套时，点击[帐套]按钮建立。")},
        {QStringLiteral("2.录入基础资料"), QStringLiteral("录入基础资料"),
         QStringLiteral("操作：在软件的主窗口点击[基础资料]，然后依次点击相应的菜单。\n\n"
                        "说明：依次录入部门、员工、仓库、往来单位(供货商和客户)、商品类别和商品资料。"
                        "基础资料是一切业务单据的基础，请在录入业务单据之前录入完整。")},
        {QStringLiteral("3.设置帐套选项"), QStringLiteral("设置帐套选项"),
         QStringLiteral("操作：在软件的主窗口点击[系统维护->帐套选项]。\n\n"
                        "说明：填写公司名称等资料，设置成本计算方法、单据审核方式、数量和金额的小数位数等选项。"
                        "部分选项在帐套启用后不能再修改，请在启用前确定。")},
        {QStringLiteral("4.录入期初数据"), QStringLiteral("录入期初数据"),
         QStringLiteral("操作：在软件的主窗口点击[系统维护->期初建帐]。\n\n"
                        "说明：录入各仓库商品的期初库存数量和成本、往来单位的期初应收应付余额，使用会计功能时还要录入会计科目的期初余额。")},
        {QStringLiteral("5.启用帐套"), QStringLiteral("帐套启用"),
         QStringLiteral("操作：在软件的主窗口点击[系统维护->帐套启用]。\n\n"
                        "说明：期初数据录入完毕并核对无误后启用帐套。启用后期初数据不能再修改，业务单据从启用日期开始记帐。")},
        {QStringLiteral("6.录入业务单据"), QStringLiteral("录入业务单据"),
         QStringLiteral("操作：在软件的主窗口点击[业务管理]，然后依次点击相应的菜单。\n\n"
                        "说明：日常的采购、销售、调拨、盘点、收款和付款等业务都通过业务单据录入；单据审核后更新库存和往来帐。")},
        {QStringLiteral("7.进销存业务查询"), QStringLiteral("进销存业务查询"),
         QStringLiteral("操作：在软件的主窗口点击[业务报表]，然后依次点击相应的菜单。\n\n"
                        "说明：按日期、商品、仓库、往来单位等条件查询进货、销售、库存和结算情况，报表可以打印和导出。")},
        {QStringLiteral("8.编制记帐凭证"), QStringLiteral("编制记帐凭证"),
         QStringLiteral("操作：在软件的主窗口点击[帐务管理->编制记帐凭证]。\n\n"
                        "说明：根据已审核的业务单据自动生成记帐凭证，也可以在[登记记帐凭证]中手工录入凭证。")},
        {QStringLiteral("9.月末结转损益"), QStringLiteral("月末结转损益"),
         QStringLiteral("操作：在软件的主窗口点击[帐务管理->月末结转损益]。\n\n"
                        "说明：每月末将损益类科目的余额结转到本年利润，然后查询总帐、明细帐、利润表和资产负债表。")},
        {QStringLiteral("10.年终结转(结束)"), QStringLiteral("年终结转"),
         QStringLiteral("操作：在软件的主窗口点击[系统维护->年终结转]。\n\n"
                        "说明：一个会计年度结束后进行年终结转，把期末库存、往来余额和科目余额转为新年度的期初数据。结转前请先备份数据。")},
    };
    return steps;
}

constexpr int AccountingFirstStep = 8; // steps 8 and 9 sit in the accounting frame

} // namespace

bool OperationGuideHiddenAtStart()
{
    // A null DefaultIni counts as hidden too, so the guide opens at start only on a stored false.
    return !DefaultIni || DefaultIni->readBool(Section, Key, true);
}

void ShowOperationGuideAtStart()
{
    // Going through the menu item instead of creating the dialog here keeps the main window's own
    // test of the item in force.
    if (!OperationGuideHiddenAtStart())
        RunMainMenuItem(QStringLiteral("Help_OperationGuide"));
}

TFormOperationGuide::TFormOperationGuide(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormOperationGuide"));
    setWindowTitle(QStringLiteral("操作向导(操作流程)"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral(" 请新用户按照以下步骤启用软件。"), this));
    layout->addWidget(createSteps());
    createPages();
    layout->addWidget(PageControl1, 1);

    auto *bottom = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("下次进入软件时不再显示<<操作向导>>窗口"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The box starts from the stored value because done() writes it back unconditionally; closing
    // the guide without touching the box then keeps the setting.
    CheckBox1->setChecked(OperationGuideHiddenAtStart());
    btClose = new QPushButton(QStringLiteral("关闭<<操作向导>>窗口"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    bottom->addWidget(CheckBox1);
    bottom->addStretch();
    bottom->addWidget(btClose);
    layout->addLayout(bottom);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 480);
    // Until this call all the tabs are visible; it leaves only the first.
    showStep(1);
}

QWidget *TFormOperationGuide::createSteps()
{
    auto *row = new QWidget(this);
    auto *steps = new QHBoxLayout(row);
    steps->setContentsMargins(0, 0, 0, 0);
    auto *accounting = new QGroupBox(QStringLiteral("若不使用会计功能,这两步可以不做"), row);
    auto *accountingSteps = new QHBoxLayout(accounting);
    for (int step = 1; step <= guideSteps().size(); ++step) {
        auto *button = new QPushButton(guideSteps()[step - 1].button, row);
        button->setObjectName(QStringLiteral("Button%1").arg(step));
        // The step is captured by value, since the loop variable is gone by the time the button is
        // clicked.
        connect(button, &QPushButton::clicked, this, [this, step] { showStep(step); });
        StepButtons << button;
        // Steps 8 and 9 go into the frame's layout, each with the arrow before it; the other steps
        // go straight into the row. Widgets are created with row as parent, and adding them to the
        // frame's layout moves them to the frame.
        QHBoxLayout *target = step == AccountingFirstStep || step == AccountingFirstStep + 1 ? accountingSteps : steps;
        if (step > 1)
            target->addWidget(new QLabel(QStringLiteral("→"), row));
        target->addWidget(button);
        // The frame joins the row during step 8, so it lands after button 7 and ahead of the arrow
        // and button of step 10.
        if (step == AccountingFirstStep)
            steps->addWidget(accounting);
    }
    return row;
}

void TFormOperationGuide::createPages()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    for (const GuideStep &step : guideSteps()) {
        auto *text = new QPlainTextEdit(step.text, PageControl1);
        text->setReadOnly(true);
        PageControl1->addTab(text, step.page);
    }
}

void TFormOperationGuide::showStep(int step)
{
    // The step must lie between 1 and the number of buttons, as it indexes StepButtons without a
    // test.
    const int page = step - 1;
    for (int index = 0; index < PageControl1->count(); ++index)
        PageControl1->setTabVisible(index, index == page);
    // Hiding the current tab can make the tab widget select another one, so the wanted page is
    // selected after the loop, when it is visible.
    PageControl1->setCurrentIndex(page);
    // Step 5, for example, gives page 4, whose caption changes from "帐套启用" to "【5.启用帐套】操作说明".
    PageControl1->setTabText(page, QStringLiteral("【") + StepButtons[page]->text() + QStringLiteral("】操作说明"));
}

void TFormOperationGuide::done(int result)
{
    // accept() and reject() both arrive here, so the close button and Esc save the box alike.
    // Without a settings object the choice is dropped and the dialog still closes.
    if (DefaultIni)
        DefaultIni->writeBool(Section, Key, CheckBox1->isChecked());
    QDialog::done(result);
}
