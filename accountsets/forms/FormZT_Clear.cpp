#include "accountsets/forms/FormZT_Clear.h"
#include "accountsets/Backups.h"
#include "core/DataModule.h"
#include "core/OperationLog.h"
#include "core/Rights.h"
#include "core/SetPresence.h"
#include "core/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");
constexpr int TickColumn = 2;

const std::pair<const char *, const char *> Categories[] = {
    {"1", "基础数据"}, {"2", "业务数据"}, {"3", "库存数据"}, {"4", "帐务数据"}, {"6", "资产数据"}, {"7", "工资数据"}, {"8", "期初数据"},
};

} // namespace

TFormZT_Clear::TFormZT_Clear(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZT_Clear"));
    setWindowTitle(QStringLiteral("帐套数据清理"));
    buildControls();
    loadList();
}

void TFormZT_Clear::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    tbStart = new QPushButton(QStringLiteral("开始[&K]"), this);
    tbStart->setObjectName(QStringLiteral("tbStart"));
    tbExit = new QPushButton(QStringLiteral("退出[&E]"), this);
    tbExit->setObjectName(QStringLiteral("tbExit"));
    tools->addWidget(tbStart);
    tools->addWidget(tbExit);
    tools->addStretch();
    layout->addLayout(tools);
    auto *note = new QLabel(QStringLiteral("    该操作用于清理帐套中现有数据，以便用户重建自己的帐套。为确保数据安全，在清理前您应对现有帐套进行备份，以防万一！！！"), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *kinds = new QGroupBox(QStringLiteral("被清理数据类型"), this);
    auto *grid = new QGridLayout(kinds);
    int position = 0;
    for (const auto &[category, caption] : Categories) {
        auto *box = new QCheckBox(QString::fromUtf8(caption), kinds);
        box->setObjectName(QStringLiteral("Category") + QLatin1String(category));
        CategoryBoxes.insert(QLatin1String(category), box);
        grid->addWidget(box, position / 4, position % 4);
        ++position;
        connect(box, &QCheckBox::clicked, this, [this, code = QString::fromLatin1(category)](bool ticked) {
            if (ticked && code == QLatin1String("1"))
                ui::ShowMsg(this, QStringLiteral("建议非特殊情况不要选择[基础数据]项,否则会大大增加您建帐的工作量！"), ui::DefaultCaption, ui::IconWarning);
            tickCategory(code, ticked);
        });
    }
    layout->addWidget(kinds);

    DBGridEh1 = new QTableWidget(0, 4, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setHorizontalHeaderLabels({QStringLiteral("表名"), QStringLiteral("表说明"), QStringLiteral("选中"), QStringLiteral("类别")});
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(DBGridEh1, 1);

    auto *bottom = new QHBoxLayout;
    ButtonGoods = new QPushButton(QStringLiteral("删除未启用且未在业务单据中使用的商品资料"), this);
    ButtonGoods->setObjectName(QStringLiteral("ButtonGoods"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    bottom->addWidget(ButtonGoods);
    bottom->addWidget(ProgressBar1, 1);
    layout->addLayout(bottom);
    resize(640, 520);

    connect(tbStart, &QPushButton::clicked, this, &TFormZT_Clear::tbStartClick);
    connect(tbExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonGoods, &QPushButton::clicked, this, &TFormZT_Clear::deleteGoodsClick);
}

void TFormZT_Clear::loadList()
{
    const Result<QList<ClearableTable>> tables = LoadClearableTables(FormDM->MainConnection);
    m_tables = tables ? tables.value() : QList<ClearableTable>();
    if (!tables)
        ui::ShowError(this, QStringLiteral("读取数据表字典失败！"), tables.message(), ui::IconWarning);
    DBGridEh1->setRowCount(int(m_tables.size()));
    for (int r = 0; r < m_tables.size(); ++r) {
        DBGridEh1->setItem(r, 0, new QTableWidgetItem(m_tables[r].name));
        DBGridEh1->setItem(r, 1, new QTableWidgetItem(m_tables[r].description));
        auto *tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        tick->setCheckState(Qt::Unchecked);
        DBGridEh1->setItem(r, TickColumn, tick);
        DBGridEh1->setItem(r, 3, new QTableWidgetItem(m_tables[r].category));
    }
}

void TFormZT_Clear::tickCategory(const QString &category, bool ticked)
{
    for (int r = 0; r < m_tables.size(); ++r)
        if (m_tables[r].category == category)
            DBGridEh1->item(r, TickColumn)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QStringList TFormZT_Clear::tickedTables() const
{
    QStringList tables;
    for (int r = 0; r < m_tables.size(); ++r)
        if (DBGridEh1->item(r, TickColumn)->checkState() == Qt::Checked)
            tables << m_tables[r].name;
    return tables;
}

// Clearing is for the administrator alone, on a set not enabled, with nobody else in it.
bool TFormZT_Clear::refusedForClearing()
{
    QString refusal;
    if (AccountSetEnabled)
        refusal = QStringLiteral("该帐套已启用，不能再执行数据清理操作！");
    else if (!IsAdministrator())
        refusal = QStringLiteral("只有系统管理员(admin)才能执行数据清理操作！");
    else if (const Result<bool> others = OthersInAccountSet(FormDM->MainConnection); !others || others.value())
        refusal = others ? QStringLiteral("其他用户正在使用当前帐套，请让他们先退出后再清理！") : others.message();
    if (!refusal.isEmpty()) {
        ui::ShowMsg(this, refusal, ui::DefaultCaption, ui::IconWarning);
        return true;
    }
    return OtherRightDenied(this, QStringLiteral("SJQL"));
}

void TFormZT_Clear::tbStartClick()
{
    if (refusedForClearing() || !ui::AskYesNo(this, QStringLiteral("您确信要清理吗?"), Caption))
        return;
    const QStringList tables = tickedTables();
    if (tables.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("帐套数据清理成功！"));
        return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("将清空所选的%1个数据表，清理前系统将自动备份当前帐套。\n\n您确信要继续吗?").arg(tables.size()), Caption))
        return;
    const QString path = DefaultBackupFolder() + ClearingBackupFileName(CurrentAccountSet, QDateTime::currentDateTime());
    Outcome done;
    {
        ui::WaitCursor wait;
        ProgressBar1->setRange(0, 2);
        done = QDir().mkpath(DefaultBackupFolder()) ? WriteBackupFile(FormDM->MainConnection, path, CurrentAccountSet, this)
                                                    : Outcome::failure(QStringLiteral("不能建立文件夹") + DefaultBackupFolder());
        if (done)
            done = AddBackupLog(FormDM->MainConnection, path);
        ProgressBar1->setValue(1);
        if (done)
            done = ClearTables(FormDM->MainConnection, tables);
        ProgressBar1->setValue(0);
    }
    if (!done) {
        ui::ShowError(this, QStringLiteral("帐套数据清理失败！"), done.message(), ui::IconWarning);
        return;
    }
    m_backupPath = path;
    WriteLog(QStringLiteral("帐套数据清理：") + tables.join(QLatin1Char(',')) + QStringLiteral("；清理前备份：") + path);
    ui::ShowMsg(this, QStringLiteral("帐套数据清理成功！"));
}

void TFormZT_Clear::deleteGoodsClick()
{
    if (OtherRightDenied(this, QStringLiteral("SJQL")) || !ui::AskYesNo(this, QStringLiteral("您确信要删除吗?"), Caption))
        return;
    Result<int> deleted = Outcome::failure(QString());
    {
        ui::WaitCursor wait;
        deleted = DeleteUnusedDisabledGoods(FormDM->MainConnection);
    }
    if (!deleted) {
        ui::ShowError(this, QStringLiteral("删除失败！"), deleted.message(), ui::IconWarning);
        return;
    }
    ui::ShowMsg(this, QStringLiteral("删除成功！"));
}
