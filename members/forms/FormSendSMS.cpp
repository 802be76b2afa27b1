/*
 * Sends a text message to numbers collected from partner, member and card lists. Choosing a tree
 * node sets m_group and the condition m_base; list() joins that with the value conditions and the
 * search text and loads one page into SQL_SMS, which both grids share. Ticked rows are turned into
 * numbers in the recipient list, which is independent of the page shown, so recipients can be
 * gathered across pages and groups. send() then passes that list, the text and an optional time to
 * SendSms.
 */
#include "members/forms/FormSendSMS.h"

#include "core/DataModule.h"
#include "core/MemberBirthdays.h"
#include "core/Paging.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "members/forms/FormSendSMS_Choice.h"
#include "members/messaging/SmsGateway.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString FormName = QStringLiteral("FormSendSMS");
constexpr int SmsPageSizeOption = 6; // the seventh of PageSizes
// Each tree node carries its kind, 1 to 7 in the order of the roots in buildTree, and its category
// code. Selecting and expanding work from these two values, not from the caption.
constexpr int KindRole = Qt::UserRole;
constexpr int CodeRole = Qt::UserRole + 1;

QTreeWidgetItem *GroupNode(const QString &caption, int kind, const QString &code)
{
    auto *node = new QTreeWidgetItem(QStringList{caption});
    node->setData(0, KindRole, kind);
    node->setData(0, CodeRole, code);
    return node;
}

// Category children (BM_DWLB of the partner kind under the parent) or the member levels.
void AddChildren(QTreeWidgetItem *parent, int kind, const QString &parentCode)
{
    const bool levels = kind == 5;
    // For kind 7 under the root this asks for LX=3 and FL='*', the top member categories.
    const int partnerKind = kind >= 6 ? 3 : kind; // birthdays and cards go by member category
    const QString sql = levels ? QStringLiteral("select BM,MC from BM_HYJB where QY_FLAG='T' order by BM")
                               : QStringLiteral("select BM,MC from BM_DWLB where LX=:lx and FL=:fl and QY_FLAG='T' order by BM");
    FormDM->MainConnection.forEachRow(sql, {{QStringLiteral("lx"), partnerKind}, {QStringLiteral("fl"), parentCode}},
                                      [&](const db::Row &q) {
                                          // The child keeps the kind of its branch, not
                                          // partnerKind. A category below the card root therefore
                                          // still has kind 7 and list() shows cards for it.
                                          parent->addChild(GroupNode(q.value(1).toString(), kind, q.value(0).toString()));
                                      });
}

QTreeWidgetItem *RootOf(QTreeWidgetItem *node)
{
    while (node->parent())
        node = node->parent();
    return node;
}

} // namespace

TFormSendSMS::TFormSendSMS(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("短信群发"));
    // The window deletes itself when closed, so it must be created with new and not be used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    SQL_SMS.setConnection(&FormDM->MainConnection);
    // Must precede createListPanel, which writes this value into the page size box.
    m_paging.pageSize = PickerPageSize(FormName, PageSizes[SmsPageSizeOption]);

    auto *splitter = new QSplitter(this);
    m_tree = new QTreeWidget(splitter);
    m_tree->setHeaderHidden(true);
    splitter->addWidget(m_tree);
    splitter->addWidget(createListPanel());
    splitter->addWidget(createMessagePanel());
    splitter->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(splitter, 1);
    resize(1200, 700);

    // Both rights are asked once here and kept, since selectGroup needs them at each change of
    // node. They have to be set before the first node is selected below.
    m_suppliersDenied = OtherRightDenied(nullptr, QStringLiteral("SEE_GHS"));
    m_membersDenied = OtherRightDenied(nullptr, QStringLiteral("HY_SEE"));
    LoadSmsSettings(false);
    buildTree();
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        if (node)
            selectGroup(node);
    });
    // Selecting and expanding are separate signals: moving with the keyboard lists a group, while
    // a click also loads its subcategories.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { expandGroup(node); });
    // Done last, with the handlers connected and the panels built, because it triggers selectGroup
    // and with it the first query.
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

TFormSendSMS::~TFormSendSMS() = default;

