/*
 * Edits the list of account sets in the registry table GG_ZT and runs maintenance on the current
 * set's database. Open() makes sure the registry is open, asks for a password and runs the window.
 * The grid and the bound boxes share the current row of SQL_GG_ZT, whose events keep them in step;
 * leaving a box posts the row, and a post saves the list. While m_applyingRule is set, these
 * reactions are held back so that a rule can change several rows. The database buttons post first
 * and then work on a row read back from the registry.
 */
#include "core/forms/FormZT_Setup.h"
#include "core/AccountConnect.h"
#include "core/AccountDbCreation.h"
#include "core/AccountSetup.h"
#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/Login.h"
#include "core/Secrets.h"
#include "core/WindowControls.h"
#include "core/forms/FormLogin.h"
#include "platform/db/DatasetModel.h"
#include "platform/net/HostAddresses.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString Caption = QStringLiteral("提示：");
const QString WindowCaption = QStringLiteral("帐套管理(配置)");

// The grid's columns. The kind appears twice, as two check boxes; a check-box column is ticked
// when the value's being non-zero matches that of checkedValue.
struct GridColumn {
    const char *field = nullptr;
    QString title;
    int checkedValue = -1; // -1: a plain column
};

// The order here is the grid's column order: openList passes the same fields to the source model,
// and the proxy finds titles and check boxes by column index. DBType 0 ticks the SQLite box, any
// other value the PostgreSQL box.
const QList<GridColumn> &gridColumns()
{
    static const QList<GridColumn> columns = {
        {"XH", QStringLiteral("序号")},
        {"MC", QStringLiteral("帐套名称")},
        {"RQ", QStringLiteral("建立日期")},
        {"DBType", QStringLiteral("数据库类型:SQLite"), 0},
        {"DBType", QStringLiteral("数据库类型:PostgreSQL"), 1},
        {"TimeOut", QStringLiteral("链接超时(秒)")},
        {"Default", QStringLiteral("默认帐套"), 1},
        {"ZTType", QStringLiteral("总店帐套"), 0},
        {"Detail", QStringLiteral("说明")},
    };
    return columns;
}

// The registry grid over the list's model: the designed titles, the yes/no columns as check
// boxes and the date without its time, as yyyy-MM-dd like every grid's.
class RegistryGridModel : public QIdentityProxyModel {
public:
    RegistryGridModel(db::DatasetModel *source, QObject *parent) : QIdentityProxyModel(parent), m_source(source)
    {
        setSourceModel(source);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // value() yields a default column for an index out of range, which then counts as a plain
        // one.
        const GridColumn column = gridColumns().value(index.column());
        if (column.checkedValue >= 0) {
            if (role == Qt::CheckStateRole)
                return ticked(index, column) ? Qt::Checked : Qt::Unchecked;
            // Without this the stored number would be drawn beside the check box.
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return {};
        }
        if (role == Qt::DisplayRole && qstrcmp(column.field, "RQ") == 0) {
            // The first ten characters of the stored text are taken as the date, so "2024-03-05
            // 00:00:00" shows as "2024-03-05". Text that is not such a date is shown as stored.
            const QString stored = QIdentityProxyModel::data(index, Qt::EditRole).toString();
            const QDate date = QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"));
            return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : stored;
        }
        return QIdentityProxyModel::data(index, role);
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        const GridColumn column = gridColumns().value(index.column());
        if (column.checkedValue < 0 || role != Qt::CheckStateRole)
            return QIdentityProxyModel::setData(index, value, role);
        db::Dataset *sets = m_source->dataset();
        // field() below works on the current record, so the ticked row must become current first.
        // Records count from 1, grid rows from 0.
        if (!sets->setRecNo(index.row() + 1))
            return false;
        const bool tick = value.toInt() == Qt::Checked;
        // Ticking the SQLite box (checkedValue 0) compares true with false and stores 0; unticking
        // it stores 1. The PostgreSQL box works the other way round: ticked 1, unticked 0. As both
        // boxes show one field, clicking either flips both.
        sets->field(m_source->fieldAt(index.column())).setValue(tick == (column.checkedValue != 0) ? 1 : 0);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
        // An editable check-box column trades its text editor for a clickable box; a column that
        // is not editable stays unclickable.
        if (gridColumns().value(index.column()).checkedValue >= 0 && flags.testFlag(Qt::ItemIsEditable))
            flags = (flags & ~Qt::ItemIsEditable) | Qt::ItemIsUserCheckable;
        return flags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < gridColumns().size())
            return gridColumns()[section].title;
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    // Reads through valueAt by row, so painting the grid does not move the current record. Only
    // zero against non-zero counts: a DBType of 2 ticks the same box as 1.
    bool ticked(const QModelIndex &index, const GridColumn &column) const
    {
        const int value = m_source->dataset()->valueAt(index.row(), m_source->fieldAt(index.column())).toInt();
        return (value != 0) == (column.checkedValue != 0);
    }

