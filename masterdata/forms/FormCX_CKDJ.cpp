/*
 * Lets the user pick one document from a dataset that belongs to the caller. The rows come either
 * from listDocuments, by period, department and partner, or from findByNumber, by number alone;
 * both end in showTotals, which dresses the grid. Typing a number closes the current rows, so
 * nothing can be chosen until one of the two has run again. choose copies the ID out before done
 * closes the dataset, and the caller reads it through chosenDocId.
 */
#include "masterdata/forms/FormCX_CKDJ.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Periods.h"
#include "core/WindowControls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

// query.header must not be null and its dataset must outlive the window, because m_header is a
// reference to it. The query itself is copied.
TFormCX_CKDJ::TFormCX_CKDJ(QWidget *parent, const ReferenceDocQuery &query)
    : QDialog(parent), m_query(query), m_header(*query.header), Edit_DJBH(new QLineEdit(this)),
      Label_Hint(new QLabel(QStringLiteral("提示：输入单据编号后，系统仅以单据编号为查询条件"), this)),
      CheckBox_LimitWldw(new QCheckBox(QStringLiteral("限制往来单位"), this)), DateEdit1(PeriodDateBox("DateEdit1", this)),
      DateEdit2(PeriodDateBox("DateEdit2", this)), ComboBox_SD(new QComboBox(this)),
      Label_BM(new QLabel(query.headerTable == QLatin1String("DBD_ZB") ? QStringLiteral("调出部门：") : QStringLiteral("部    门："), this)),
      ComboBox_BM(new QComboBox(this)), m_grid(new grid::DataGrid(this))
{
    setObjectName(QStringLiteral("FormCX_CKDJ"));
    setWindowTitle(QStringLiteral("参考单据 - ") + query.kindName);
    Edit_DJBH->setObjectName(QStringLiteral("Edit_DJBH"));
    CheckBox_LimitWldw->setObjectName(QStringLiteral("CheckBox_LimitWldw"));
    ComboBox_SD->setObjectName(QStringLiteral("ComboBox_SD"));
    ComboBox_BM->setObjectName(QStringLiteral("ComboBox_BM"));
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setToolTip(QStringLiteral("Ctrl+Enter 或 双击 选中"));
    m_grid->setReadOnly(true);
    m_grid->setDataset(&m_header);

    auto *numberRow = new QWidget(this);
    auto *numbers = new QHBoxLayout(numberRow);
    numbers->setContentsMargins(0, 0, 0, 0);
    numbers->addWidget(new QLabel(QStringLiteral("单据编号："), numberRow));
    numbers->addWidget(Edit_DJBH);
    numbers->addWidget(Label_Hint);
    numbers->addWidget(CheckBox_LimitWldw);
    numbers->addStretch(1);

    auto *tbList = ui::ToolButton("tbList", QStringLiteral("汇总[&H]"), this);
    auto *tbChoice = ui::ToolButton("tbChoice", QStringLiteral("选中[&O]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    auto *periodRow = new QWidget(this);
    auto *periods = new QHBoxLayout(periodRow);
    periods->setContentsMargins(0, 0, 0, 0);
    periods->addWidget(new QLabel(QStringLiteral("日期范围："), periodRow));
    periods->addWidget(DateEdit1);
    periods->addWidget(new QLabel(QStringLiteral("至"), periodRow));
    periods->addWidget(DateEdit2);
    periods->addWidget(ComboBox_SD);
    periods->addWidget(Label_BM);
    periods->addWidget(ComboBox_BM, 1);
    periods->addWidget(ui::ToolBarRow(periodRow, {tbList, tbChoice, tbExit}));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(numberRow);
    layout->addWidget(periodRow);
    layout->addWidget(m_grid, 1);
    resize(900, 520);

    // Mode 1 shows the period row alone, mode 2 the number row alone, and mode 0 both.
    numberRow->setVisible(query.mode != 1);
    periodRow->setVisible(query.mode != 2);
    Label_Hint->setVisible(query.mode != 2);
    CheckBox_LimitWldw->setVisible(query.mode == 0 && !query.partner.isEmpty());
    // The tick counts even while the box is hidden, since listDocuments looks at its state and not
    // at its visibility. Without a partner it starts cleared.
    CheckBox_LimitWldw->setChecked(!query.partner.isEmpty() && LimitToPartnerSetting());
    // The departments must be filled before the listDocuments call below, which takes its
    // department from this box.
    fillDepartments(query.department);
    ConnectPeriodList(ComboBox_SD, DateEdit1, DateEdit2);

    connect(tbList, &QToolButton::clicked, this, &TFormCX_CKDJ::listDocuments);
    connect(tbChoice, &QToolButton::clicked, this, &TFormCX_CKDJ::choose);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TFormCX_CKDJ::choose);
    // Qt treats the main Return key and the keypad's Enter as different keys, so each gets its own
    // shortcut. The window context makes them work wherever the focus is in the dialog.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &TFormCX_CKDJ::choose);
    }
    // textEdited reports typing only. With textChanged, the clear() in listDocuments would come
    // through here too and mark the number as changed.
    connect(Edit_DJBH, &QLineEdit::textEdited, this, [this] {
        m_header.close();
        m_numberChanged = true;
    });
    connect(Edit_DJBH, &QLineEdit::editingFinished, this, &TFormCX_CKDJ::findByNumber);
    InstallEnterToTab(this);
    listDocuments();
}

