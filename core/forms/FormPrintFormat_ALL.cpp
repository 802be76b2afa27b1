/*
 * Lets the user choose the format file and print options of a single document kind or report. The
 * constructor opens the registry row in the shared dataset FormDM->SQL_1, and that row must stay
 * current until done() has saved and closed it. Leaving the dialog is what saves, because the exit
 * button, Esc and the window's close all end in done(). An operator's values go to the local ini
 * file, while an administrator's go to the registry row together with the file's contents.
 */
#include "core/forms/FormPrintFormat_ALL.h"
#include "core/DataModule.h"
#include "core/Numbering.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Messages.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Note = QStringLiteral(
    "说明：\n"
    "1.“浏览”选择格式文件，文件可放在任意位置，默认存放在上面所示的文件夹中。\n"
    "2.“设计”打开格式设计器：可添加、移动、缩放文本、线条、方框、图片和条码，修改内容和属性后保存。"
    "在设计器中用鼠标拖动对象，拖动对象右下角改变大小，Delete 键删除选中的对象，Ctrl+S 保存。\n"
    "3.文件类型为“小票打印格式”(*.qmx)的格式用于没有驱动程序的小票打印机，逐行打印。\n"
    "4.“每页打印行数”只对固定行数的打印格式有效。");

QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

TFormPrintFormat_ALL::TFormPrintFormat_ALL(const QString &area, const QString &shortName, QWidget *parent)
    : QDialog(parent), m_area(PrintAreaOf(area)), m_shortName(shortName)
{
    setObjectName(QStringLiteral("FormPrintFormat_ALL"));
    // This is a reference to a dataset owned by the data module, not a copy. Other code that
    // reopens SQL_1 while the dialog is up would change the row being edited.
    db::Dataset &row = FormDM->SQL_1;
    // The table name is put into the text because SQL can't bind identifiers, while the short name
    // is passed as a bound value.
    row.open(QStringLiteral("select * from %1 where ShortName=:name").arg(m_area.registry),
             {{QStringLiteral("name"), shortName}});
    m_fullName = row.isEmpty() ? QString() : row[QStringLiteral("FullName")].asString();
    // Both flags apply to documents only, so for a report they stay false whatever its short name
    // is. They must be set before createControls(), which shows or hides fields by them.
    m_rowsKind = m_area.code == QLatin1String("DJ") && IsRowsPerPageKind(shortName);
    m_copiesKind = m_area.code == QLatin1String("DJ") && IsCopiesKind(shortName);
    m_root = CustomFormatFolder(m_area, m_fullName);
    setWindowTitle(QStringLiteral("<<") + m_fullName + QStringLiteral(">>打印格式设置") +
                   (IsAdministrator() ? QStringLiteral(" ( 全局打印格式 )") : QStringLiteral(" ( 自定义打印格式 )")));
    // The controls must exist before showValues() fills them.
    createControls();
    showValues();
}

void TFormPrintFormat_ALL::createControls()
{
    EditFileName = lineEdit("EditFileName", this);
    CheckPreview = new QCheckBox(QStringLiteral("打印前先预览"), this);
    CheckPreview->setObjectName(QStringLiteral("CheckPreview"));
    LabelRows = new QLabel(QStringLiteral("每页打印行数："), this);
    EditRows = lineEdit("EditRows", this);
    LabelCopies = new QLabel(QStringLiteral("打印份数："), this);
    EditCopies = lineEdit("EditCopies", this);
    LabelRoot = new QLabel(m_root, this);
    LabelRoot->setObjectName(QStringLiteral("LabelRoot"));
    LabelRoot->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btBrowse = ui::PushButton("btBrowse", QStringLiteral("浏览[&B]"), this);
    btDesign = ui::PushButton("btDesign", QStringLiteral("设计[&D]"), this);
    btExit = ui::PushButton("btExit", QStringLiteral("退出[&E]"), this);
    auto *note = new QPlainTextEdit(Note, this);
    note->setObjectName(QStringLiteral("MemoNote"));
    note->setReadOnly(true);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("系统默认的打印格式存放位置是："), this), 0, 0, 1, 3);
    grid->addWidget(LabelRoot, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("打印格式文件："), this), 2, 0);
    grid->addWidget(EditFileName, 2, 1);
    grid->addWidget(btBrowse, 2, 2);
    grid->addWidget(CheckPreview, 3, 1);
    grid->addWidget(LabelRows, 4, 0);
    grid->addWidget(EditRows, 4, 1);
    grid->addWidget(LabelCopies, 5, 0);
    grid->addWidget(EditCopies, 5, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btDesign);
    buttons->addWidget(btExit);
    auto *left = new QVBoxLayout;
    left->addLayout(grid);
    left->addStretch();
    left->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addWidget(note, 2);
    // Fields that don't apply are hidden rather than left out, so the code that fills and reads
    // them needs no null checks.
    for (QWidget *w : QList<QWidget *>{LabelRows, EditRows})
        w->setVisible(m_rowsKind);
    for (QWidget *w : QList<QWidget *>{LabelCopies, EditCopies})
        w->setVisible(m_copiesKind);
    connect(btBrowse, &QPushButton::clicked, this, &TFormPrintFormat_ALL::browse);
    // The designer gets the path as it stands in the edit box, so a file can be designed before
    // the choice is saved.
    connect(btDesign, &QPushButton::clicked, this,
            [this] { DesignPrintFormat(this, m_area, m_fullName, EditFileName->text().trimmed()); });
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 320);
}