    db::DatasetModel *m_source;
};

QPushButton *pushButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Otherwise Enter in one of the boxes could press a button, even one that creates a database.
    button->setAutoDefault(false);
    return button;
}

// Asks for the password that opens the window for the chosen set; a refusal has been shown.
bool administratorConfirmed(QWidget *parent, const AccountSetRow *chosen)
{
    // A connection of its own, apart from MainConnection. It goes to SetupPasswordFor and again to
    // SetupPasswordAccepted, so it must live across the prompt.
    db::Connection account;
    SetupPassword kind;
    {
        // The block ends the wait cursor before the password prompt appears.
        ui::WaitCursor wait;
        kind = SetupPasswordFor(account, chosen);
    }
    // The prompt below reads chosen->name, so the null passed for an empty list depends on
    // SetupPasswordFor answering None.
    if (kind == SetupPassword::None)
        return true;
    const QString prompt = kind == SetupPassword::AccountSet
        ? QStringLiteral("请输入帐套[") + chosen->name + QStringLiteral("]的系统管理员(admin)密码：")
        : QStringLiteral("帐套[") + chosen->name + QStringLiteral("]的数据库不能打开，请输入系统管理员的初始密码：");
    const std::optional<QString> typed = ui::InputLine(parent, WindowCaption, prompt, {}, true);
    // A cancelled prompt refuses entry without a message.
    if (!typed)
        return false;
    if (SetupPasswordAccepted(account, kind, *typed))
        return true;
    ui::ShowMsg(parent, QStringLiteral("密码不正确，不能进入帐套管理！"), Caption, ui::IconWarning);
    return false;
}

} // namespace

TFormZT_Setup::TFormZT_Setup(QWidget *parent, int currentSet) : QDialog(parent), SQL_GG_ZT(&FormDM->ZTConnection)
{
    setObjectName(QStringLiteral("FormZT_Setup"));
    setWindowTitle(WindowCaption);
    // Stays 0 without an ini file; the value is only handed on when a database is created.
    m_sizeColumns = DefaultIni ? DefaultIni->readInteger(QStringLiteral("Public"), QStringLiteral("CM_MAX"), 0) : 0;
    // The controls come before openList, which already uses the model, the grid and the pages.
    buildControls();
    openList(currentSet);
    InstallEnterToTab(this);
}

TFormZT_Setup::~TFormZT_Setup() = default;

// Returns false when the registry cannot be opened or the password is not accepted, and true once
// the window has been shown and closed, whatever was done in it.
bool TFormZT_Setup::Open(QWidget *parent, int chosenSet)
{
    if (!FormDM->ZTConnection.isOpen()) {
        if (const Outcome opened = OpenRegistry(); !opened) {
            ui::ShowError(parent, QStringLiteral("读取帐套配置信息失败！"), opened.message());
            return false;
        }
    }
    const QList<AccountSetRow> sets = ReadAccountSets(FormDM->ZTConnection);
    // Forces the wish into the list: with three sets, 5 becomes 2 and -1 becomes 0. An empty list
    // gives -1, for which no set is passed to the password check and the window starts at 0.
    const int chosen = sets.isEmpty() ? -1 : std::clamp(chosenSet, 0, int(sets.size()) - 1);
    if (!administratorConfirmed(parent, chosen < 0 ? nullptr : &sets[chosen]))
        return false;
    TFormZT_Setup window(parent, std::max(chosen, 0));
    window.exec();
    return true;
}

