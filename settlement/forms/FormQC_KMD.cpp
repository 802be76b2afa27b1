/*
 * Edits the opening balances of the account chart in a grid beside an account tree and keeps
 * parent accounts in step with what is typed. A typed amount goes through amountTyped, which
 * refuses accounts that have sub-accounts; its change then reaches amountChanged, which rolls it
 * up with the help of m_index. m_index maps account keys to rows, so code here that adds, removes
 * or sorts lines invalidates it. m_rollUp is off while the window writes amounts itself, so those
 * writes start no further roll-up.
 */
#include "settlement/forms/FormQC_KMD.h"

#include "core/Rights.h"
#include "core/Rounding.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "settlement/forms/DocumentNumberList.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString Kmid = QStringLiteral("KMID"), Kmmc = QStringLiteral("KMMC"), NcJf = QStringLiteral("NC_JF");
// KeyRole holds the node's key: "%" for the root, a digit for a class, the account path below
// that. LoadedRole marks nodes that loadChildren has already handled.
constexpr int KeyRole = Qt::UserRole, LoadedRole = Qt::UserRole + 1;

SettlementFrameOptions openingFrame()
{
    SettlementFrameOptions options = OpeningDocumentFrame();
    options.columnLayout = false;
    return options;
}

struct LineColumn {
    const char *field;
    const char *caption;
    bool typed;
};

const QList<LineColumn> &lineColumns()
{
    static const QList<LineColumn> columns{
        {"KMBM", "科目编码", false},        {"KMMC", "科目名称", false},        {"FX", "方向", false},
        {"NC_JF", "本年年初(借方)", true},  {"NC_DF", "本年年初(贷方)", true},  {"LJ_JF", "本年累计(借方)", true},
        {"LJ_DF", "本年累计(贷方)", true},  {"YE_JF", "期初余额(借方)", false}, {"YE_DF", "期初余额(贷方)", false},
    };
    return columns;
}

QTreeWidgetItem *treeNode(const QString &caption, const QString &key)
{
    auto *node = new QTreeWidgetItem(QStringList{caption});
    node->setData(0, KeyRole, key);
    node->setToolTip(0, caption);
    return node;
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// The widgets are built before lineMoved is connected and before ShowNumberList can show a
// document, because lineMoved and Edit_IDChange use btGetData without testing it for null.
TFormQC_KMD::TFormQC_KMD(QWidget *owner) : SettlementDocWindow(owner, OpeningAccountsKind(), openingFrame())
{
    setObjectName(QStringLiteral("FormQC_KMD"));
    setWindowTitle(OpeningAccountsKind().caption);
    tbRefresh->hide(); // the lines are the chart's, not listed from elsewhere
    declareColumns();
    buildTree();
    buildTrialBalance();
    connect(&document.lines, &db::Dataset::currentChanged, this, &TFormQC_KMD::lineMoved);
    ComboBox1 = numberList()->box();
    ShowNumberList();
    focusColumn(NcJf);
}

void TFormQC_KMD::declareColumns()
{
    for (const LineColumn &line : lineColumns())
        AddLineColumn(QLatin1String(line.field), QString::fromUtf8(line.caption), line.typed);
}

// The tree beside the grid: the root and the five classes, sub-accounts loaded as they are opened.
void TFormQC_KMD::buildTree()
{
    tv_km = new QTreeWidget(this);
    tv_km->setObjectName(QStringLiteral("tv_km"));
    tv_km->setHeaderHidden(true);
    tv_km->setIndentation(19);
    tv_km->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QTreeWidgetItem *root = treeNode(QStringLiteral("会计科目快速定位"), QStringLiteral("%"));
    // The root's children are the fixed classes added below, so it counts as loaded and
    // loadChildren does not query for "%".
    root->setData(0, LoadedRole, true);
    const QStringList classes{QStringLiteral("资产类"), QStringLiteral("负债类"), QStringLiteral("权益类"), QStringLiteral("成本类"),
                              QStringLiteral("损益类")};
    for (int i = 0; i < classes.size(); ++i) {
        // The class number is both key and caption prefix: index 0 gives key "1" and caption
        // "1.资产类".
        const QString digit = QString::number(i + 1);
        QTreeWidgetItem *node = treeNode(digit + u'.' + classes[i], digit);
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        root->addChild(node);
    }
    tv_km->addTopLevelItem(root);
    root->setExpanded(true);
    {
        const QSignalBlocker quiet(tv_km); // the root is selected without moving the grid
        tv_km->setCurrentItem(root);
    }
    auto *splitter = new QSplitter(this);
    // replaceWidget hands back the layout item that held the grid, and the caller must delete it.
    // The swap comes before the grid joins the splitter, since giving the grid a new parent first
    // would take it out of the layout and lose its place.
    delete layout()->replaceWidget(DBGridEh1, splitter);
    splitter->addWidget(tv_km);
    splitter->addWidget(DBGridEh1);
    splitter->setStretchFactor(1, 1);
    // The itemExpanded signal that follows a click calls loadChildren again, which then returns at
    // once on LoadedRole.
    connect(tv_km, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) {
        loadChildren(node);
        node->setExpanded(true);
    });
    connect(tv_km, &QTreeWidget::itemExpanded, this, &TFormQC_KMD::loadChildren);
    connect(tv_km, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { nodeChosen(node); });
}

