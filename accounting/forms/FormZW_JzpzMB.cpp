/*
 * Edits voucher templates in a dialog of two grids, where the template row under the cursor in
 * SQL_ZB decides which lines SQL_MX holds. Moving to another template reopens the lines through
 * showLines, except while m_walking is set during a save. Text typed into either grid passes
 * through the hooks of hookFields, which run again after each reopening of the lines. SQL_BM_KM
 * stays open as the account list behind the drop-down and the typed account codes. Saving checks
 * the templates, numbers the current lines and then writes both sets together.
 */
#include "accounting/forms/FormZW_JzpzMB.h"

#include "accounting/VoucherTemplates.h"
#include "accounting/forms/VoucherFrame.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/WindowControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The title is decoded as UTF-8 because the captions are Chinese literals, while field names are
// plain Latin-1.
grid::GridColumn column(const char *field, const char *title, grid::CellKind kind = grid::CellKind::Text, bool readOnly = false)
{
    grid::GridColumn design;
    design.fieldName = QLatin1String(field);
    design.title = QString::fromUtf8(title);
    design.kind = kind;
    design.readOnly = readOnly;
    return design;
}

} // namespace

// The three datasets are opened before any grid is built: buildLines walks SQL_BM_KM for its pick
// list, and hookFields reaches into the fields of the other two. With no template at all the lines
// are opened for an empty code. buildLines must also come before the last connections, since it
// creates DBGridEh2.
TFormZW_JzpzMB::TFormZW_JzpzMB(QWidget *owner)
    : QDialog(owner), SQL_ZB(&FormDM->MainConnection), SQL_MX(&FormDM->MainConnection), SQL_BM_KM(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormZW_JzpzMB"));
    setWindowTitle(QStringLiteral("记帐凭证模板管理"));
    tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    tbADD = ui::ToolButton("tbADD", QStringLiteral("增加[&A]"), this);
    tbDelete = ui::ToolButton("tbDelete", QStringLiteral("删除[&D]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    (void)OpenTemplates(SQL_ZB);
    (void)OpenTemplateLines(SQL_MX, SQL_ZB.isEmpty() ? QString() : SQL_ZB[QStringLiteral("BM")].asString());
    (void)SQL_BM_KM.open(QStringLiteral("select ID,BM,MC,QC,CC from BM_KM where CC>=0 order by BM"));

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    for (const grid::GridColumn &design : {column("BM", "模板编码"), column("MC", "模板名称"), column("ZY", "摘要", grid::CellKind::Button),
                                           column("QY_FLAG", "启用", grid::CellKind::CheckBox)})
        DBGridEh1->addColumn(design);
    DBGridEh1->setDataset(&SQL_ZB);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(DBGridEh1);
    splitter->addWidget(buildLines());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::ToolBarRow(this, {tbSave, tbADD, tbDelete, tbExit}));
    layout->addWidget(splitter, 1);
    resize(900, 480);
    hookFields();

    connect(tbSave, &QToolButton::clicked, this, [this] { (void)tbSaveClick(); });
    connect(tbADD, &QToolButton::clicked, this, &TFormZW_JzpzMB::tbADDClick);
    connect(tbDelete, &QToolButton::clicked, this, &TFormZW_JzpzMB::tbDeleteClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    // The walk of a save moves this cursor too; without the m_walking test each step would reopen
    // SQL_MX while its edits are still waiting to be saved.
    connect(&SQL_ZB, &db::Dataset::currentChanged, this, [this] {
        if (!m_walking)
            showLines();
    });
    // No column is tested because the summary is the one button column of this grid. Only the
    // chosen name goes into the row; the code returned beside it is dropped.
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this] {
        QString code, name;
        if (!SQL_ZB.isEmpty() && ChooseCode(code, name, {QStringLiteral("摘要"), {}, QStringLiteral("BM_ZY")}, this)) {
            SQL_ZB.edit();
            SQL_ZB[QStringLiteral("ZY")].setValue(name);
            SQL_ZB.post();
        }
    });
    connect(DBGridEh2, &QAbstractItemView::doubleClicked, this, &TFormZW_JzpzMB::chooseAccount);
    InstallEnterToTab(this);
}