// Fills the login window's hook, so it must run before that window opens the setup. The combo box
// index serves as position in the registry list, which requires both to have the same order; a
// caller that is not a TFormLogin gets the first set.
void InstallAccountSetup()
{
    TFormLogin::OpenAccountSetup = [](QWidget *login) {
        const auto *dialog = qobject_cast<TFormLogin *>(login);
        TFormZT_Setup::Open(login, dialog ? dialog->ComboBox_ZT->currentIndex() : 0);
    };
}

// --- controls ----------------------------------------------------------------------------------------

void TFormZT_Setup::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildGrid(), 1);

    auto *nameRow = new QFormLayout;
    DBEdit_ZTMC = bindEdit("DBEdit_ZTMC", QStringLiteral("MC"), 30);
    nameRow->addRow(QStringLiteral("帐套名称："), DBEdit_ZTMC);
    layout->addLayout(nameRow);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // There is a single button panel for both database pages; ShowDatabase moves it to the page in
    // use.
    ButtonPanel = buildButtonPanel();
    tsAccess = buildAccessPage();
    tsSQLServer = buildServerPage();
    tsHelp = buildHelpPage();
    PageControl1->addTab(tsAccess, QStringLiteral("文件数据库(SQLite)"));
    PageControl1->addTab(tsSQLServer, QStringLiteral("服务器数据库(PostgreSQL)"));
    PageControl1->addTab(tsHelp, QStringLiteral("操作方法"));
    layout->addWidget(PageControl1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    BitBtn1 = pushButton(this, "BitBtn1", QStringLiteral("退出[&E]"));
    bottom->addWidget(BitBtn1);
    layout->addLayout(bottom);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget *TFormZT_Setup::buildGrid()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new QHBoxLayout;
    auto toolButton = [&](QToolButton *&button, const char *name, const QString &text, const QString &hint) {
        button = new QToolButton(panel);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setToolTip(hint);
        navigator->addWidget(button);
    };
    toolButton(btAdd, "btAdd", QStringLiteral("+"), QStringLiteral("增加"));
    toolButton(btDelete, "btDelete", QStringLiteral("-"), QStringLiteral("删除"));
    navigator->addStretch();
    layout->addLayout(navigator);

    m_model = new db::DatasetModel(&SQL_GG_ZT, this);
    DBGridEh1 = new QTableView(panel);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(new RegistryGridModel(m_model, DBGridEh1));
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(DBGridEh1);

    connect(btAdd, &QToolButton::clicked, this, &TFormZT_Setup::btAddClick);
    connect(btDelete, &QToolButton::clicked, this, &TFormZT_Setup::btDeleteClick);
    // Carries the grid's selection to the dataset. The comparison stops the echo when
    // followCurrentRow has just set the grid from the dataset.
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (current.isValid() && current.row() + 1 != SQL_GG_ZT.recNo())
            SQL_GG_ZT.setRecNo(current.row() + 1);
    });
    // During a rule the current row may move several times; applyRule catches up once at the end.
    connect(&SQL_GG_ZT, &db::Dataset::currentChanged, this, [this] {
        if (!m_applyingRule)
            followCurrentRow();
    });
    // Picks up changes made outside the boxes, such as in a grid cell. The signal counts rows from
    // 0 and recNo from 1, and only the current row is on show in the boxes.
    connect(&SQL_GG_ZT, &db::Dataset::rowChanged, this, [this](int row) {
        if (!m_applyingRule && row == SQL_GG_ZT.recNo() - 1)
            refreshEdits();
    });
    return panel;
}

QWidget *TFormZT_Setup::buildAccessPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsAccess"));
    auto *layout = new QVBoxLayout(page);
    lbAccessFolder = new QLabel(QStringLiteral("数据库文件没有指定文件夹时存放在：") + QLatin1Char(' ') + AppDir + QStringLiteral("DATA"), page);
    lbAccessFolder->setObjectName(QStringLiteral("lbAccessFolder"));
    layout->addWidget(lbAccessFolder);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("数据库文件："), page));
    DBEdit_DBName1 = bindEdit("DBEdit_DBName1", QStringLiteral("DBName1"), 200);
    fileRow->addWidget(DBEdit_DBName1, 1);
    spBrowse = pushButton(page, "spBrowse", QStringLiteral("浏览..."));
    fileRow->addWidget(spBrowse);
    layout->addLayout(fileRow);
    layout->addWidget(new QLabel(QStringLiteral("文件数据库(SQLite)适用于单机使用。"), page));
    connect(spBrowse, &QPushButton::clicked, this, &TFormZT_Setup::spBrowseClick);
    return page;
}