void TFormQC_KMD::buildTrialBalance()
{
    ButtonTest = new QPushButton(QStringLiteral("试算平衡(&P)"), this);
    ButtonTest->setObjectName(QStringLiteral("ButtonTest"));
    addKindWidget(ButtonTest);
    // The tuples carry the addresses of the member pointers, so the loop stores each new box in
    // its own member. NoFocus keeps these display boxes out of the tab order.
    for (auto [box, name, caption] : {std::tuple{&Edit_ZCHJ, "Edit_ZCHJ", "资产合计："}, std::tuple{&Edit_FZHJ, "Edit_FZHJ", "负债合计："},
                                      std::tuple{&Edit_QYHJ, "Edit_QYHJ", "权益合计："}, std::tuple{&Edit_CE, "Edit_CE", "资产－负债－权益："}}) {
        addKindWidget(new QLabel(QString::fromUtf8(caption), this));
        *box = new QLineEdit(this);
        (*box)->setObjectName(QLatin1String(name));
        (*box)->setReadOnly(true);
        (*box)->setFocusPolicy(Qt::NoFocus);
        (*box)->setMinimumWidth((*box)->fontMetrics().horizontalAdvance(QStringLiteral("-000,000,000.00")));
        addKindWidget(*box);
    }
    btGetData = new QPushButton(QStringLiteral("提取数据(&T)"), this);
    btGetData->setObjectName(QStringLiteral("btGetData"));
    btGetData->hide();
    addKindWidget(btGetData);
    connect(ButtonTest, &QPushButton::clicked, this, &TFormQC_KMD::ButtonTestClick);
    connect(btGetData, &QPushButton::clicked, this, &TFormQC_KMD::btGetDataClick);
}

void TFormQC_KMD::Edit_IDChange()
{
    SettlementDocWindow::Edit_IDChange();
    btGetData->hide();
}

// --- lines -----------------------------------------------------------------------------------

void TFormQC_KMD::NewDocumentStarted()
{
    db::Dataset &header = document.header;
    header.edit();
    header[QStringLiteral("ZY")].setValue(OpeningAccountsSummary);
    header[QStringLiteral("BZ")].clear();
    header.post();
    // With m_rollUp on, an amount written during the fill would start a roll-up in a half-filled
    // list.
    m_rollUp = false;
    const Outcome filled = AppendAccountLines(document.connection(), document.lines);
    m_rollUp = true;
    // Done before the result is tested, because a failed fill may still have added lines that
    // m_index does not know.
    m_index.invalidate();
    if (!filled)
        ui::ShowError(this, QStringLiteral("打开失败！"), filled.message());
    document.lines.first();
}

void TFormQC_KMD::ShowKindApprovalState(bool)
{
    // The frame's ShowApprovalState ends with this call. With the lines closed hookLineFields does
    // nothing; the index is dropped because its rows may belong to another document.
    hookLineFields();
    m_index.invalidate();
}

