/*
 * Lets the operator write a backup of the current account set, either to a folder on this computer
 * or to a share of the database server. The constructor fills the boxes from the saved settings,
 * and the mode buttons decide which boxes are enabled and which folder is used. A click on the
 * backup button checks the input, writes the file, copies it if asked and logs it last, stopping
 * at the first step that fails. The dialog stays open after a run, and the settings are saved when
 * it closes.
 */
#include "accountsets/forms/FormZT_Backup.h"
#include "accountsets/Backups.h"
#include "core/DataModule.h"
#include "core/DatabaseFiles.h"
#include "core/Numbering.h"
#include "core/WindowControls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Longest text in characters for each edit box here; QLineEdit also cuts longer text set from
// code.
constexpr int TextLimit = 255;

QLineEdit *limitedBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(TextLimit);
    return box;
}

// The remote copy to this computer goes beside the earlier ones, replacing a same-named one in one step.
Outcome copyToLocalFolder(const QString &source)
{
    // The file name is appended without a separator, so the folder text has to end in one.
    const QString folder = DefaultBackupFolder();
    if (!QDir().mkpath(folder))
        return Outcome::failure(QStringLiteral("不能建立文件夹") + folder);
    const QString target = folder + QFileInfo(source).fileName();
    // The copy grows under a second name, for example x.bak.part for x.bak, so a copy that breaks
    // off leaves an earlier x.bak untouched.
    const QString temp = target + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a part file left by an earlier run would block this
    // one.
    QFile::remove(temp);
    if (!QFile::copy(source, temp))
        return Outcome::failure(QStringLiteral("不能复制备份文件到") + folder);
    const Outcome replaced = ReplaceFileInOneStep(temp, target);
    // Clears the part file if the replacement failed and left it behind.
    QFile::remove(temp);
    return replaced;
}

} // namespace

// Reads the current account set, its database type and the server date from globals, so these must
// be set before the dialog is created.
TFormZT_Backup::TFormZT_Backup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZT_Backup"));
    setWindowTitle(QStringLiteral("数据备份"));
    buildControls();
    const BackupSettings settings = LoadBackupSettings();
    // Remote mode is offered for PostgreSQL only; with any other type the dialog opens in local
    // mode, whatever the saved settings say.
    const bool server = CurrentDbType == db::PostgreSQL;
    (server && !settings.localMode ? RadioRemote : RadioLocal)->setChecked(true);
    CheckCopy->setChecked(server && settings.copyToLocal);
    RadioRemote->setEnabled(server);
    LabelRemote->setEnabled(server);
    Edit_FileName->setText(DefaultBackupFileName(CurrentAccountSet, ServerToday));
    Edit_Server->setText(settings.serverName);
    Edit_Share->setText(settings.shareName);
    Edit_Path->setText(settings.localFolder);
    // Needed even after the radio button was set: checking RadioRemote when neither was checked
    // does not toggle RadioLocal, whose signal is the only one connected.
    applyMode();
    InstallEnterToTab(this);
}