QWidget *TFormZT_Setup::buildServerPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsSQLServer"));
    auto *layout = new QHBoxLayout(page);
    auto *fields = new QFormLayout;
    DBEdit_ServerName = bindEdit("DBEdit_ServerName", QStringLiteral("ServerName"), 50);
    // The hint sits under the field, so that the field keeps the width a server address needs.
    DBEdit_ServerName->setMinimumWidth(DBEdit_ServerName->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 30);
    auto *serverColumn = new QVBoxLayout;
    serverColumn->addWidget(DBEdit_ServerName);
    serverColumn->addWidget(new QLabel(QStringLiteral("-> 请填服务器名称、IP或IP伺服器帐号"), page));
    fields->addRow(QStringLiteral("服务器："), serverColumn);
    // A field separate from the file page's DBName1, so switching the database type back and forth
    // loses neither name.
    DBEdit_DBName2 = bindEdit("DBEdit_DBName2", QStringLiteral("DBName2"), 200);
    fields->addRow(QStringLiteral("数据库："), DBEdit_DBName2);
    DBEdit_UserID = bindEdit("DBEdit_UserID", QStringLiteral("UserID"), 50);
    fields->addRow(QStringLiteral("用户名："), DBEdit_UserID);
    // The last argument marks the field as secret: the box holds the plain text, the dataset the
    // protected form.
    DBEdit_UserPass = bindEdit("DBEdit_UserPass", QStringLiteral("UserPass"), 50, true);
    DBEdit_UserPass->setEchoMode(QLineEdit::Password);
    fields->addRow(QStringLiteral("密  码："), DBEdit_UserPass);
    btUserManager = pushButton(page, "btUserManager", QStringLiteral("服务器数据库登录用户维护"));
    fields->addRow(QString(), btUserManager);
    layout->addLayout(fields, 1);

    Memo1 = new QPlainTextEdit(page);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Filled once, when the page is built; an address that does not exist leaves its line blank.
    Memo1->setPlainText(QStringLiteral("计算机名：") + GetComputeName() + QStringLiteral("\n本  地IP：") + GetIp(0)
                        + QStringLiteral("\n互联网IP：") + GetIp(1));
    layout->addWidget(Memo1);
    connect(btUserManager, &QPushButton::clicked, this, &TFormZT_Setup::btUserManagerClick);
    return page;
}

QWidget *TFormZT_Setup::buildHelpPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsHelp"));
    auto *layout = new QVBoxLayout(page);
    auto *notes = new QLabel(QStringLiteral("1. 点击[+]增加帐套，点击[-]删除帐套(帐套的数据库不会被删除)。\n"
                                            "2. 填写帐套名称和数据库后，点击[创建正式数据库]建立不含商品、往来单位及其类别的空帐套，"
                                            "点击[创建演示数据库]建立带演示资料的帐套。\n"
                                            "3. 单机使用请选文件数据库(SQLite)；网络中多台计算机共用请选服务器数据库(PostgreSQL)。"),
                             page);
    notes->setWordWrap(true);
    layout->addWidget(notes);
    layout->addStretch();
    return page;
}

QWidget *TFormZT_Setup::buildButtonPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("ButtonPanel"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    btCreate0 = pushButton(panel, "btCreate0", QStringLiteral("创建正式数据库"));
    btCreate1 = pushButton(panel, "btCreate1", QStringLiteral("创建演示数据库"));
    btPublic = pushButton(panel, "btPublic", QStringLiteral("压缩修复数据库"));
    btUpdate = pushButton(panel, "btUpdate", QStringLiteral("升级数据库"));
    for (QPushButton *button : {btCreate0, btCreate1, btPublic, btUpdate})
        row->addWidget(button);
    row->addStretch();
    connect(btCreate0, &QPushButton::clicked, this, [this] { btCreateClick(false); });
    connect(btCreate1, &QPushButton::clicked, this, [this] { btCreateClick(true); });
    connect(btPublic, &QPushButton::clicked, this, &TFormZT_Setup::btPublicClick);
    connect(btUpdate, &QPushButton::clicked, this, &TFormZT_Setup::btUpdateClick);
    return panel;
}