// The amounts' formats and typed-text handlers once the lines have their fields.
void TFormQC_KMD::hookLineFields()
{
    db::Dataset &lines = document.lines;
    // The field indexes below are used untested, so the lines must be open and have their fields;
    // NC_JF is the probe for the whole set.
    if (!lines.isActive() || !lines.hasField(NcJf))
        return;
    for (const LineColumn &line : lineColumns()) {
        db::FieldInfo &info = lines.fieldInfo(lines.fieldIndex(QLatin1String(line.field)));
        info.displayLabel = QString::fromUtf8(line.caption);
        // The underscore picks out the amounts: NC_JF, LJ_DF and YE_JF get two decimals, while
        // KMBM, KMMC and FX keep their format.
        if (QByteArray(line.field).contains('_'))
            info.displayFormat = QStringLiteral("0.00");
    }
    for (const OpeningAmountColumn &column : OpeningAmountColumns()) {
        db::FieldInfo &info = lines.fieldInfo(lines.fieldIndex(column.field));
        info.onSetText = [this](db::Field &field, const QString &text) { amountTyped(field, text); };
        info.onChange = [this](db::Field &field) { amountChanged(field); };
    }
}

// Takes the place of the plain text assignment of an amount field. Nothing is stored unless the
// setValue at the end is reached, so a refusal leaves the previous amount. A null value skips the
// decimal check and clears the amount.
void TFormQC_KMD::amountTyped(db::Field &field, const QString &text)
{
    if (!ready())
        return;
    const QVariant value = OpeningAmountValue(text);
    if (!value.isNull() && BadDecimalText(field, text))
        return;
    const Result<bool> parent = HasSubAccounts(document.connection(), document.lines[Kmid].asString());
    // A failed query is told apart from the answer "no"; otherwise an error would let a number be
    // typed on a parent account.
    if (!parent) {
        ui::ShowError(this, QStringLiteral("打开失败！"), parent.message());
        return;
    }
    if (parent.value()) {
        ui::ShowMsg(this, QStringLiteral("非末级科目，不能直接填写数字！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    field.setValue(value);
}

// Carries a changed amount up the chart. The flag is cleared first because the roll-up writes
// amount fields whose onChange leads back here. recNo counts from 1 and the index from 0, so
// record 3 is passed as row 2; the record is restored afterwards in case the roll-up leaves
// another line current.
void TFormQC_KMD::amountChanged(db::Field &field)
{
    const OpeningAmountColumn *column = OpeningAmountColumnOf(field.name());
    if (!m_rollUp || !column)
        return;
    db::Dataset &lines = document.lines;
    const int row = lines.recNo();
    m_rollUp = false;
    RollUpSubjectAmounts(lines, m_index, row - 1, *column);
    lines.setRecNo(row);
    m_rollUp = true;
}

// The frame calls this before the line is removed, while its record number still fits
// ClearLineAmounts. The rows below move up after the removal, hence the invalidated index.
void TFormQC_KMD::LineDeleting()
{
    m_rollUp = false;
    ClearLineAmounts(document.lines, m_index, document.lines.recNo() - 1);
    m_rollUp = true;
    m_index.invalidate(); // the line goes
}

// The take-over button for the current line's account, hidden elsewhere.
void TFormQC_KMD::lineMoved()
{
    db::Dataset &lines = document.lines;
    const TakeOverAccount *account =
        lines.isActive() && !lines.isEmpty() && lines.hasField(Kmmc) ? TakeOverAccountOf(lines[Kmmc].asString()) : nullptr;
    btGetData->setVisible(account != nullptr);
    if (account)
        btGetData->setText(account->caption());
}

void TFormQC_KMD::btGetDataClick()
{
    db::Dataset &lines = document.lines;
    if (!ready() || lines.isEmpty())
        return;
    const TakeOverAccount *account = TakeOverAccountOf(lines[Kmmc].asString());
    if (!account)
        return;
    // TakeOverBalances is given m_index and writes the amounts itself, so the roll-up per change
    // stays off until it returns, also when it fails.
    m_rollUp = false;
    const Result<int> taken = TakeOverBalances(document.connection(), lines, m_index, *account);
    m_rollUp = true;
    if (!taken)
        ui::ShowError(this, QStringLiteral("打开失败！"), taken.message());
    lineMoved();
}

// --- the account tree ------------------------------------------------------------------------

void TFormQC_KMD::loadChildren(QTreeWidgetItem *node)
{
    if (!node || node->data(0, LoadedRole).toBool())
        return;
    // Marked before the query, so a node is queried at most once whatever the result, and the
    // click and expand signals cannot add its children twice.
    node->setData(0, LoadedRole, true);
    const Result<QList<SubAccount>> accounts = LoadSubAccounts(document.connection(), node->data(0, KeyRole).toString());
    if (!accounts) {
        ui::ShowError(this, QStringLiteral("打开失败！"), accounts.message());
        return;
    }
    for (const SubAccount &account : accounts.value()) {
        QTreeWidgetItem *child = treeNode(account.code + u'.' + account.name, account.path);
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        node->addChild(child);
    }
    if (accounts.value().isEmpty())
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

// The grid to the chosen account's line; a line the document lacks is added from the chart.
void TFormQC_KMD::nodeChosen(QTreeWidgetItem *node)
{
    db::Dataset &lines = document.lines;
    const QString key = node ? node->data(0, KeyRole).toString() : QString();
    if (key.isEmpty() || key == QLatin1String("%") || !lines.isActive())
        return;
    int row = m_index.rowOf(key);
    if (row < 0 && ready()) {
        if (const Outcome added = AppendAccountLines(document.connection(), lines, key); !added) {
            ui::ShowError(this, QStringLiteral("打开失败！"), added.message());
            return;
        }
        lines.post();
        // Sorting by KMID puts the new line in its place in the chart. That can shift rows, so the
        // index is dropped and the key looked up again; row 4 then becomes record 5.
        lines.setSort(Kmid);
        m_index.invalidate();
        row = m_index.rowOf(key);
    }
    if (row >= 0)
        lines.setRecNo(row + 1);
}

// --- the trial balance and approval ----------------------------------------------------------

OpeningTrialBalance TFormQC_KMD::showTrialBalance(bool pressed)
{
    // Works on the lines in the window, saved or not. ApproveDocument passes false for pressed
    // because it asks its own question about an unbalanced result.
    const OpeningTrialBalance balance = TrialBalanceOf(document.lines, m_index);
    Edit_ZCHJ->setText(twoDecimals(balance.assets));
    Edit_FZHJ->setText(twoDecimals(balance.liabilities));
    Edit_QYHJ->setText(twoDecimals(balance.equity));
    Edit_CE->setText(twoDecimals(balance.difference));
    if (pressed && balance.balanced())
        ui::ShowMsg(this, QStringLiteral("恭喜您，期初会计科目余额平衡！"));
    else if (pressed)
        ui::ShowMsg(this, QStringLiteral("期初会计科目余额不平,请认真核对！"), ui::DefaultCaption, ui::IconWarning);
    return balance;
}

void TFormQC_KMD::ButtonTestClick()
{
    if (ready())
        (void)showTrialBalance(true);
}

// The balance is tested before saving, so answering no leaves the document unsaved; a denied right
// also ends the method before the save is tried.
void TFormQC_KMD::ApproveDocument()
{
    if (!ready())
        return;
    if (!showTrialBalance(false).balanced() && !ui::AskYesNo(this, QStringLiteral("期初余额不平,您确信要审核通过吗?")))
        return;
    if (DocRightDenied(document.kind().code, QStringLiteral("OK")) || !SaveDocument(true))
        return;
    RunPosting(true);
}

// Record 3 becomes grid row 2, and qMax keeps the row at 0 when there is no current record. A
// field without a column just gives the grid the focus.
void TFormQC_KMD::focusColumn(const QString &field)
{
    DBGridEh1->setFocus();
    if (const int column = DBGridEh1->columnOf(field); column >= 0)
        DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(qMax(0, document.lines.recNo() - 1), column));
}

// 361 goes to the lines' first amount; the rest as the frame's.
void TFormQC_KMD::RunHotKey(int action)
{
    // The action is consumed even when the document is not ready, so the frame's own 361 does not
    // run for this window.
    if (action == 361) {
        if (ready())
            focusColumn(NcJf);
        return;
    }
    SettlementDocWindow::RunHotKey(action);
}