QWidget *TFormSendSMS::createToolBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    const auto add = [&](const QString &caption, auto slot) {
        auto *b = new QToolButton(bar);
        b->setText(caption);
        b->setObjectName(caption);
        connect(b, &QToolButton::clicked, this, slot);
        row->addWidget(b);
    };
    add(QStringLiteral("帐户设置[&S]"), [this] { OpenSmsAccountSettings(this); });
    add(QStringLiteral("已发短信[&A]"), [this] { ShowSmsSentCount(this); });
    add(QStringLiteral("短信余量[&C]"), [this] { ShowSmsBalance(this); });
    add(QStringLiteral("修改密码[&M]"), [this] { ChangeSmsPassword(this); });
    add(QStringLiteral("退出[&E]"), [this] { close(); });
    row->addStretch();
    return bar;
}

QWidget *TFormSendSMS::createListPanel()
{
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    m_title = new QLabel(panel);
    column->addWidget(m_title);

    auto *filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("过滤(F1)："), panel), 0, 0);
    m_filterField = new QComboBox(panel);
    // The search field box is filled before its signal is connected further down, so filling it
    // does not touch the search text.
    FillPartnerSearchFields(*m_filterField, 2);
    m_filterText = new QLineEdit(panel);
    filters->addWidget(m_filterField, 0, 1);
    filters->addWidget(m_filterText, 0, 2);
    const QStringList operators{QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于")};
    // The row position stands for the operator: 0 equal, 1 greater, 2 less. applyConditions passes
    // the rows on in this order without naming the operator, so the order must stay.
    for (int i = 0; i < 3; ++i) {
        filters->addWidget(new QLabel(operators[i], panel), i + 1, 0);
        m_conditionFields[i] = new QComboBox(panel);
        m_conditionFields[i]->addItems(SmsConditionFields);
        m_conditionValues[i] = new QLineEdit(panel);
        filters->addWidget(m_conditionFields[i], i + 1, 1);
        filters->addWidget(m_conditionValues[i], i + 1, 2);
        connect(m_conditionFields[i], &QComboBox::currentIndexChanged, m_filterText, &QLineEdit::clear);
    }
    auto *sum = new QPushButton(QStringLiteral("汇总"), panel);
    // The value conditions take effect only through this button, unlike the search text, which
    // lists again at each change.
    connect(sum, &QPushButton::clicked, this, &TFormSendSMS::applyConditions);
    filters->addWidget(sum, 3, 3);
    column->addLayout(filters);
    // Clearing a search text raises textChanged and so lists again without the filter. If the box
    // was already empty, nothing is queried.
    connect(m_filterField, &QComboBox::currentIndexChanged, m_filterText, &QLineEdit::clear);
    connect(m_filterText, &QLineEdit::textChanged, this, [this] { list(1); });

    // Both grids show the same dataset with different columns; list() makes one of them visible. A
    // tick set in either is the XZ_FLAG value of the shared row.
    m_grid = addGrid(panel, {{"BM", "编码"}, {"MC", "名称"}, {"XB", "性别"}, {"SR", "生日"}, {"DZ", "地址"}, {"DH", "电话"},
                             {"SJ", "手机"}, {"LJXF", "累计消费"}, {"LJJF", "累计积分"}, {"DXJF", "兑现积分"},
                             {"SYJF", "剩余积分"}, {"XQAH", "兴趣爱好"}, {"DJRQ", "登记日期"}, {"ZJXFRQ", "最近一次消费日期"}});
    m_cardGrid = addGrid(panel, {{"CARD", "卡号"}, {"FKRQ", "发卡日期"}, {"YXQZ", "有效期至"}, {"BM", "会员编码"}, {"MC", "会员名称"},
                                 {"XB", "性别"}, {"SR", "生日"}, {"DZ", "地址"}, {"DH", "电话"}, {"SJ", "手机"},
                                 {"DJRQ", "登记日期"}, {"ZJXFRQ", "最近一次消费日期"}});
    m_cardGrid->hide();
    column->addWidget(m_grid, 1);
    column->addWidget(m_cardGrid, 1);

    auto *tools = new QHBoxLayout;
    const auto add = [&](const QString &caption, auto slot) {
        auto *b = new QPushButton(caption, panel);
        connect(b, &QPushButton::clicked, this, slot);
        tools->addWidget(b);
    };
    add(QStringLiteral("全选"), [this] { tickAll(true); });
    add(QStringLiteral("全撤"), [this] { tickAll(false); });
    add(QStringLiteral("添加电话到[接收短信号码列表]中"), [this] { addTickedNumbers(); });
    tools->addStretch();
    tools->addWidget(new QLabel(QStringLiteral("每页显示行数："), panel));
    m_pageSize = new QLineEdit(QString::number(m_paging.pageSize), panel);
    m_pageSize->setToolTip(QStringLiteral("值为[0]时不分页"));
    m_pageSize->setMaximumWidth(60);
    tools->addWidget(m_pageSize);
    m_pages = new PagingBar(panel);
    tools->addWidget(m_pages);
    column->addLayout(tools);
    connect(m_pageSize, &QLineEdit::editingFinished, this, [this] {
        // Zero means no paging, and a negative entry such as -5 is raised to 0 and so also lists
        // everything. The list restarts at page 1 because the old page number means other rows
        // under a new size.
        m_paging.pageSize = qMax(0, SafeStrToInt(m_pageSize->text()));
        list(1);
    });
    connect(m_pages, &PagingBar::pageRequested, this, [this](int page) { list(page); });
    return panel;
}