// Binds a line edit to a field of the current row and registers it in m_edits for refreshEdits.
// The binding is captured by copy, so later growth of that list does not disturb it.
QLineEdit *TFormZT_Setup::bindEdit(const char *name, const QString &field, int maxLength, bool secret)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    const FieldEdit binding{edit, field, secret};
    m_edits << binding;
    // textEdited fires for the user's typing but not for setText, so refreshing a box does not
    // write back to the dataset.
    connect(edit, &QLineEdit::textEdited, this, [this, binding](const QString &text) { writeEdit(binding, text); });
    // Fires on Enter or when the box loses the focus, and so saves the row without a button.
    connect(edit, &QLineEdit::editingFinished, this, [this] { postRow(); });
    return edit;
}

// --- the list and the current row ------------------------------------------------------------------

void TFormZT_Setup::openList(int currentSet)
{
    // The list must be prepared before it is selected. If either step fails, the dataset stays
    // unopened, which is why other methods test isActive().
    const Outcome prepared = PrepareAccountSetList(FormDM->ZTConnection);
    if (!prepared || !SQL_GG_ZT.open(QStringLiteral("select * from GG_ZT order by XH"))) {
        ui::ShowError(this, QStringLiteral("读取帐套配置信息失败！"), prepared ? SQL_GG_ZT.lastError() : prepared.message());
        return;
    }
    QStringList fields;
    for (const GridColumn &column : gridColumns())
        fields << QLatin1String(column.field);
    m_model->setColumns(fields);
    // Every title shows whole; the rows' own texts may widen a column further.
    DBGridEh1->resizeColumnsToContents();
    // Waits for the open because the hooks are attached to the dataset's fields.
    watchFields();
    // currentSet counts from 0, records from 1. The explicit call after it fills boxes and pages
    // even when the move changes nothing.
    SQL_GG_ZT.setRecNo(currentSet + 1);
    followCurrentRow();
}

void TFormZT_Setup::watchFields()
{
    SQL_GG_ZT.field(QStringLiteral("XH")).info().readOnly = true;
    // The name stands in the tab title and the type decides which page is visible, so a change to
    // either redraws the pages.
    auto showPage = [this](db::Field &) {
        if (!m_applyingRule)
            ShowDatabase();
    };
    SQL_GG_ZT.field(QStringLiteral("MC")).info().onChange = showPage;
    SQL_GG_ZT.field(QStringLiteral("DBType")).info().onChange = showPage;
    // Only setting the mark starts the rule; clearing it does not, so the list may be left without
    // a default. The guard keeps changes made by KeepSingleDefault from starting the rule again.
    SQL_GG_ZT.field(QStringLiteral("Default")).info().onChange = [this](db::Field &mark) {
        if (!m_applyingRule && mark.asInteger() != 0)
            applyRule([this] { KeepSingleDefault(SQL_GG_ZT); });
    };
    SQL_GG_ZT.onNewRecord = [this](db::Dataset &sets) {
        // Without the flag, filling in the defaults would fire the change hooks above on a
        // half-filled row. The rollback restores the former value, so this also works inside a
        // running rule.
        const QScopedValueRollback hold(m_applyingRule, true);
        ApplyNewAccountSetDefaults(sets, QDate::currentDate());
    };
    // Every posted row is written at once, as the registry has no save button.
    SQL_GG_ZT.afterPost = [this](db::Dataset &) {
        // Posts made during a rule are not saved one by one; applyRule saves when the rule is
        // complete.
        if (!m_applyingRule)
            m_saved = saveList();
    };
}

// Brings grid, boxes and pages to the dataset's current record. The grid is touched only if its
// row differs, and keeps its column but never goes below 1, as column 0 is the read-only number;
// with no current cell, column -1 also becomes 1.
void TFormZT_Setup::followCurrentRow()
{
    const int row = SQL_GG_ZT.recNo() - 1;
    const QModelIndex current = DBGridEh1->currentIndex();
    if (row >= 0 && current.row() != row)
        DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(row, std::max(current.column(), 1)));
    refreshEdits();
    ShowDatabase();
}

