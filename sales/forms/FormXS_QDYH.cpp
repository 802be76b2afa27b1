/*
 * Runs a modal dialog that reprices the lines of a stored sale and stores them under a signer's
 * name. RunSignOff gets the window from CreateForDoc, which opens the header into SQL_ZB and the
 * lines into SQL_MX before the grid is attached to them. Each change of a priced field recomputes
 * its line and then the footer sums. The signer's code is resolved to a name while typing, but the
 * decision lies with VerifySigner, called on confirm. SaveSignOff follows after a Signs verdict,
 * and every other verdict returns without saving.
 */
#include "sales/forms/FormXS_QDYH.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/LineArithmetic.h"
#include "core/OperationLog.h"
#include "core/Pickers.h"
#include "core/WindowControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "sales/forms/SaleScreen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The third value is true for prices, discount and amount and false for goods, unit and quantity:
// it separates what may be changed at sign-off from what stays as sold.
const SaleLineColumn Columns[] = {
    {"XH", "序号", false},          {"SPBM", "商品编码", false},     {"SPMC", "商品名称", false},
    {"SX01", "属性一", false},      {"SX02", "属性二", false},       {"SX03", "属性三", false},
    {"JLDW", "单位", false},        {"SL", "数量", false},           {"YJ", "原价", true},
    {"YJ_HS", "含税原价", true, false}, {"ZK", "折扣(%)", true},     {"DJ", "单价", true},
    {"DJ_HS", "含税单价", true, false}, {"JE", "金额", true},        {"SE", "税额", true, false},
    {"HJ", "价税合计", true, false},
};

const QStringList FooterSums = {QStringLiteral("SL"), QStringLiteral("JE"), QStringLiteral("SE"), QStringLiteral("HJ")};
const QString SignerTitle = QStringLiteral("签单人");

void warn(QWidget *parent, const QString &text)
{
    ui::ShowMsg(parent, text, ui::DefaultCaption, ui::IconWarning);
}

} // namespace

// Leaves the window without data: the datasets get their connection here but are not opened.
// prepareLines has to follow once they are, which is why the constructor is private and
// CreateForDoc is the way in.
TFormXS_QDYH::TFormXS_QDYH(QWidget *owner)
    : QDialog(owner), SQL_ZB(&FormDM->MainConnection), SQL_MX(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormXS_QDYH"));
    setWindowTitle(QStringLiteral("店长签单优惠"));
    buildControls();
    resize(960, 480);
}

// The returned window belongs to the caller, who runs and deletes it. On a failed read the error
// is shown over the owner, since the new window was never shown and is deleted right after.
TFormXS_QDYH *TFormXS_QDYH::CreateForDoc(QWidget *owner, const QString &saleId)
{
    auto *window = new TFormXS_QDYH(owner);
    if (const Outcome opened = OpenSignOffSale(saleId, window->SQL_ZB, window->SQL_MX); !opened) {
        ui::ShowError(owner, QStringLiteral("打开单据失败！"), opened.message());
        delete window;
        return nullptr;
    }
    window->prepareLines();
    return window;
}

