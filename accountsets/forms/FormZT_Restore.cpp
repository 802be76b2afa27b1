/*
 * Lists the logged backups with tick boxes, deletes the ticked ones and restores a chosen file
 * over the current database. reloadList fills m_rows and the grid together, and the other methods
 * rely on grid row r being m_rows[r]. Ticking, double-clicking, browsing and typing all end in
 * Edit_File, which is the one place restore takes its file from. Deleting goes by the ticks
 * instead, and both actions reload the list afterwards. restored() tells the caller whether the
 * data was replaced.
 */
#include "accountsets/forms/FormZT_Restore.h"
#include "core/DataModule.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *created = new QPushButton(text, parent);
    created->setObjectName(name);
    return created;
}

} // namespace

TFormZT_Restore::TFormZT_Restore(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZT_Restore"));
    setWindowTitle(QStringLiteral("数据恢复"));
    buildControls();
    // Fills the grid, so it must follow buildControls.
    reloadList();
    InstallEnterToTab(this);
}

void TFormZT_Restore::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    DBGridEh1 = new QTableWidget(0, 5, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setHorizontalHeaderLabels({QStringLiteral("选择"), QStringLiteral("备份时间"), QStringLiteral("备份文件"),
                                          QStringLiteral("机器号"), QStringLiteral("操作员")});
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // This stops editing of the texts only. The tick boxes still work, since they depend on the
    // item flags set in reloadList.
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(DBGridEh1);

    auto *log = new QGroupBox(QStringLiteral("备份日志"), this);
    auto *logButtons = new QHBoxLayout(log);
    ButtonAll = button(log, QStringLiteral("ButtonAll"), QStringLiteral("全选"));
    ButtonNone = button(log, QStringLiteral("ButtonNone"), QStringLiteral("全撤"));
    ButtonDelete = button(log, QStringLiteral("ButtonDelete"), QStringLiteral("删除备份日志及文件[&D]"));
    for (QPushButton *b : {ButtonAll, ButtonNone, ButtonDelete})
        logButtons->addWidget(b);
    layout->addWidget(log);

    auto *restoreBox = new QGroupBox(QStringLiteral("恢复备份"), this);
    auto *restoreRow = new QHBoxLayout(restoreBox);
    restoreRow->addWidget(new QLabel(QStringLiteral("备件文件："), restoreBox));
    Edit_File = new QLineEdit(restoreBox);
    Edit_File->setObjectName(QStringLiteral("Edit_File"));
    Edit_File->setMaxLength(255);
    restoreRow->addWidget(Edit_File, 1);
    ButtonBrowse = button(restoreBox, QStringLiteral("ButtonBrowse"), QStringLiteral("浏览..."));
    ButtonRestore = button(restoreBox, QStringLiteral("ButtonRestore"), QStringLiteral("恢复[&H]"));
    ButtonExit = button(restoreBox, QStringLiteral("ButtonExit"), QStringLiteral("退出[&E]"));
    for (QPushButton *b : {ButtonBrowse, ButtonRestore, ButtonExit})
        restoreRow->addWidget(b);
    layout->addWidget(restoreBox);
    resize(760, 420);

    connect(ButtonAll, &QPushButton::clicked, this, [this] { setAllTicks(true); });
    connect(ButtonNone, &QPushButton::clicked, this, [this] { setAllTicks(false); });
    connect(ButtonDelete, &QPushButton::clicked, this, &TFormZT_Restore::deleteTicked);
    connect(ButtonBrowse, &QPushButton::clicked, this, &TFormZT_Restore::browse);
    connect(ButtonRestore, &QPushButton::clicked, this, &TFormZT_Restore::restore);
    connect(ButtonExit, &QPushButton::clicked, this, &QDialog::reject);
    // Ticking a row or double-clicking it puts its file into the file box.
    connect(DBGridEh1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Only a tick being set counts, so unticking a row leaves the file box as it is. With
        // several rows ticked one by one, the box holds the file of the last one.
        if (item->column() == 0 && item->checkState() == Qt::Checked)
            Edit_File->setText(m_rows.value(item->row()).file);
    });
    // value() gives a default row for an index outside m_rows, where the index operator would not
    // allow it.
    connect(DBGridEh1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { Edit_File->setText(m_rows.value(row).file); });
}

// Reads the log afresh and rebuilds each row, which drops all ticks. A failed read is reported and
// leaves an empty list, so rows from an earlier read cannot be ticked or deleted.
void TFormZT_Restore::reloadList()
{
    const Result<QList<BackupLogRow>> rows = LoadBackupLog(FormDM->MainConnection);
    m_rows = rows ? rows.value() : QList<BackupLogRow>();
    if (!rows)
        ui::ShowError(this, QStringLiteral("读取备份日志失败！"), rows.message(), ui::IconWarning);
    // Filling the cells would otherwise emit itemChanged for each of them and run the handler that
    // writes the file box.
    const QSignalBlocker quiet(DBGridEh1);
    DBGridEh1->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        auto *tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tick->setCheckState(Qt::Unchecked);
        DBGridEh1->setItem(r, 0, tick);
        const BackupLogRow &row = m_rows[r];
        const QStringList texts{row.time.toString(QStringLiteral("yyyy-MM-dd hh:mm")), row.file, row.computer, row.operatorCode};
        // Column 0 holds the tick, so the texts move one to the right: the time, at c = 0, goes to
        // column 1 and the operator, at c = 3, to column 4. The table takes ownership of the
        // items.
        for (int c = 0; c < texts.size(); ++c)
            DBGridEh1->setItem(r, c + 1, new QTableWidgetItem(texts[c]));
    }
}

