/*
 * Empties the ticked dictionary tables of an account set that is not yet enabled, and through a
 * separate button deletes disabled goods that nothing uses. The constructor builds the controls
 * first and then fills the tick list from the database. A clearing passes the refusal checks and
 * two questions, then backs up, logs the backup and clears, all carried in one Outcome so that the
 * first failure stops the steps after it. Result messages are shown after the wait cursor's block
 * has ended.
 */
#include "accountsets/forms/FormZT_Clear.h"
#include "accountsets/Backups.h"
#include "accountsets/forms/TableTickList.h"
#include "core/DataModule.h"
#include "core/OperationLog.h"
#include "core/Rights.h"
#include "core/SetPresence.h"
#include "core/Settings.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");

} // namespace

TFormZT_Clear::TFormZT_Clear(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZT_Clear"));
    setWindowTitle(QStringLiteral("帐套数据清理"));
    buildControls();
    const Result<QList<DictionaryTable>> tables = LoadDictionaryTables(FormDM->MainConnection, true);
    if (!tables)
        ui::ShowError(this, QStringLiteral("读取数据表字典失败！"), tables.message(), ui::IconWarning);
    // A failed read gives an empty list and the dialog still opens; the goods button does not
    // depend on the list.
    Tables->setTables(tables ? tables.value() : QList<DictionaryTable>());
}

void TFormZT_Clear::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    AddStartExitButtons(this, layout, &tbStart, &tbExit);
    auto *note = new QLabel(QStringLiteral("    该操作用于清理帐套中现有数据，以便用户重建自己的帐套。为确保数据安全，在清理前您应对现有帐套进行备份，以防万一！！！"), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    Tables = new TableTickList(TableCategories(false), QStringLiteral("被清理数据类型"), this);
    layout->addWidget(Tables, 1);
    // The warning appears only when category 1 is ticked, not when it is unticked, and it leaves
    // the tick in place.
    connect(Tables, &TableTickList::categoryClicked, this, [this](const QString &category, bool ticked) {
        if (ticked && category == QLatin1String("1"))
            ui::ShowMsg(this, QStringLiteral("建议非特殊情况不要选择[基础数据]项,否则会大大增加您建帐的工作量！"), ui::DefaultCaption, ui::IconWarning);
    });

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

// Clearing is for the administrator alone, on a set not enabled, with nobody else in it.
bool TFormZT_Clear::refusedForClearing()
{
    // The tests run in this order, so the query for other users is made only for an administrator
    // on a set not enabled. If that query fails, its message becomes the refusal: not knowing
    // counts as somebody being there.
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
    // Nothing ticked ends the run here, before a backup is written.
    const QStringList tables = Tables->tickedTables();
    if (tables.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("帐套数据清理成功！"));
        return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("将清空所选的%1个数据表，清理前系统将自动备份当前帐套。\n\n您确信要继续吗?").arg(tables.size()), Caption))
        return;
    // The name is built from the current time, so it is made once and reused for the file, the
    // backup log, the operation log and backupPath().
    const QString path = DefaultBackupFolder() + ClearingBackupFileName(CurrentAccountSet, QDateTime::currentDateTime());
    Outcome done;
    {
        ui::WaitCursor wait;
        ProgressBar1->setRange(0, 2);
        // The tables are cleared only if the folder exists or could be made, the backup was
        // written and its log row was added. Keep this order: the backup must hold the rows that
        // ClearTables removes.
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
    // Set only after a successful clearing; a failed run keeps the earlier value.
    m_backupPath = path;
    WriteLog(QStringLiteral("帐套数据清理：") + tables.join(QLatin1Char(',')) + QStringLiteral("；清理前备份：") + path);
    ui::ShowMsg(this, QStringLiteral("帐套数据清理成功！"));
}

void TFormZT_Clear::deleteGoodsClick()
{
    if (OtherRightDenied(this, QStringLiteral("SJQL")) || !ui::AskYesNo(this, QStringLiteral("您确信要删除吗?"), Caption))
        return;
    // Declared outside the block, with a failure as its starting value, so that the result
    // outlives the wait cursor.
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