QWidget *TFormSendSMS::createMessagePanel()
{
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    m_recipientGroup = new QGroupBox(QStringLiteral("接收短信号码列表"), panel);
    auto *recipients = new QGridLayout(m_recipientGroup);
    m_number = new QLineEdit(m_recipientGroup);
    m_number->setPlaceholderText(QStringLiteral("待添加手机号"));
    m_recipients = new QListWidget(m_recipientGroup);
    recipients->addWidget(m_number, 0, 0, 1, 3);
    const auto add = [&](QGridLayout *grid, int row, int col, const QString &caption, auto slot) {
        auto *b = new QPushButton(caption, panel);
        // The caption doubles as the object name, through which button() finds these buttons.
        // Changing a caption changes the name to look up, including its "[&S]" part.
        b->setObjectName(caption);
        connect(b, &QPushButton::clicked, this, slot);
        grid->addWidget(b, row, col);
    };
    add(recipients, 1, 0, QStringLiteral("添加"), [this] { addTypedNumber(); });
    add(recipients, 1, 1, QStringLiteral("删除"), [this] {
        // Deleting a QListWidgetItem also takes it out of its list. With no current item the
        // pointer is null and delete does nothing.
        delete m_recipients->currentItem();
        showRecipientCount();
    });
    add(recipients, 1, 2, QStringLiteral("清空"), [this] {
        m_recipients->clear();
        showRecipientCount();
    });
    recipients->addWidget(m_recipients, 2, 0, 1, 3);
    column->addWidget(m_recipientGroup, 1);

    auto *textGroup = new QGroupBox(QStringLiteral("短信内容"), panel);
    auto *texts = new QGridLayout(textGroup);
    m_text = new QPlainTextEdit(textGroup);
    // The text box's standard context menu is replaced by one that inserts the company's details.
    m_text->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_text, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(m_text);
        const QStringList captions{QStringLiteral("插入公司名称"), QStringLiteral("插入公司地址"), QStringLiteral("插入公司电话")};
        // The position of a caption is the part number given to insertCompany, so both lists must
        // keep the same order. It is captured by value because the action runs after the loop has
        // ended.
        for (int i = 0; i < captions.size(); ++i)
            menu.addAction(captions[i], this, [this, i] { insertCompany(i); });
        menu.exec(m_text->mapToGlobal(at));
    });
    texts->addWidget(m_text, 0, 0, 1, 3);
    add(texts, 1, 0, QStringLiteral("发送短信[&S]"), [this] { send(); });
    add(texts, 1, 1, QStringLiteral("选择短语"), [this] { choosePhrase(); });
    add(texts, 1, 2, QStringLiteral("保存短语"), [this] { savePhrase(); });
    add(texts, 2, 0, QStringLiteral("清空内容"), [this] { m_text->clear(); });
    add(texts, 2, 1, QStringLiteral("内容检查"), [this] { CheckSmsLength(m_text->toPlainText(), this); });
    m_timed = new QCheckBox(QStringLiteral("定时发送："), textGroup);
    m_date = new QDateEdit(QDate::currentDate(), textGroup);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_time = new QTimeEdit(QTime::currentTime(), textGroup);
    m_time->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    texts->addWidget(m_timed, 3, 0);
    texts->addWidget(m_date, 3, 1);
    texts->addWidget(m_time, 3, 2);
    column->addWidget(textGroup, 1);
    return panel;
}