// Returns the right-hand panel: a row of navigator buttons over the grid of lines. It needs
// SQL_BM_KM open already and sets DBGridEh2 for the constructor.
QWidget *TFormZW_JzpzMB::buildLines()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new QHBoxLayout;
    const std::pair<const char *, std::function<void()>> moves[] = {
        {"|<", [this] { SQL_MX.first(); }}, {"<", [this] { SQL_MX.prior(); }}, {">", [this] { SQL_MX.next(); }},
        {">|", [this] { SQL_MX.last(); }},
        {"+", [this] {
             if (!SQL_ZB.isEmpty() && SQL_MX.isActive()) {
                 // The new line is posted at once, so it stands as a blank row to be filled in
                 // afterwards. Without a current template it would have no owner, hence the test
                 // above.
                 SQL_MX.append();
                 SQL_MX.post();
             }
         }},
        {"-", [this] {
             if (SQL_MX.isActive() && !SQL_MX.isEmpty())
                 SQL_MX.remove();
         }},
    };
    for (const auto &[caption, move] : moves) {
        QToolButton *button = ui::ToolButton("", QLatin1String(caption), panel);
        // The connection keeps its own copy of the function, so the local table may go when this
        // method returns.
        connect(button, &QToolButton::clicked, this, move);
        navigator->addWidget(button);
    }
    navigator->addStretch();
    layout->addLayout(navigator);
    QStringList codes;
    // An empty account list makes first() return false and leaves the pick list empty.
    for (bool more = SQL_BM_KM.first(); more; more = SQL_BM_KM.next())
        codes << SQL_BM_KM[QStringLiteral("BM")].asString();
    DBGridEh2 = new grid::DataGrid(panel);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setToolTip(QStringLiteral("双击 = > 选择科目"));
    grid::GridColumn account = column("KMBM", "科目编码", grid::CellKind::DropDown);
    account.pickList = codes;
    // The full account name is read-only because setLineAccount fills it together with the codes;
    // typing it by hand could part the two.
    for (const grid::GridColumn &design : {account, column("KMQC", "科目全称", grid::CellKind::Text, true), column("JFJE", "借方金额"),
                                           column("DFJE", "贷方金额")})
        DBGridEh2->addColumn(design);
    DBGridEh2->setDataset(&SQL_MX);
    (void)ApplyGridLayout(*DBGridEh2, QStringLiteral("JZPZ_MB"));
    layout->addWidget(DBGridEh2, 1);
    return panel;
}

// Routes typed text through checks before it reaches a field. showLines calls it after each
// reopening so that the hooks sit on the fields of the set now open; setting those of SQL_ZB again
// merely replaces them with the same ones.
void TFormZW_JzpzMB::hookFields()
{
    SQL_ZB[QStringLiteral("BM")].info().onSetText = [this](db::Field &field, const QString &text) {
        const QString code = text.trimmed();
        // Retyping the row's own code is let through without a lookup, which would otherwise find
        // the template itself once saved. A code already in BM_PZMB is not stored, so the field
        // keeps its old value.
        if (code != field.asString() && !CodeExists(this, QStringLiteral("BM_PZMB"), code))
            field.setValue(code);
    };
    SQL_ZB[QStringLiteral("ZY")].info().onSetText = [this](db::Field &field, const QString &text) {
        field.setValue(text.trimmed().isEmpty() ? QString() : TypedSummary(text.trimmed(), this));
    };
    (void)ApplyFieldFormats(SQL_MX);
    for (const char *amount : {"JFJE", "DFJE"})
        SQL_MX[QLatin1String(amount)].info().onSetText = [](db::Field &field, const QString &text) { SetDecimalFieldText(field, text); };
    // The typed code is looked up and the whole account is written by setLineAccount, so the field
    // passed in is not used. Blank text opens the picker instead, and an unknown code changes
    // nothing.
    SQL_MX[QStringLiteral("KMBM")].info().onSetText = [this](db::Field &, const QString &text) {
        if (SQL_BM_KM.locate(QStringLiteral("BM"), {text.trimmed()}))
            setLineAccount(SQL_BM_KM[QStringLiteral("ID")].asString().split(QLatin1Char(',')), SQL_BM_KM[QStringLiteral("QC")].asString());
        else if (text.trimmed().isEmpty())
            chooseAccount();
    };
}

// Reopens the lines for the template under the cursor, or for an empty code when there is none. A
// failure is shown, and the hooks are set either way.
void TFormZW_JzpzMB::showLines()
{
    const QString code = SQL_ZB.isActive() && !SQL_ZB.isEmpty() ? SQL_ZB[QStringLiteral("BM")].asString() : QString();
    if (const Outcome opened = OpenTemplateLines(SQL_MX, code); !opened)
        ui::ShowMsg(this, opened.message(), ui::DefaultCaption, ui::IconError);
    hookFields();
}