void TFormZT_Restore::setAllTicks(bool ticked)
{
    // Without the blocker, ticking all rows would put each file in turn into the file box and
    // leave the last row's file there, replacing what the user had chosen.
    const QSignalBlocker quiet(DBGridEh1);
    for (int r = 0; r < DBGridEh1->rowCount(); ++r)
        DBGridEh1->item(r, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Pairs grid rows with m_rows by index, so the grid must not be sorted or changed apart from
// m_rows. With rows 0, 2 and 5 ticked, the result holds 5, 2, 0.
QList<BackupLogRow> TFormZT_Restore::tickedRows() const
{
    QList<BackupLogRow> rows;
    for (int r = DBGridEh1->rowCount() - 1; r >= 0; --r) // from the last row to the first
        if (DBGridEh1->item(r, 0)->checkState() == Qt::Checked)
            rows << m_rows[r];
    return rows;
}

// Does nothing when no row is ticked, without asking. Otherwise it hands the rows to
// DeleteBackupLogs with the folders in which backup files are expected.
void TFormZT_Restore::deleteTicked()
{
    const QList<BackupLogRow> rows = tickedRows();
    if (rows.isEmpty() || !ui::AskYesNo(this, QStringLiteral("您确信要删除吗?"), Caption))
        return;
    const BackupSettings settings = LoadBackupSettings();
    QStringList folders{DefaultBackupFolder(), LocalBackupFolder(settings.localFolder)};
    // The shared folder counts only when both the server and the share are set, so the list has
    // two or three folders.
    if (!settings.serverName.isEmpty() && !settings.shareName.isEmpty())
        folders << RemoteBackupFolder(settings.serverName, settings.shareName);
    // There are three outcomes: an error, a list of files left on disk because they lie outside
    // these folders, or an empty list, which needs no message.
    const Result<QStringList> kept = DeleteBackupLogs(FormDM->MainConnection, rows, folders);
    if (!kept)
        ui::ShowError(this, QStringLiteral("删除备份日志失败！"), kept.message(), ui::IconWarning);
    else if (!kept->isEmpty())
        ui::ShowMsg(this, QStringLiteral("以下文件不在备份文件夹中，只删除了备份日志，文件未删除：\n") + kept->join(QLatin1Char('\n')),
                    ui::DefaultCaption, ui::IconWarning);
    // Runs after a failure too, so the grid shows what the log holds now.
    reloadList();
}

void TFormZT_Restore::browse()
{
    // An empty name means nothing was chosen, and the path already in the box is kept.
    const QString file = ui::OpenFileName(this, QStringLiteral("选择备份文件"), DefaultBackupFolder(), QStringLiteral("备份文件 (*.bak)"));
    if (!file.isEmpty())
        Edit_File->setText(file);
}

// The checks that need no answer come first, so the user is asked to confirm only when the file
// exists and no child window is open. Each refusal returns before anything is changed.
void TFormZT_Restore::restore()
{
    const QString file = Edit_File->text().trimmed();
    if (file.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("请选择备件文件！"), ui::DefaultCaption, ui::IconNone);
        return;
    }
    if (!QFileInfo(file).isFile()) {
        ui::ShowMsg(this, QStringLiteral("备件文件[") + file + QStringLiteral("]不存在！"), ui::DefaultCaption, ui::IconNone);
        return;
    }
    // Windows of the program keep rows of the data about to be replaced.
    if (OpenChildWindowCount() > 0) {
        ui::ShowMsg(this, QStringLiteral("[数据恢复]前，请先关闭所有已打开的窗口!"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("执行恢复后，当前数据库[") + CurrentDatabase + QStringLiteral("]的数据将被删除！\n\n您确信要恢复吗?"), Caption))
        return;
    Outcome done;
    {
        ui::WaitCursor wait;
        // Closed before the restore starts, so that these queries are not held open across the
        // replacement of the data.
        FormDM->closeScratchQueries();
        done = RestoreBackupFile(FormDM->MainConnection, file, this);
    }
    if (!done) {
        ui::ShowError(this, QStringLiteral("数据恢复失败！"), done.message(), ui::IconWarning);
        return;
    }
    // Set after a success only and not reset, so a later failed restore in the same window still
    // leaves restored() true.
    m_restored = true;
    ui::ShowMsg(this, QStringLiteral("数据恢复成功！"));
    // The log is read over the connection whose data was just replaced, so the rows can differ
    // from those shown before.
    reloadList();
}