void TFormPrintFormat_ALL::showValues()
{
    db::Dataset &row = FormDM->SQL_1;
    // If the query failed or found no row, the fields stay blank. done() makes the same test and
    // then writes nothing.
    if (!row.isActive() || row.isEmpty())
        return;
    const QString rowFile = row[QStringLiteral("FileName")].asString();
    const bool rowPreview = row[QStringLiteral("Preview")].asString() == QLatin1String("T");
    const bool operatorChoice = !IsAdministrator();
    // The registry value is the default for an operator who has no entry of his own in the ini
    // file. If the ini has no FileName under this short name, for example, the row's FileName is
    // shown.
    EditFileName->setText(operatorChoice ? PrintFormatIni->readString(m_shortName, QStringLiteral("FileName"), rowFile)
                                         : rowFile);
    CheckPreview->setChecked(operatorChoice ? PrintFormatIni->readBool(m_shortName, QStringLiteral("Preview"), rowPreview)
                                            : rowPreview);
    if (!m_rowsKind)
        return;
    EditRows->setText(PrintFormatIni->readString(m_shortName, QStringLiteral("AllRows"), row[QStringLiteral("AllRows")].asString()));
    const QString copies = PrintFormatIni->readString(m_shortName, QStringLiteral("AllCopies"),
                                                      row[QStringLiteral("AllCopies")].asString());
    // A blank number of copies is shown as 1, so a kind that never had a value starts with a
    // single copy.
    EditCopies->setText(copies.isEmpty() ? QStringLiteral("1") : copies);
}

void TFormPrintFormat_ALL::browse()
{
    const QString path = FormDM->OpenDialog1(this, QStringLiteral("选择“") + m_fullName + QStringLiteral("”打印格式文件"),
                                             PrintFormatFilter(m_area), m_root);
    // A cancelled file dialog returns an empty path and leaves the earlier choice in place.
    if (!path.isEmpty())
        EditFileName->setText(path);
}

void TFormPrintFormat_ALL::done(int result)
{
    // Saving happens for any result code, since the dialog offers no way to leave without keeping
    // the values. The test protects against a row that was never loaded.
    if (FormDM->SQL_1.isActive() && !FormDM->SQL_1.isEmpty()) {
        if (IsAdministrator())
            saveForAdministrator();
        else
            saveForOperator();
    }
    // Closed only after saving, because the administrator's branch writes through this dataset,
    // and before the base class ends the dialog.
    FormDM->SQL_1.close();
    QDialog::done(result);
}

void TFormPrintFormat_ALL::saveForOperator()
{
    // The section is the short name, the same key showValues() reads, so these values take
    // precedence over the registry row the next time the dialog opens.
    PrintFormatIni->writeString(m_shortName, QStringLiteral("FileName"), EditFileName->text());
    PrintFormatIni->writeBool(m_shortName, QStringLiteral("Preview"), CheckPreview->isChecked());
    if (m_rowsKind)
        PrintFormatIni->writeString(m_shortName, QStringLiteral("AllRows"), EditRows->text());
    if (m_copiesKind)
        PrintFormatIni->writeString(m_shortName, QStringLiteral("AllCopies"), EditCopies->text());
}

void TFormPrintFormat_ALL::saveForAdministrator()
{
    db::Dataset &row = FormDM->SQL_1;
    row.edit();
    const QString fileName = EditFileName->text();
    row[QStringLiteral("FileName")].setValue(fileName);
    // Preview is stored as the text T or F. showValues() ticks the box only for T, so a null or
    // blank field reads as no preview.
    row[QStringLiteral("Preview")].setValue(CheckPreview->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    bool rowsOk = false;
    // The flag tells a real number from other text: "12" stores 12, while "abc" or a blank field
    // leaves the stored AllRows as it was.
    const int rows = EditRows->text().toInt(&rowsOk);
    if (m_rowsKind && rowsOk) {
        row[QStringLiteral("AllRows")].setValue(rows);
        if (m_copiesKind)
            row[QStringLiteral("AllCopies")].setValue(EditCopies->text().toInt());
    }
    // The contents travel with the row so that other workstations can get the format. If the file
    // can't be opened, the new name is stored but the earlier AddDate and FileData remain.
    QFile file(ChosenFormatFile(m_area, m_fullName, fileName));
    if (!fileName.isEmpty() && file.open(QIODevice::ReadOnly)) {
        row[QStringLiteral("AddDate")].setValue(ServerDate());
        row[QStringLiteral("FileData")].setValue(file.readAll());
    }
    // The post completes the edit in the dataset, and updateBatch() below carries it to the
    // database.
    row.post();
    // The update finds its row by ID, so a record without a positive ID is not sent.
    if (row[QStringLiteral("ID")].asInteger() > 0) {
        row.setUpdateTable(m_area.registry, {QStringLiteral("ID")});
        if (!row.updateBatch())
            ui::ShowError(this, QStringLiteral("保存失败！"), row.lastError());
    }
}