// Reached by a double click on the lines and by clearing the account code. Leaving the picker
// without a path keeps the line as it was.
void TFormZW_JzpzMB::chooseAccount()
{
    if (!SQL_MX.isActive() || SQL_MX.isEmpty())
        return;
    QStringList path;
    QString fullName, auxKind; // the auxiliary kind: template lines carry no items
    if (ChooseSubjectPath(QStringLiteral("1"), path, fullName, auxKind, this) && !path.isEmpty())
        setLineAccount(path, fullName);
}

// Spreads an account path over the line, top level first. The path must not be empty, since its
// last entry becomes KMBM; both callers see to that. For an ID of "10,1001" KM1BM gets 10, KM2BM
// and KMBM get 1001, and KM3BM becomes null. The row is left in edit state.
void TFormZW_JzpzMB::setLineAccount(const QStringList &path, const QString &fullName)
{
    SQL_MX.edit();
    const char *levels[] = {"KM1BM", "KM2BM", "KM3BM"};
    // value() gives an empty string past the end of a short path, and that is stored as null, so
    // levels left from a deeper account do not survive.
    for (int level = 0; level < 3; ++level)
        SQL_MX[QLatin1String(levels[level])].setValue(path.value(level).isEmpty() ? QVariant() : QVariant(path.value(level)));
    SQL_MX[QStringLiteral("KMBM")].setValue(path.last());
    SQL_MX[QStringLiteral("KMQC")].setValue(fullName);
}

void TFormZW_JzpzMB::tbADDClick()
{
    // The code is worked out before the append, from the rows as they stand without the new blank
    // one.
    const QString code = NextTemplateCode(SQL_ZB);
    SQL_ZB.append();
    SQL_ZB[QStringLiteral("BM")].setValue(code);
    SQL_ZB[QStringLiteral("QY_FLAG")].setValue(QStringLiteral("T"));
    SQL_ZB.post();
    // The append may already have moved the cursor while BM was still empty, so the lines are
    // opened again now that the code is there.
    showLines();
}

void TFormZW_JzpzMB::tbDeleteClick()
{
    if (SQL_ZB.isEmpty() || !ui::AskYesNo(this, QStringLiteral("您确信要删除当前行模板吗?")))
        return;
    SQL_ZB.remove(); // its lines go with it at the next save
    showLines();
}

// Returns whether everything was saved. The toolbar button drops the result, as the user has been
// told by message.
bool TFormZW_JzpzMB::tbSaveClick()
{
    m_walking = true;
    const int current = SQL_ZB.recNo();
    const Outcome rows = CheckTemplateRows(SQL_ZB);
    if (rows) {
        // The check walks the rows, so the cursor goes back first: SQL_MX belongs to that
        // template, and the numbering below takes its code from the current row.
        SQL_ZB.setRecNo(current);
        if (SQL_MX.isActive())
            NumberTemplateLines(SQL_MX, SQL_ZB.isEmpty() ? QString() : SQL_ZB[QStringLiteral("BM")].asString());
    }
    // A failed check is carried over as the result, so nothing is written and the final return
    // covers both cases. The walking flag drops only after the save, before any message box
    // appears.
    const Outcome saved = rows ? SaveTemplates(FormDM->MainConnection, SQL_ZB, SQL_MX) : rows;
    m_walking = false;
    if (!rows)
        ui::ShowMsg(this, rows.message(), ui::DefaultCaption, ui::IconWarning);
    else if (!saved)
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
    else
        ui::ShowMsg(this, QStringLiteral("保存成功！"));
    return saved.ok();
}

// Asks only when one of the two sets has unsaved changes; otherwise closing is allowed without a
// question.
bool TFormZW_JzpzMB::mayClose()
{
    return !(HasUnsavedChanges(SQL_ZB) || HasUnsavedChanges(SQL_MX))
        || ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示"));
}

// QDialog's own handler is not called: it would go through reject() and put the question a second
// time.
void TFormZW_JzpzMB::closeEvent(QCloseEvent *event)
{
    if (mayClose())
        event->accept();
    else
        event->ignore();
}

void TFormZW_JzpzMB::reject()
{
    if (mayClose())
        QDialog::reject();
}
