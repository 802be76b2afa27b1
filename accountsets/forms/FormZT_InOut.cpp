/*
 * Exports the ticked dictionary tables to files in a folder, or imports them from there, adding to
 * the existing rows or replacing them. The start button checks the folder and then branches on the
 * chosen operation to runExport or runImport, each with its own right and its own question. Both
 * pass the tables, the folder and the file format to the transfer functions and move the progress
 * bar through a callback. The folder is read from the settings when the dialog opens and written
 * back when it closes.
 */
#include "accountsets/forms/FormZT_InOut.h"
#include "accountsets/TableTransfer.h"
#include "accountsets/forms/TableTickList.h"
#include "core/DataModule.h"
#include "core/Rights.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");
// Section and key under which the constructor reads the folder and done() stores it; both must use
// the same pair.
const QString FolderSection = QStringLiteral("Public");
const QString FolderKey = QStringLiteral("InOutPath");

// Fills the caller's array, which must have room for one button per caption, and captions must not
// be empty because the last button is ticked at the end. With three captions and the name
// "Operation" the buttons are Operation0 to Operation2, and Operation2 starts ticked.
QGroupBox *radioGroup(QWidget *parent, const QString &title, const QStringList &captions, QRadioButton **buttons, const QString &name)
{
    auto *group = new QGroupBox(title, parent);
    auto *layout = new QHBoxLayout(group);
    for (int i = 0; i < captions.size(); ++i) {
        buttons[i] = new QRadioButton(captions[i], group);
        buttons[i]->setObjectName(name + QString::number(i));
        layout->addWidget(buttons[i]);
    }
    buttons[captions.size() - 1]->setChecked(true);
    return group;
}

// The indexes follow the order of the captions given in buildControls; anything but the first two
// means Dat, which is also the starting choice.
TransferFormat chosenFormat(QRadioButton *const types[3])
{
    return types[0]->isChecked() ? TransferFormat::Dbf : types[1]->isChecked() ? TransferFormat::Xls : TransferFormat::Dat;
}

} // namespace

TFormZT_InOut::TFormZT_InOut(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZT_InOut"));
    setWindowTitle(QStringLiteral("数据导入导出"));
    buildControls();
    const Result<QList<DictionaryTable>> tables = LoadDictionaryTables(FormDM->MainConnection, false);
    if (!tables)
        ui::ShowError(this, QStringLiteral("读取数据表字典失败！"), tables.message(), ui::IconWarning);
    // After a failed read the list is empty but the dialog stays usable, as the error has already
    // been shown.
    Tables->setTables(tables ? tables.value() : QList<DictionaryTable>());
    Edit_Path->setText(DefaultIni->readString(FolderSection, FolderKey, DefaultTransferFolder()));
}

void TFormZT_InOut::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    AddStartExitButtons(this, layout, &tbStart, &tbExit);

    auto *choices = new QHBoxLayout;
    // tbStartClick reads these buttons by position: 0 adds, 1 replaces, 2 exports. Reordering the
    // captions without changing it would run the wrong operation.
    choices->addWidget(radioGroup(this, QStringLiteral("操作类型"), {QStringLiteral("导入(添加)"), QStringLiteral("导入(替换)"), QStringLiteral("导出")},
                                  Operations, QStringLiteral("Operation")));
    choices->addWidget(radioGroup(this, QStringLiteral("文件类型"),
                                  {QStringLiteral("DBF 文件(dBASE)"), QStringLiteral("XLS 文件(Excel)"), QStringLiteral("Dat 文件(Parodox)")},
                                  FileTypes, QStringLiteral("FileType")));
    layout->addLayout(choices);

    auto *folder = new QHBoxLayout;
    folder->addWidget(new QLabel(QStringLiteral("文件存放位置："), this));
    Edit_Path = new QLineEdit(this);
    Edit_Path->setObjectName(QStringLiteral("Edit_Path"));
    Edit_Path->setMaxLength(255);
    folder->addWidget(Edit_Path, 1);
    FolderPicker = new QToolButton(this);
    FolderPicker->setObjectName(QStringLiteral("FolderPicker"));
    FolderPicker->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    folder->addWidget(FolderPicker);
    layout->addLayout(folder);

    Tables = new TableTickList(TableCategories(true), QStringLiteral("数据类型"), this);
    layout->addWidget(Tables, 1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);
    resize(680, 560);

    connect(tbStart, &QPushButton::clicked, this, &TFormZT_InOut::tbStartClick);
    connect(tbExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(FolderPicker, &QToolButton::clicked, this, &TFormZT_InOut::chooseFolder);
}