// Creates a grid on the shared dataset with a tick column in front. That column is the only one
// left editable; the others are made read-only as they are added.
grid::DataGrid *TFormSendSMS::addGrid(QWidget *panel, const QList<std::pair<const char *, const char *>> &columns)
{
    auto *list = new grid::DataGrid(panel);
    list->setDataset(&SQL_SMS);
    grid::GridColumn tick;
    tick.fieldName = QStringLiteral("XZ_FLAG");
    tick.title = QStringLiteral("选择");
    tick.kind = grid::CellKind::CheckBox;
    list->addColumn(tick);
    for (const auto &[field, title] : columns)
        list->setColumnReadOnly(list->addColumn(QString::fromLatin1(field), QString::fromUtf8(title)), true);
    return list;
}

// Searches QPushButton objects by name, which covers the buttons of the message panel. The tool
// bar uses QToolButton, and the buttons of the list panel have no object name.
QPushButton *TFormSendSMS::button(const QString &caption) const
{
    return findChild<QPushButton *>(caption);
}

// Builds the seven roots with their first level of children; deeper levels are loaded by
// expandGroup on a click.
void TFormSendSMS::buildTree()
{
    const int days = StoredBirthdayAlertDays();
    const QStringList roots{QStringLiteral("供货商"), QStringLiteral("经销商"), QStringLiteral("VIP会员"), QStringLiteral("普通客户"),
                            QStringLiteral("会员级别"), QStringLiteral("会员生日提醒(提前%1天)").arg(days),
                            QStringLiteral("会员卡到期提醒")};
    // The kind is the position plus one, so VIP会员 at index 2 gets kind 3. Other code tests for 1,
    // 5, 6 and above, and 7, so inserting or moving a root means changing those tests too.
    for (int kind = 1; kind <= roots.size(); ++kind) {
        // The code "*" stands for the whole group, and it is also the parent code under which the
        // top categories are stored.
        QTreeWidgetItem *root = GroupNode(roots[kind - 1], kind, QStringLiteral("*"));
        AddChildren(root, kind, QStringLiteral("*"));
        m_tree->addTopLevelItem(root);
    }
}

// Loads subcategories on demand. Nodes that already have children are left alone, member levels
// (kind 5) have no sublevels, and roots were filled by buildTree. A category without subcategories
// is simply queried again at the next click.
void TFormSendSMS::expandGroup(QTreeWidgetItem *node)
{
    const int kind = node->data(0, KindRole).toInt();
    if (node->childCount() > 0 || kind == 5 || !node->parent())
        return;
    AddChildren(node, kind, node->data(0, CodeRole).toString());
    node->setExpanded(true);
}

// Makes a node the current group. The dataset is closed first, so the former group's rows are gone
// even when the new group may not be seen. The value conditions in m_extra are kept and apply to
// the new group as well.
void TFormSendSMS::selectGroup(QTreeWidgetItem *node)
{
    SQL_SMS.close();
    m_group = {node->data(0, KindRole).toInt(), node->data(0, CodeRole).toString()};
    m_groupCaption = RootOf(node)->text(0) + QStringLiteral(" -> ")
                   + (m_group.code == QStringLiteral("*") ? QStringLiteral("全部") : node->text(0));
    // The paging cursor belongs to the previous condition and can't be carried over to another
    // group.
    m_paging.cursor.reset();
    // Suppliers have their own right; the six other kinds depend on the member right.
    const bool denied = m_group.kind == 1 ? m_suppliersDenied : m_membersDenied;
    if (denied) {
        // An empty condition blocks list(), so typing a filter or changing the page size can't
        // bring up rows of a denied group.
        m_base = {};
        m_title->clear();
        return;
    }
    // The server's date is preferred for the birthday and expiry groups; the local date serves
    // only when ServerToday is not set.
    m_base = SmsGroupCondition(m_group, ServerToday.isValid() ? ServerToday : QDate::currentDate(), StoredBirthdayAlertDays());
    list(1);
}