QToolButton *TFormCX_CKDJ::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

// The operator's departments without sections, "%" 全部 first; the caller's department chosen.
void TFormCX_CKDJ::fillDepartments(const QString &department)
{
    db::Dataset departments(&FormDM->MainConnection);
    if (!FillDeptList(departments, true, true, true)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), departments.lastError());
        return;
    }
    const int code = departments.fieldIndex(QStringLiteral("BM"));
    const int name = departments.fieldIndex(QStringLiteral("MC"));
    for (int row = 0; row < departments.recordCount(); ++row)
        ComboBox_BM->addItem(departments.valueAt(row, name).toString(), departments.valueAt(row, code));
    // findData gives -1 for a department that is not in the list; the max then falls back to index
    // 0, the first entry.
    const int chosen = ComboBox_BM->findData(department.isEmpty() ? AllCode : department);
    ComboBox_BM->setCurrentIndex(std::max(chosen, 0));
}

void TFormCX_CKDJ::listDocuments()
{
    // The number plays no part in this list, so it is emptied and its pending search dropped.
    Edit_DJBH->clear();
    m_numberChanged = false;
    // With the box cleared an empty partner is passed in place of the caller's.
    const ReferenceListFilter filter{DateEdit1->date(), DateEdit2->date(), ComboBox_BM->currentData().toString(),
                                     CheckBox_LimitWldw->isChecked() ? m_query.partner : QString()};
    if (const Outcome listed = OpenReferenceList(m_header, m_query.headerTable, filter); !listed)
        ui::ShowError(this, QStringLiteral("读取数据失败！"), listed.message());
    showTotals();
}

void TFormCX_CKDJ::findByNumber()
{
    // editingFinished also comes when the box is left without a change; the flag keeps such a
    // visit from replacing the rows on show.
    if (!m_numberChanged || Edit_DJBH->text().isEmpty())
        return;
    // Reset before the search, so Enter followed by leaving the box searches once. A failed search
    // is likewise not repeated until the number is edited again.
    m_numberChanged = false;
    if (const Outcome found = FindReferenceByNumber(m_header, m_query.headerTable, Edit_DJBH->text()); !found)
        ui::ShowError(this, QStringLiteral("读取数据失败！"), found.message());
    showTotals();
}

// The grid follows the totals' visibility that the rules give the fields.
void TFormCX_CKDJ::showTotals()
{
    // After a failed open there may be no active rows, and then there are no fields to caption or
    // hide.
    if (!m_header.isActive())
        return;
    // Missing captions or layout are merely logged: the rows can still be chosen without them.
    if (!ApplyDictionaryCaptions(m_header, m_query.headerTable) || !ApplyGridLayout(*m_grid))
        qWarning().noquote() << "reference documents' captions:" << FormDM->MainConnection.lastError();
    ShowReferenceTotals(m_header, m_query.headerTable);
    // A header table may lack some of these totals; a negative field index skips them.
    for (const char *total : {"ZJE", "ZSE", "ZHJ"})
        if (const int field = m_header.fieldIndex(QLatin1String(total)); field >= 0)
            m_grid->setColumnVisible(m_grid->columnOf(QLatin1String(total)), m_header.fieldInfo(field).visible);
}

void TFormCX_CKDJ::choose()
{
    if (!m_header.isActive() || m_header.isEmpty())
        return;
    // The ID is copied here because done closes the dataset. A row with an empty ID leaves the
    // window open.
    m_chosenDocId = m_header.field(QStringLiteral("ID")).asString();
    if (!m_chosenDocId.isEmpty())
        accept();
}

// QDialog routes accept, reject and closing the window through done, so the setting is stored and
// the rows are closed whichever way the user leaves.
void TFormCX_CKDJ::done(int result)
{
    // Without a partner the box was cleared by the constructor, not by the user; storing that
    // would overwrite the remembered choice.
    if (!m_query.partner.isEmpty())
        StoreLimitToPartner(CheckBox_LimitWldw->isChecked());
    m_header.close();
    QDialog::done(result);
}
