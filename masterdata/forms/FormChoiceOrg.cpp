/*
 * Runs the pickers for departments, warehouses, employees and auxiliary items. Departments and
 * warehouses share pickFromList(), which owns the dialog's run and closes the list afterwards,
 * while the stock picker works on the caller's own dataset and leaves it open. The employee picker
 * loads its list once and filters it locally. The auxiliary item dialog holds a single code with
 * its name, filled either by lookUp() from typing or by select() from one of the other pickers.
 */
#include "masterdata/forms/FormChoiceOrg.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Paging.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "masterdata/forms/FormMatchList.h"
#include "platform/ui/Messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows the list; the current row's code and the name in nameField when confirmed.
std::optional<CodeChoice> pickFromList(QWidget *parent, const QString &formName, const QString &caption,
                                       db::Dataset &list, const QString &nameField)
{
    ShowOnlyFields(list, {{QStringLiteral("BM"), QStringLiteral("编码"), 0}, {QStringLiteral("MC"), QStringLiteral("名称"), 30}});
    TFormMatchList dialog(parent, caption, list);
    dialog.setObjectName(formName);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // The values come from the list's current row, so they must be read before close(). They are
    // read on cancel too and then thrown away below.
    const CodeChoice choice{list.field(QStringLiteral("BM")).asString(), list.field(nameField).asString()};
    list.close();
    // A confirmed row without a code counts as no choice, so callers never receive an empty code.
    if (!confirmed || choice.code.isEmpty())
        return std::nullopt;
    return choice;
}

} // namespace

std::optional<CodeChoice> RunDepartmentPicker(QWidget *parent, const NoQuery &)
{
    db::Dataset list;
    if (!FillDeptList(list, false, true, false)) {
        // A failed read is reported here and then returned as nullopt, the same result as a
        // cancel, so the caller needs no message of its own.
        ui::ShowError(parent, QStringLiteral("读取数据失败！"), list.lastError());
        return std::nullopt;
    }
    // The list shows MC but the choice takes its name from MZ, because the indentation belongs to
    // the list only. The warehouse picker has no levels and uses MC for both.
    return pickFromList(parent, QStringLiteral("FormChoiceBM"), QStringLiteral("<<部门>>选择窗口"), list, QStringLiteral("MZ"));
}

std::optional<CodeChoice> RunWarehousePicker(QWidget *parent, const WarehouseQuery &query)
{
    db::Dataset list;
    if (!FillWarehouseList(list, query.department, false)) {
        ui::ShowError(parent, QStringLiteral("读取数据失败！"), list.lastError());
        return std::nullopt;
    }
    return pickFromList(parent, QStringLiteral("FormChoiceCK"), QStringLiteral("<<仓库>>选择窗口"), list, QStringLiteral("MC"));
}

std::optional<Confirmed> RunStockWarehousePicker(QWidget *parent, const DatasetQuery &query)
{
    // This is a reference to the caller's dataset, not a copy. The captions and the number format
    // set below therefore stay on it after the dialog, and it must not be closed here.
    db::Dataset &rows = *query.dataset;
    ShowOnlyFields(rows, {{QStringLiteral("CKBM"), QStringLiteral("仓库编码"), 0},
                          {QStringLiteral("CKMC"), QStringLiteral("仓库名称"), 30},
                          {QStringLiteral("KYSL"), QStringLiteral("数量"), 0}});
    // Builds one zero for each decimal of QtyDecimals: a value of 3 gives "0.000".
    rows.field(QStringLiteral("KYSL")).info().displayFormat = QStringLiteral("0.") + QString(QtyDecimals, QLatin1Char('0'));
    TFormMatchList dialog(parent, QStringLiteral("<<仓库>>选择"), rows);
    dialog.setObjectName(QStringLiteral("FormChoiceCK_KC"));
    SetupGridFooter(*dialog.grid(), QStringLiteral("CKBM"), QStringLiteral("KYSL"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Confirmed only tells that the user agreed; the caller reads the chosen warehouse from the
    // current row of its own dataset.
    return Confirmed{};
}

// --- employees ----------------------------------------------------------------------------------

TFormChoiceYG::TFormChoiceYG(QWidget *parent, const EmployeeQuery &query)
    : LocalFilterPicker(parent, query.title,
                        {QStringLiteral("全部"), QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("登录名称")},
                        QStringLiteral("双击.回车或+ => 选中"))
{
    setObjectName(QStringLiteral("FormChoiceYG"));
    // A failed read is only reported; the constructor goes on and the dialog still opens.
    if (!FillEmployeeList(list(), query.department, false))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), list().lastError());
    list().setSort(QStringLiteral("BM"));
    ShowOnlyFields(list(), {{QStringLiteral("BM"), QStringLiteral("编码"), 0}, {QStringLiteral("MC"), QStringLiteral("名称"), 0},
                            {QStringLiteral("DLMC"), QStringLiteral("登录名称"), 0}});
    placeGrid();
    grid()->setReadOnly(true);
    auto *btChoice = new QPushButton(QStringLiteral("选中(&O)"), this);
    btChoice->setObjectName(QStringLiteral("btChoice"));
    // Push buttons in a QDialog are auto-default, which would let Enter press this one; Enter is
    // left to enterPressed().
    btChoice->setAutoDefault(false);
    mainLayout()->addWidget(btChoice, 0, Qt::AlignRight);
    connect(btChoice, &QPushButton::clicked, this, &LocalFilterPicker::choose);
    connect(grid(), &QAbstractItemView::doubleClicked, this, &LocalFilterPicker::choose);
    filterContent()->setText(query.filter);
}