void TFormXS_QDYH::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    tbDisplayStyle = ui::ToolButton("tbDisplayStyle", QStringLiteral("表栏[&B]"), this);
    layout->addWidget(ui::ToolBarRow(this, {tbDisplayStyle}));
    connect(tbDisplayStyle, &QToolButton::clicked, this, [this] { ShowDisplayStyle(*DBGridEh1, SignOffLayout); });

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    layout->addWidget(DBGridEh1, 1);

    auto *panel = new QWidget(this);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("签单人(F1)："), panel));
    Edit_UserCode = new QLineEdit(panel);
    Edit_UserCode->setObjectName(QStringLiteral("Edit_UserCode"));
    btYG = ui::PushButton("btYG", QStringLiteral("..."), panel);
    btYG->setFixedWidth(28);
    Edit_UserName = new QLineEdit(panel);
    Edit_UserName->setObjectName(QStringLiteral("Edit_UserName"));
    Edit_UserName->setReadOnly(true);
    // Without focus the name box is left out of the Tab order, so Enter and Tab go past it towards
    // the password.
    Edit_UserName->setFocusPolicy(Qt::NoFocus);
    Edit_Password = new QLineEdit(panel);
    Edit_Password->setObjectName(QStringLiteral("Edit_Password"));
    Edit_Password->setEchoMode(QLineEdit::Password);
    BitBtn1 = ui::PushButton("BitBtn1", QStringLiteral("确认[&O]"), panel);
    BitBtn2 = ui::PushButton("BitBtn2", QStringLiteral("退出[&E]"), panel);
    // The casts give the braced list one element type; a list mixing QLineEdit and QPushButton
    // pointers would not compile.
    for (QWidget *control : {static_cast<QWidget *>(Edit_UserCode), static_cast<QWidget *>(btYG),
                             static_cast<QWidget *>(Edit_UserName)})
        row->addWidget(control);
    row->addWidget(new QLabel(QStringLiteral("密码："), panel));
    row->addWidget(Edit_Password);
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    row->addStretch();
    DBNavigator1 = new QWidget(panel);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto *moves = new QHBoxLayout(DBNavigator1);
    moves->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char *, bool (db::Dataset::*)()> steps[] = {
        {"|<", &db::Dataset::first}, {"<", &db::Dataset::prior}, {">", &db::Dataset::next}, {">|", &db::Dataset::last}};
    for (const auto &[caption, step] : steps) {
        auto *button = ui::ToolButton("navMove", QString::fromLatin1(caption), DBNavigator1);
        // The init capture copies the member pointer out of the structured binding, which older
        // C++ standards do not let a lambda capture by name. The result of the move is dropped, so
        // a step that cannot be made is passed over silently.
        connect(button, &QToolButton::clicked, this, [this, step = step] { (void)(SQL_MX.*step)(); });
        moves->addWidget(button);
    }
    row->addWidget(DBNavigator1);
    layout->addWidget(panel);

    // textEdited fires for typing and not for setText, so the code written by takeSigner does not
    // clear the name again.
    connect(Edit_UserCode, &QLineEdit::textEdited, this, &TFormXS_QDYH::Edit_UserCodeChange);
    connect(Edit_UserCode, &QLineEdit::editingFinished, this, &TFormXS_QDYH::Edit_UserCodeExit);
    connect(btYG, &QPushButton::clicked, this, &TFormXS_QDYH::btYGClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormXS_QDYH::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // F1 to the signer, Enter to the next control. The hot key of the window that opened this one
    // is not this window's: its keys are not swallowed after it.
    InstallWindowKeyFilter(this, [this](QWidget *control, const QKeyEvent &key) {
        if (key.key() != Qt::Key_F1)
            return EnterToTab(this, control, key, 0);
        Edit_UserCode->setFocus(Qt::ShortcutFocusReason);
        return true;
    });
}

// The grid on the lines as read, every change of a priced field recomputing its line.
void TFormXS_QDYH::prepareLines()
{
    // Unread decimals do not stop the window; the failure goes to the log and the lines are still
    // shown.
    if (!ApplyFieldFormats(SQL_MX))
        qWarning("the decimals of the sign-off lines could not be read: %s", qPrintable(FormDM->MainConnection.lastError()));
    DBGridEh1->setDataset(&SQL_MX);
    AddSaleLineColumns(*DBGridEh1, Columns);
    (void)ApplyGridLayout(*DBGridEh1, SignOffLayout);
    HookBcdSetText(SQL_MX, [](db::Field &field, const QString &text) { SetDecimalFieldText(field, text); });
    // The handler keeps its own copy of the field name, because CalcDocLine must know which value
    // was typed to decide what follows from it. SignOffLineFields therefore has to name fields
    // present in SQL_MX.
    for (const QString &field : SignOffLineFields)
        SQL_MX[field].info().onChange = [this, field](db::Field &) {
            CalcDocLine(field, SQL_MX, m_linesLive, LineSide::Sales);
            if (m_linesLive)
                showFooters();
        };
    DBGridEh1->setFooterVisible(true);
    DBGridEh1->datasetModel()->setFooter(QStringLiteral("SPBM"), db::FooterKind::Text, QStringLiteral("合  计"));
    showFooters();
    // Editing starts on the discount of the first line; the dataset and the grid are both put on
    // that row.
    SQL_MX.first();
    DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(0, DBGridEh1->columnOf(QStringLiteral("ZK"))));
}

void TFormXS_QDYH::showFooters()
{
    ShowLineFooters(*DBGridEh1, SQL_MX, FooterSums, {QStringLiteral("SL")});
}

// --- the signer -----------------------------------------------------------------------------------