// Collects the three value rows into m_extra, which stays in force until the button is pressed
// again. The cursor is dropped because the condition has changed.
void TFormSendSMS::applyConditions()
{
    QList<SmsValueRow> rows;
    for (int i = 0; i < 3; ++i)
        rows.append({m_conditionFields[i]->currentText(), m_conditionValues[i]->text().trimmed()});
    m_extra = SmsValueCondition(rows);
    m_paging.cursor.reset();
    list(1);
}

// Loads one page of the current group and brings the grids, ticks, paging bar and title into line
// with it. It does nothing until selectGroup has set a condition.
void TFormSendSMS::list(int page)
{
    if (m_base.text.isEmpty())
        return;
    // Kind 7 lists cards joined with their members, keyed by CARD; the other kinds read BM_WLDW
    // directly, keyed by BM.
    const bool cards = m_group.kind == 7;
    QString condition = m_base.text + m_extra.text;
    // The group and value conditions are bracketed as one term behind the join, so the join and
    // the QY_FLAG test hold for all of it. The flag needs the prefix B here because more than one
    // table takes part.
    if (cards)
        condition = SmsCardListJoin + QStringLiteral(" and (") + condition + QStringLiteral(") and B.QY_FLAG='T'");
    else
        condition += QStringLiteral(" and QY_FLAG='T'");
    const QString filter = PartnerSearchFilter(m_filterField->currentText(), m_filterText->text(), cards ? QStringLiteral("B") : QString(), 0);
    // Bracketed so that alternatives inside the search filter can't loosen the group condition
    // before it.
    if (!filter.isEmpty())
        condition += QStringLiteral(" and (") + filter + QLatin1Char(')');
    // Both condition texts end up in one statement, so their values have to travel in one
    // parameter set.
    db::Params params = m_base.params;
    params.insert(m_extra.params);
    m_paging.page = page;
    m_grid->setVisible(!cards);
    m_cardGrid->setVisible(cards);
    if (!PagedSelect(SQL_SMS, cards ? SmsCardListTable : QStringLiteral("BM_WLDW"), cards ? QStringLiteral("CARD") : QStringLiteral("BM"),
                     m_paging.rowTotal, m_paging.pageCount, page, m_paging.pageSize, condition,
                     cards ? SmsCardListColumns : QStringLiteral("*"), &m_paging.cursor, params)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_SMS.lastError());
        return;
    }
    // Without paging the loaded rows are the total, so the count is taken from the dataset.
    if (m_paging.pageSize == 0)
        m_paging.rowTotal = SQL_SMS.recordCount();
    // Each load starts with nothing ticked. Ticks do not survive a change of page, filter or
    // group, so numbers have to be added to the recipient list before moving on.
    tickAll(false);
    m_pages->setPageInfo(m_paging);
    m_title->setText(QStringLiteral("<< 当前目录：") + m_groupCaption
                     + (m_paging.pageSize == 0 ? QStringLiteral("(共%1条记录)").arg(SQL_SMS.recordCount()) : QString())
                     + QStringLiteral(" >>"));
}

// Writes T or F into XZ_FLAG of the loaded rows only; rows on other pages are not touched. If the
// dataset has no such field there is nothing to do.
void TFormSendSMS::tickAll(bool ticked)
{
    const int field = SQL_SMS.fieldIndex(QStringLiteral("XZ_FLAG"));
    if (field < 0)
        return;
    for (int r = 0; r < SQL_SMS.recordCount(); ++r)
        SQL_SMS.setValueAt(r, field, ticked ? QStringLiteral("T") : QStringLiteral("F"));
    // Both grids are repainted, which saves asking which of them is visible.
    m_grid->viewport()->update();
    m_cardGrid->viewport()->update();
}

// Appends the numbers of the ticked rows to the recipient list. RecipientOf decides between the
// mobile SJ and the phone DH, and a row for which it returns nothing is skipped.
void TFormSendSMS::addTickedNumbers()
{
    const int tick = SQL_SMS.fieldIndex(QStringLiteral("XZ_FLAG"));
    if (tick < 0)
        return;
    const int mobile = SQL_SMS.fieldIndex(QStringLiteral("SJ"));
    const int phone = SQL_SMS.fieldIndex(QStringLiteral("DH"));
    for (int r = 0; r < SQL_SMS.recordCount(); ++r) {
        if (SQL_SMS.valueAt(r, tick).toString() != QStringLiteral("T"))
            continue;
        const QString number = RecipientOf(SQL_SMS.valueAt(r, mobile).toString(), SQL_SMS.valueAt(r, phone).toString());
        if (!number.isEmpty())
            m_recipients->addItem(number);
    }
    showRecipientCount();
}