// Loads the current row into the bound boxes; without a row they are emptied and disabled.
void TFormZT_Setup::refreshEdits()
{
    const bool hasRow = SQL_GG_ZT.isActive() && !SQL_GG_ZT.isEmpty();
    for (const FieldEdit &binding : m_edits) {
        binding.edit->setEnabled(hasRow);
        QString text = hasRow ? SQL_GG_ZT[binding.field].asString() : QString();
        // A stored secret that cannot be revealed shows as an empty box.
        if (binding.secret)
            text = RevealSecret(text, LegacySecret::Clear).value_or(QString());
        // Typing changes the field, which can lead back here. Setting an equal text again would
        // throw the cursor to the end in the middle of a word.
        if (binding.edit->text() != text)
            binding.edit->setText(text);
    }
    spBrowse->setEnabled(hasRow);
}

void TFormZT_Setup::writeEdit(const FieldEdit &binding, const QString &text)
{
    if (!SQL_GG_ZT.isActive() || SQL_GG_ZT.isEmpty())
        return;
    if (!binding.secret) {
        SQL_GG_ZT[binding.field].setText(text);
        return;
    }
    // The password is protected before it touches the dataset. If that fails, the field keeps its
    // former value and the user is told.
    const std::optional<QString> stored = ProtectSecret(text);
    if (!stored) {
        ui::ShowMsg(this, QStringLiteral("密码不能加密保存！"), Caption, ui::IconWarning);
        return;
    }
    SQL_GG_ZT[binding.field].setValue(*stored);
}

// Runs a change that spans several rows with the field, post and display reactions held back, then
// saves and refreshes once. The inner block matters: the flag must be restored before
// followCurrentRow, so that events from then on are handled as usual.
void TFormZT_Setup::applyRule(const std::function<void()> &rule)
{
    {
        const QScopedValueRollback hold(m_applyingRule, true);
        rule();
    }
    m_saved = saveList();
    followCurrentRow();
}

// Shows the page for the row's database type and hides the other, with the set's name in the tab.
// Without a row the file page is shown with an empty name.
void TFormZT_Setup::ShowDatabase()
{
    const bool hasRow = SQL_GG_ZT.isActive() && !SQL_GG_ZT.isEmpty();
    const bool server = hasRow && SQL_GG_ZT[QStringLiteral("DBType")].asInteger() != 0;
    QWidget *page = server ? tsSQLServer : tsAccess;
    PageControl1->setTabVisible(PageControl1->indexOf(server ? tsAccess : tsSQLServer), false);
    PageControl1->setTabVisible(PageControl1->indexOf(page), true);
    const QString name = hasRow ? SQL_GG_ZT[QStringLiteral("MC")].asString() : QString();
    PageControl1->setTabText(PageControl1->indexOf(page), QStringLiteral("请配置[") + name + QStringLiteral("]数据库"));
    // Adding the panel to the other page's layout also reparents it, so the parent tells where it
    // is now. Skipping the call leaves a panel already in place alone.
    if (ButtonPanel->parentWidget() != page)
        page->layout()->addWidget(ButtonPanel);
    // The caption follows the same zero or non-zero test by which btPublicClick chooses between
    // compacting and clearing the log.
    btPublic->setText(server ? QStringLiteral("清除数据库日志") : QStringLiteral("压缩修复数据库"));
    PageControl1->setCurrentWidget(page);
}

bool TFormZT_Setup::saveList()
{
    const Outcome saved = SaveAccountSets(FormDM->ZTConnection, SQL_GG_ZT);
    if (!saved)
        ui::ShowError(this, QStringLiteral("保存帐套配置失败！"), saved.message());
    return saved.ok();
}

// Posts the current row; the afterPost hook does the saving and records the result in m_saved.
bool TFormZT_Setup::postRow()
{
    if (!SQL_GG_ZT.post())
        return false;
    // A save that failed earlier leaves the flag false, so it is tried again here even if the post
    // had nothing new.
    if (!m_saved)
        m_saved = saveList();
    return m_saved;
}