void TFormXS_QDYH::Edit_UserCodeChange()
{
    // From here until the next lookup the name shown would belong to another code, so it is
    // emptied and the flag asks Edit_UserCodeExit for a lookup.
    m_signerTyped = true;
    Edit_UserName->clear();
}

// Looks up a typed code within the sale's department. One match is taken at once; none or several,
// say 0 or 3, open the chooser with the typed text. Cancelling there keeps the text with an empty
// name.
void TFormXS_QDYH::Edit_UserCodeExit()
{
    const QString text = Edit_UserCode->text().trimmed();
    if (!m_signerTyped || text.isEmpty())
        return;
    // Cleared before any dialog opens: a dialog takes the focus from the box, editingFinished
    // fires again, and the lookup would otherwise run a second time.
    m_signerTyped = false;
    const QString department = SQL_ZB[QStringLiteral("BMBM")].asString();
    const Result<QList<CodeChoice>> found = FindSigners(FormDM->MainConnection, text, department);
    if (!found) {
        ui::ShowError(this, QStringLiteral("读取员工失败！"), found.message());
        return;
    }
    if (found->size() == 1) {
        takeSigner(found->first().code, found->first().name);
        return;
    }
    QString code, name;
    if (ChooseEmployee(code, name, EmployeeQuery{SignerTitle, text, department}, this))
        takeSigner(code, name);
}

void TFormXS_QDYH::btYGClick()
{
    QString code, name;
    // The search text is left empty, so the list is not narrowed by what stands in the code box.
    if (ChooseEmployee(code, name, EmployeeQuery{SignerTitle, {}, SQL_ZB[QStringLiteral("BMBM")].asString()}, this))
        takeSigner(code, name);
}

void TFormXS_QDYH::takeSigner(const QString &code, const QString &name)
{
    Edit_UserCode->setText(code);
    Edit_UserName->setText(name);
    m_signerTyped = false;
}

// --- confirm --------------------------------------------------------------------------------------

void TFormXS_QDYH::BitBtn1Click()
{
    BitBtn1->setFocus(); // an open cell editor posts its text, as on a click
    Edit_UserCodeExit(); // a code typed and confirmed by its key, without leaving the box
    const QString code = Edit_UserCode->text().trimmed();
    if (code.isEmpty()) {
        warn(this, QStringLiteral("请先填写[签单人]！"));
        Edit_UserCode->setFocus();
        return;
    }
    const SignerVerdict signer =
        VerifySigner(FormDM->MainConnection, code, SQL_ZB[QStringLiteral("BMBM")].asString(), Edit_Password->text());
    // WrongPassword is the one verdict that counts towards closing the window. After a read error
    // or a missing right it stays open with everything as entered, and another signer can be
    // tried.
    switch (signer.kind) {
    case SignerVerdict::ReadFailed:
        ui::ShowError(this, QStringLiteral("读取员工失败！"), signer.text);
        return;
    case SignerVerdict::WrongPassword:
        // Logged without the text typed.
        WriteLog(QStringLiteral("店长签单优惠：签单人[") + code + QStringLiteral("]的密码错误"));
        warn(this, signer.text);
        wrongPassword();
        return;
    case SignerVerdict::LacksRight:
        warn(this, signer.text);
        return;
    case SignerVerdict::Signs:
        break;
    }
    // The name stored comes from the verdict, not from Edit_UserName, which may be empty or
    // unresolved. A failed save leaves the window open with the edited lines.
    if (const Outcome saved = SaveSignOff(FormDM->MainConnection, SQL_ZB, SQL_MX, signer.name); !saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
        return;
    }
    accept();
}

// Counts over the life of the window and is not reset when another code is entered. With a limit
// of 3, the first two misses empty the box and focus it again; the third makes 3 >= 3 and rejects.
void TFormXS_QDYH::wrongPassword()
{
    Edit_Password->clear();
    if (++m_wrongPasswords >= SignerPasswordAttempts)
        reject();
    else
        Edit_Password->setFocus();
}

// An empty result covers both a cancelled window and a sale that could not be opened; CreateForDoc
// has reported the latter already.
std::optional<Confirmed> RunSignOff(QWidget *owner, const SignOffQuery &query)
{
    TFormXS_QDYH *window = TFormXS_QDYH::CreateForDoc(owner, query.saleId);
    if (!window)
        return std::nullopt;
    const int result = window->exec();
    delete window;
    return result == QDialog::Accepted ? std::optional<Confirmed>(Confirmed{}) : std::nullopt;
}