// Takes the number exactly as typed. If the same text is already in the list, that entry is
// selected and focused instead of being added twice.
void TFormSendSMS::addTypedNumber()
{
    const QString number = m_number->text();
    if (number.isEmpty())
        return;
    const QList<QListWidgetItem *> same = m_recipients->findItems(number, Qt::MatchExactly);
    if (!same.isEmpty()) {
        m_recipients->setCurrentItem(same.first());
        m_recipients->setFocus();
        return;
    }
    m_recipients->addItem(number);
    showRecipientCount();
}

// The count is part of the group title and does not follow the list by itself, so each place that
// adds or removes recipients calls this afterwards.
void TFormSendSMS::showRecipientCount()
{
    m_recipientGroup->setTitle(QStringLiteral("接收短信号码(%1个)").arg(m_recipients->count()));
}

// Asks for confirmation first and then requires a text and at least one recipient. The text and
// the list are left as they are after sending, so they can be used for another message.
void TFormSendSMS::send()
{
    if (!ui::AskYesNo(this, QStringLiteral("您确信要发送短信吗?")))
        return;
    const QString text = m_text->toPlainText();
    if (text.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("请先填写[发送内容]!"), QStringLiteral("提示"));
        return;
    }
    if (m_recipients->count() == 0) {
        ui::ShowMsg(this, QStringLiteral("请先填写[接收短信号码]!"), QStringLiteral("提示"));
        return;
    }
    QStringList numbers;
    for (int i = 0; i < m_recipients->count(); ++i)
        numbers << m_recipients->item(i)->text();
    // An empty time means that the message is not scheduled. The date and time boxes count only
    // while the check box is ticked, and are joined as yyyy-MM-dd hh:mm:ss.
    const QString sendTime = m_timed->isChecked()
        ? m_date->date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + m_time->time().toString(QStringLiteral("hh:mm:ss"))
        : QString();
    (void)SendSms(numbers, text, sendTime, this);
}

// Stores the current message text as a phrase under the operator's name; choosePhrase offers a
// dialog for picking a text. An empty text is refused before the database is used.
void TFormSendSMS::savePhrase()
{
    const QString text = m_text->toPlainText();
    if (text.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("请先填写[发送内容]!"), QStringLiteral("提示"));
        return;
    }
    if (const Outcome saved = SavePhrase(FormDM->MainConnection, text, CurrentOperatorName); !saved)
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
    else
        ui::ShowMsg(this, QStringLiteral("保存成功!"), QStringLiteral("提示"));
}

// A chosen phrase replaces the whole message. Cancelling, or accepting without a text, leaves the
// message as it was.
void TFormSendSMS::choosePhrase()
{
    TFormSendSMS_Choice dialog(this);
    if (dialog.exec() == QDialog::Accepted && !dialog.chosenText().isEmpty())
        m_text->setPlainText(dialog.chosenText());
}

// The part number indexes the array below: 0 name, 1 address, 2 telephone, so part 1 inserts "
// 地址：" followed by the address. The contact is read at each call, and the text goes in at the
// cursor, replacing a selection if there is one.
void TFormSendSMS::insertCompany(int part)
{
    const CompanyContact company = ReadCompanyContact(FormDM->MainConnection);
    const QString inserted[] = {QStringLiteral(" ") + company.shortName, QStringLiteral(" 地址：") + company.address,
                                QStringLiteral(" 电话：") + company.phone};
    m_text->insertPlainText(inserted[part]);
}

// Stores the page size under the form's name, from where the constructor reads it next time; 0 for
// no paging is stored as well. Accepting the event lets the window delete itself.
void TFormSendSMS::closeEvent(QCloseEvent *event)
{
    StorePickerPageSize(FormName, m_paging.pageSize);
    SQL_SMS.close();
    event->accept();
}

// F1 jumps to the search box, as its label says. Other keys go to QWidget, so their normal
// handling is kept.
void TFormSendSMS::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        m_filterText->setFocus();
        return;
    }
    QWidget::keyPressEvent(event);
}