// Gives the database buttons the row as the registry holds it, not as it looks on screen, and
// returns false if it could not be posted and saved.
bool TFormZT_Setup::takeRow(AccountSetRow &row)
{
    if (!postRow())
        return false;
    const int position = SQL_GG_ZT.recNo() - 1;
    // Found by position, so ReadAccountSets must return the sets in the grid's order. An empty
    // list yields a default row, and the method still returns true.
    row = position >= 0 ? ReadAccountSets(FormDM->ZTConnection).value(position) : AccountSetRow();
    return true;
}

void TFormZT_Setup::done(int result)
{
    // Closing does not end the editing of a box by itself, so the open row is posted here. The
    // result does not hold up the closing, and a list that never opened is skipped.
    if (SQL_GG_ZT.isActive())
        postRow();
    SQL_GG_ZT.close();
    QDialog::done(result);
}

// --- the registry buttons ------------------------------------------------------------------------

void TFormZT_Setup::btAddClick()
{
    if (!SQL_GG_ZT.append())
        return;
    // The new-record hook filled the defaults with reactions held back, so the boxes and the page
    // are brought up to date here.
    followCurrentRow();
    DBEdit_ZTMC->setFocus();
}

void TFormZT_Setup::btDeleteClick()
{
    if (!SQL_GG_ZT.isActive() || SQL_GG_ZT.isEmpty())
        return;
    const QString name = SQL_GG_ZT[QStringLiteral("MC")].asString();
    if (!ui::AskYesNo(this, QStringLiteral("您确信要删除帐套[") + name + QStringLiteral("]吗？\n\n帐套的数据库不会被删除。")))
        return;
    // Removing and renumbering form one rule, so the list is not saved between the two with a gap
    // in its numbers.
    applyRule([this] {
        SQL_GG_ZT.remove();
        RenumberAccountSets(SQL_GG_ZT);
    });
}

void TFormZT_Setup::spBrowseClick()
{
    const QString path = FormDM->OpenDialog1(this, QStringLiteral("选择数据库"),
                                             QStringLiteral("数据库文件 (*.db);;所有文件 (*)"), AppDir + QStringLiteral("DATA"));
    if (path.isEmpty() || SQL_GG_ZT.isEmpty())
        return;
    // The path does not come from typing, so no editingFinished will follow and the row is posted
    // explicitly.
    SQL_GG_ZT[QStringLiteral("DBName1")].setValue(path);
    postRow();
}

// --- connecting the current set's database --------------------------------------------------------

bool TFormZT_Setup::ConnectAccessDB(const AccountSetRow &row, bool open)
{
    // The second check runs only for a non-empty path, so one message at most appears.
    const QString path = ResolveEmbeddedPath(row.dbName1);
    if (WarnIf(this, path.isEmpty(), QStringLiteral("[数据库]没有填写！"))
        || WarnIf(this, !QFileInfo::exists(path), QStringLiteral("数据库") + path + QStringLiteral("不存在！")))
        return false;
    // Closed even when the caller does not want it reopened: compactDatabase passes false to have
    // the file checked and this connection off it. A true result then means closed, not connected.
    FormDM->MainConnection.close();
    if (!open)
        return true;
    const Outcome connected =
        ConnectAccountSet(FormDM->MainConnection, row, {}, ServerTarget::AccountSet, QStringLiteral("数据库链接失败！原因："));
    if (!connected)
        ui::ShowMsg(this, connected.message(), ui::DefaultCaption, ui::IconError);
    return bool(connected);
}

// MissingServerField names the field to complain about; an empty name means that the row is
// complete.
bool TFormZT_Setup::serverFieldsFilled(const AccountSetRow &row)
{
    const QString missing = MissingServerField(row);
    return !WarnIf(this, !missing.isEmpty(), QLatin1Char('[') + missing + QStringLiteral("]没有填写！"));
}

// Any login is accepted: the server itself refuses what the login may not do.
bool TFormZT_Setup::ConnectSQLServerDB(const AccountSetRow &row)
{
    if (!serverFieldsFilled(row))
        return false;
    Outcome connected;
    {
        // The block restores the cursor before an error message is shown.
        ui::WaitCursor wait;
        connected = ConnectAccountSet(FormDM->MainConnection, row, ServerPasswordOf(row), ServerTarget::AccountSet);
    }
    if (!connected)
        ui::ShowMsg(this, connected.message(), ui::DefaultCaption, ui::IconError);
    return bool(connected);
}