void TFormZT_Backup::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *names = new QFormLayout;
    Edit_FileName = limitedBox(this, QStringLiteral("Edit_FileName"));
    names->addRow(QStringLiteral("备件文件名称："), Edit_FileName);
    layout->addLayout(names);

    RadioLocal = new QRadioButton(QStringLiteral("本地备份。备份文件写在本机，适用于嵌入式帐套和服务器帐套。"), this);
    RadioLocal->setObjectName(QStringLiteral("RadioLocal"));
    layout->addWidget(RadioLocal);
    layout->addWidget(new QLabel(QStringLiteral("    系统默认的备份文件存放位置是 ") + DefaultBackupFolder(), this));
    auto *local = new QFormLayout;
    Edit_Path = limitedBox(this, QStringLiteral("Edit_Path"));
    FolderPicker = new QToolButton(this);
    FolderPicker->setObjectName(QStringLiteral("FolderPicker"));
    FolderPicker->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(Edit_Path);
    pathRow->addWidget(FolderPicker);
    local->addRow(QStringLiteral("备份文件存放位置："), pathRow);
    layout->addLayout(local);

    RadioRemote = new QRadioButton(QStringLiteral("异地备份。当数据库服务器不在本机时使用，仅适用于服务器帐套。"), this);
    RadioRemote->setObjectName(QStringLiteral("RadioRemote"));
    layout->addWidget(RadioRemote);
    LabelRemote = new QLabel(QStringLiteral("    备份文件写入数据库服务器共享的Backup目录（该共享须已挂载到本机）。"), this);
    layout->addWidget(LabelRemote);
    auto *remote = new QFormLayout;
    Edit_Server = limitedBox(this, QStringLiteral("Edit_Server"));
    Edit_Share = limitedBox(this, QStringLiteral("Edit_Share"));
    remote->addRow(QStringLiteral("数据库服务器名称："), Edit_Server);
    remote->addRow(QStringLiteral("Backup 目录共享名称："), Edit_Share);
    layout->addLayout(remote);
    CheckCopy = new QCheckBox(QStringLiteral("同时将备份文件复制到本机 ") + DefaultBackupFolder(), this);
    CheckCopy->setObjectName(QStringLiteral("CheckCopy"));
    layout->addWidget(CheckCopy);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("备份[&B]"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出[&E]"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);

    // The two radio buttons share a parent and exclude each other, so each switch of mode toggles
    // RadioLocal and one connection is enough.
    connect(RadioLocal, &QRadioButton::toggled, this, &TFormZT_Backup::applyMode);
    connect(FolderPicker, &QToolButton::clicked, this, &TFormZT_Backup::chooseFolder);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormZT_Backup::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Only enables or disables; texts and the check mark stay, so switching back and forth loses no
// input.
void TFormZT_Backup::applyMode()
{
    const bool remote = RadioRemote->isChecked();
    Edit_Server->setEnabled(remote);
    Edit_Share->setEnabled(remote);
    CheckCopy->setEnabled(remote);
    Edit_Path->setEnabled(!remote);
    FolderPicker->setEnabled(!remote);
}

void TFormZT_Backup::chooseFolder()
{
    // A blank box starts the search in the default folder.
    const QString start = Edit_Path->text().trimmed().isEmpty() ? DefaultBackupFolder() : Edit_Path->text();
    const QString folder = ui::ExistingDirectory(this, QStringLiteral("选择备份文件存放位置"), start);
    if (!folder.isEmpty())
        Edit_Path->setText(folder);
}

// Returns the folder for the chosen mode. The caller passes an empty refusal and must test it
// before using the result, because in remote mode a path is returned even when the server or share
// name is blank. Local mode never sets it.
QString TFormZT_Backup::targetFolder(QString *refusal) const
{
    if (!RadioRemote->isChecked())
        return LocalBackupFolder(Edit_Path->text());
    if (Edit_Server->text().trimmed().isEmpty())
        *refusal = QStringLiteral("[数据库服务器名称]还没有填写呢！");
    else if (Edit_Share->text().trimmed().isEmpty())
        *refusal = QStringLiteral("[Backup 目录共享名称]还没有填写呢！");
    return RemoteBackupFolder(Edit_Server->text(), Edit_Share->text());
}

void TFormZT_Backup::BitBtn1Click()
{
    const QString name = Edit_FileName->text().trimmed();
    if (name.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("[备份文件名称]还没有填写呢！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    QString refusal;
    const QString folder = targetFolder(&refusal);
    // The program's own default place is made at its first use; a folder the operator typed must exist.
    if (refusal.isEmpty() && folder == DefaultBackupFolder())
        QDir().mkpath(folder);
    // Also catches a default folder that could not be made above, since the result of mkpath is
    // not looked at.
    if (refusal.isEmpty() && !QFileInfo(folder).isDir())
        refusal = QStringLiteral("备份文件存放位置[") + folder + QStringLiteral("]不存在。");
    if (!refusal.isEmpty()) {
        ui::ShowMsg(this, refusal, ui::DefaultCaption, ui::IconWarning);
        return;
    }
    const QString path = folder + name;
    Outcome done;
    {
        // The inner block limits the wait cursor to the work itself, so it ends before a message
        // box opens.
        ui::WaitCursor wait;
        done = WriteBackupFile(FormDM->MainConnection, path, CurrentAccountSet, this);
        // The mode is tested too, because CheckCopy keeps its check mark while disabled in local
        // mode.
        if (done && RadioRemote->isChecked() && CheckCopy->isChecked())
            done = copyToLocalFolder(path);
        // Logged only after the file and any requested copy succeeded. If the copy fails, the run
        // is reported as failed and not logged, though the backup already exists at path.
        if (done)
            done = AddBackupLog(FormDM->MainConnection, path);
    }
    if (!done) {
        ui::ShowError(this, QStringLiteral("数据备份失败！"), done.message(), ui::IconWarning);
        return;
    }
    // Set on success only; a later failed run in the same dialog leaves the values of the last
    // good one.
    m_backedUp = true;
    m_path = path;
    ui::ShowMsg(this, QStringLiteral("数据备份成功！"));
}

// QDialog passes both accept and reject through here, so the settings are kept even when the
// operator leaves without a backup.
void TFormZT_Backup::done(int result)
{
    // The values are matched to the fields of BackupSettings by position, so their order must
    // follow that struct.
    SaveBackupSettings({RadioLocal->isChecked(), CheckCopy->isChecked(), Edit_Server->text(), Edit_Share->text(), Edit_Path->text()});
    QDialog::done(result);
}