// An empty text gives an empty filter. The choice 名称 searches MC alone, while 全部 is not a key of
// the table and so falls through to all three columns, BM, MC and DLMC.
db::Dataset::RowFilter TFormChoiceYG::filterFor(const QString &choice, const QString &text) const
{
    if (text.isEmpty())
        return {};
    const QHash<QString, QString> columns = {
        {QStringLiteral("编码"), QStringLiteral("BM")}, {QStringLiteral("名称"), QStringLiteral("MC")},
        {QStringLiteral("登录名称"), QStringLiteral("DLMC")}};
    return LikeRowFilter(columns.contains(choice) ? QStringList{columns[choice]} : columns.values(), text);
}

// Enter chooses the current row whichever watched widget it came from, even when the filter box is
// empty.
bool TFormChoiceYG::enterPressed(QObject *)
{
    choose();
    return true;
}

// --- auxiliary items ----------------------------------------------------------------------------

TFormChoiceFzhs::TFormChoiceFzhs(QWidget *parent, const AuxItemQuery &query)
    : QDialog(parent), m_kind(AuxItemKindOf(query.kind)), m_kindCode(query.kind)
{
    setObjectName(QStringLiteral("FormChoiceFzhs"));
    setWindowTitle(QStringLiteral("辅助核算"));
    lbXM = new QLabel(m_kind.word + QStringLiteral("："), this);
    Edit_BM = new QLineEdit(this);
    Edit_BM->setObjectName(QStringLiteral("Edit_BM"));
    stMC = new QLabel(this);
    stMC->setObjectName(QStringLiteral("stMC"));
    stMC->setMinimumWidth(160);
    btSelect = new QPushButton(QStringLiteral("..."), this);
    btSelect->setObjectName(QStringLiteral("btSelect"));
    btSelect->setAutoDefault(false);
    btOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setAutoDefault(false);
    auto *btExit = new QPushButton(QStringLiteral("退出(&E)"), this);
    btExit->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addWidget(lbXM);
    row->addWidget(Edit_BM);
    row->addWidget(btSelect);
    row->addWidget(stMC, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // editingFinished also fires when the focus leaves an unchanged box. isModified() is true only
    // after typing, since setText() resets it, so codes put in by select() or by lookUp() are not
    // looked up again.
    connect(Edit_BM, &QLineEdit::editingFinished, this, [this] {
        if (Edit_BM->isModified())
            lookUp(true);
    });
    connect(btSelect, &QPushButton::clicked, this, &TFormChoiceFzhs::select);
    connect(btOK, &QPushButton::clicked, this, [this] {
        // lookUp() empties the box when a code is not found, so this test refuses unknown codes as
        // well as a box left blank.
        if (Edit_BM->text().isEmpty())
            return;
        // m_choice is set only here, so after a cancel choice() is still empty.
        m_choice = {Edit_BM->text(), stMC->text()};
        accept();
    });
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    InstallEnterToTab(this);
    // The caller's current code is looked up without a message: if it no longer exists, the dialog
    // just starts with an empty box.
    if (!query.currentCode.isEmpty()) {
        Edit_BM->setText(query.currentCode);
        lookUp(false);
    }
}

void TFormChoiceFzhs::lookUp(bool typed)
{
    // Resetting the flag first marks this text as handled, also on the early return for an empty
    // box, so another editingFinished without new typing does nothing.
    Edit_BM->setModified(false);
    if (Edit_BM->text().isEmpty())
        return;
    const CodeChoice found = FindAuxItem(m_kind, Edit_BM->text());
    if (found.code.isEmpty() && typed)
        ui::ShowMsg(this, QStringLiteral("无符合条件的") + m_kind.word + QStringLiteral("！"), ui::DefaultCaption, ui::IconWarning);
    // The box takes the code as found, not as typed. When nothing is found both values are empty,
    // which clears the box and the name together.
    Edit_BM->setText(found.code);
    stMC->setText(found.name);
}

// Branches on the raw kind code: BM opens the departments, YG the employees, and any other code
// the partners. A cancelled picker leaves the box and the name as they were.
void TFormChoiceFzhs::select()
{
    QString code, name;
    bool chosen = false;
    if (m_kindCode == QLatin1String("BM"))
        chosen = ChooseDepartment(code, name, this);
    else if (m_kindCode == QLatin1String("YG"))
        chosen = ChooseEmployee(code, name, EmployeeQuery{QStringLiteral("员工"), {}, CurrentOperatorDept}, this);
    else
        chosen = ChoosePartner(code, name, QStringLiteral("GHS"), this);
    if (!chosen)
        return;
    Edit_BM->setText(code);
    stMC->setText(name);
}