// --- the database buttons --------------------------------------------------------------------------

void TFormZT_Setup::btCreateClick(bool demo)
{
    AccountSetRow row;
    // Only a server set needs the server fields; for a file set (dbType 0) that test is skipped.
    if (!takeRow(row) || (row.dbType != 0 && !serverFieldsFilled(row)))
        return;
    const QPushButton *button = demo ? btCreate1 : btCreate0;
    CreateAccountDatabase(this, row, ServerPasswordOf(row), demo, m_sizeColumns, button->text());
}

void TFormZT_Setup::btPublicClick()
{
    AccountSetRow row;
    if (!takeRow(row))
        return;
    if (row.dbType == 0)
        compactDatabase(row);
    else
        clearServerLog(row);
}

void TFormZT_Setup::compactDatabase(const AccountSetRow &row)
{
    // The question comes first, so answering no leaves MainConnection untouched. After a yes the
    // connection is closed and is not reopened here.
    if (!ui::AskYesNo(this, QStringLiteral("您确信要压缩修复数据库吗？"), QStringLiteral("提示")) || !ConnectAccessDB(row, false))
        return;
    Outcome compacted;
    {
        ui::WaitCursor wait;
        compacted = CompactDatabaseFile(ResolveEmbeddedPath(row.dbName1), AppDir + QStringLiteral("backup/"));
    }
    if (compacted)
        ui::ShowMsg(this, QStringLiteral("压缩修复数据库成功！"));
    else
        ui::ShowError(this, QStringLiteral("压缩修复数据库失败，"), compacted.message());
}

void TFormZT_Setup::clearServerLog(const AccountSetRow &row)
{
    // Connects before asking, so an unreachable server is reported without a pointless question.
    // MainConnection stays on this set even if the answer is no.
    if (!ConnectSQLServerDB(row) || !ui::AskYesNo(this, QStringLiteral("您确信客户端已经全部退出了吗?")))
        return;
    Outcome cleared;
    {
        ui::WaitCursor wait;
        cleared = ClearServerLog(FormDM->MainConnection);
    }
    if (cleared)
        ui::ShowMsg(this, QStringLiteral("清除数据库日志成功！已对数据库执行VACUUM整理。"));
    else
        ui::ShowError(this, QStringLiteral("清除数据库日志失败！"), cleared.message());
}

void TFormZT_Setup::btUpdateClick()
{
    AccountSetRow row;
    if (!takeRow(row))
        return;
    // Unlike compacting, the upgrade needs the file database open, hence true.
    const bool connected = row.dbType == 0 ? ConnectAccessDB(row, true) : ConnectSQLServerDB(row);
    if (!connected)
        return;
    // Set only once the connection stands, and reduced to two values: 0 for a file, 1 for any
    // server type.
    CurrentDbType = row.dbType == 0 ? 0 : 1;
    // The upgrade window is reached through a hook; while it is empty, a message takes its place.
    if (OpenUpdateDB)
        OpenUpdateDB(this);
    else
        ui::ShowMsg(this, QStringLiteral("升级数据库功能尚未提供。"));
}

// The button sits on the server page, which ShowDatabase hides for a file set, so the type is not
// tested here. The hook receives MainConnection itself, already connected to this set's server.
void TFormZT_Setup::btUserManagerClick()
{
    AccountSetRow row;
    if (!takeRow(row) || !ConnectSQLServerDB(row))
        return;
    if (OpenUserManager)
        OpenUserManager(this, FormDM->MainConnection);
    else
        ui::ShowMsg(this, QStringLiteral("数据库登录用户维护功能尚未提供。"));
}

// --- the host ------------------------------------------------------------------------------------------

QString TFormZT_Setup::GetComputeName()
{
    return net::LocalHostName();
}

// Counts from 0 through the IPv4 addresses that are not loopback. A position beyond the end gives
// an empty text: with one such address, GetIp(1) is empty.
QString TFormZT_Setup::GetIp(int which)
{
    QStringList addresses;
    for (const net::InterfaceAddress &address : net::LocalAddresses())
        if (address.ipv4 && !address.loopback)
            addresses << address.text;
    return addresses.value(which);
}