void TFormZT_InOut::chooseFolder()
{
    const QString start = Edit_Path->text().trimmed().isEmpty() ? DefaultTransferFolder() : Edit_Path->text();
    const QString chosen = ui::ExistingDirectory(this, QStringLiteral("选择文件存放位置"), start);
    // An empty result means the choice was cancelled, so the typed folder stays.
    if (!chosen.isEmpty())
        Edit_Path->setText(chosen);
}

void TFormZT_InOut::tbStartClick()
{
    const QString folder = Edit_Path->text().trimmed();
    // The folder must already exist, for an export as well; it is not created here.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ui::ShowMsg(this, QStringLiteral("文件存放位置[") + folder + QStringLiteral("]不存在。请重新设置！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (Operations[2]->isChecked())
        runExport(folder);
    else
        runImport(folder, Operations[1]->isChecked());
}

void TFormZT_InOut::runExport(const QString &folder)
{
    if (OtherRightDenied(this, QStringLiteral("SJOUT")) || !ui::AskYesNo(this, QStringLiteral("您确信要导出吗?"), Caption))
        return;
    const QStringList tables = Tables->tickedTables();
    Outcome done;
    {
        ui::WaitCursor wait;
        // The upper end is at least 1 because Qt shows a range of 0 to 0 as a busy bar without an
        // end. Five ticked tables give 0 to 5, none gives 0 to 1.
        ProgressBar1->setRange(0, qMax(1, int(tables.size())));
        done = ExportTables(FormDM->MainConnection, tables, folder, chosenFormat(FileTypes), [this](int n) { ProgressBar1->setValue(n); });
        ProgressBar1->setValue(0);
    }
    if (!done)
        ui::ShowError(this, QStringLiteral("导出失败！"), done.message(), ui::IconWarning);
    else
        ui::ShowMsg(this, QStringLiteral("导出成功！"));
}

void TFormZT_InOut::runImport(const QString &folder, bool replace)
{
    if (OtherRightDenied(this, QStringLiteral("SJIN")) || !ui::AskYesNo(this, QStringLiteral("您确信要导入吗?"), Caption))
        return;
    const QStringList tables = Tables->tickedTables();
    // Starts as a failure only to have a value before ImportTables assigns the real one inside the
    // block.
    Result<QStringList> done = Outcome::failure(QString());
    {
        ui::WaitCursor wait;
        ProgressBar1->setRange(0, qMax(1, int(tables.size())));
        done = ImportTables(FormDM->MainConnection, tables, folder, chosenFormat(FileTypes), replace,
                            [this](int n) { ProgressBar1->setValue(n); });
        ProgressBar1->setValue(0);
    }
    if (!done) {
        ui::ShowError(this, QStringLiteral("导入失败！"), done.message(), ui::IconWarning);
        return;
    }
    QString text = QStringLiteral("导入成功！");
    // On success the result lists the tables whose file was not found. They do not make the import
    // fail: if one of three files is missing, the message reports success and names that one table
    // below it.
    if (!done->isEmpty())
        text += QStringLiteral("\n\n以下数据表没有找到文件，未导入：\n") + done->join(QLatin1Char('\n'));
    ui::ShowMsg(this, text);
}

// QDialog routes accept, reject and the window's close button through done(), so the folder is
// kept however the dialog ends. The text is stored as it stands, without checking that the folder
// exists.
void TFormZT_InOut::done(int result)
{
    DefaultIni->writeString(FolderSection, FolderKey, Edit_Path->text());
    QDialog::done(result);
}
