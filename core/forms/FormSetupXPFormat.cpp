/*
 * Edits one receipt format file in a dialog by moving the format between the file and the
 * controls. The constructor puts an IniFile on the path, creates the controls and then fills them
 * from ReadReceiptFormat; the save button gathers the same controls into a fresh ReceiptFormatText
 * for WriteReceiptFormat. Between those two steps the controls hold the sole working copy, so an
 * edit reaches the file only through save, and leaving the dialog drops unsaved edits without a
 * question.
 */
#include "core/forms/FormSetupXPFormat.h"
#include "core/Receipts.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The text ends with the heading of the variable list because helpText appends the list directly
// to it. By its width rule [spmc,16] has room for eight Chinese characters or sixteen digits or
// letters.
const QString HelpIntroduction = QStringLiteral(
    "说明：\n"
    "1.表头区的内容在小票开头打印一次，表体区的内容每一行商品打印一次，表尾区的内容在小票末尾打印一次。\n"
    "2.常用的小票打印机每行打印32个字符。\n"
    "3.变量写在方括号中，如[spmc]；方括号中逗号后面的数字是宽度，如[spmc,16]、[sl,6]。"
    "宽度中一个数字或字母占一个字符，一个汉字占两个字符；内容不足宽度时用空格补足，文字靠左，数字靠右。\n"
    "4.接在本机LPT端口上的小票打印机不需要驱动程序；接在USB端口或其它计算机上的打印机选择“驱动”，"
    "并安装打印机驱动程序。\n"
    "\n可用的变量：\n");

// The list is built from ReceiptVariables, so a variable added there appears in the help with no
// change here.
QString helpText()
{
    QString text = HelpIntroduction;
    for (const ReceiptVariableInfo &variable : ReceiptVariables())
        text += QLatin1Char('[') + variable.name + QStringLiteral("]  ") + variable.meaning + QLatin1Char('\n');
    return text;
}

// The lines of an area; an empty area has none and a final line end adds none.
QStringList linesOf(const QPlainTextEdit *memo)
{
    // Only one final line end is dropped: "a\n" gives the single line "a", while "a\n\n" gives "a"
    // and an empty line.
    QString text = memo->toPlainText();
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Splitting an empty string would give a list with one empty string, so an empty area needs
    // its own case to yield no lines.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QPlainTextEdit *area(const char *name, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    // Each line of the box is one line of the format, so a long line scrolls instead of wrapping
    // and looking like two.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)); // columns line up as printed
    return memo;
}

} // namespace

TFormSetupXPFormat::TFormSetupXPFormat(QWidget *owner, const QString &filePath)
    : QDialog(owner), m_format(std::make_unique<IniFile>(filePath))
{
    setObjectName(QStringLiteral("FormSetupXPFormat"));
    setWindowTitle(QStringLiteral("小票打印格式设计") + QStringLiteral(" - ") + filePath);
    createControls();
    showFormat();
}

// Defined here because the header only declares IniFile, and the unique_ptr needs the complete
// type to delete it.
TFormSetupXPFormat::~TFormSetupXPFormat() = default;

void TFormSetupXPFormat::createControls()
{
    MemoTitle = area("MemoTitle", this);
    MemoData = area("MemoData", this);
    MemoFooter = area("MemoFooter", this);
    ComboBoxPort = new QComboBox(this);
    ComboBoxPort->setObjectName(QStringLiteral("ComboBoxPort"));
    ComboBoxPort->setEditable(true); // a port of the installation's Ports section may be typed
    ComboBoxPort->addItems({QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3"), ReceiptDriverPort});
    EditBlankBefore = new QLineEdit(this);
    EditBlankBefore->setObjectName(QStringLiteral("EditBlankBefore"));
    EditBlankAfter = new QLineEdit(this);
    EditBlankAfter->setObjectName(QStringLiteral("EditBlankAfter"));
    CheckBoxCut = new QCheckBox(QStringLiteral("自动切纸"), this);
    CheckBoxCut->setObjectName(QStringLiteral("CheckBoxCut"));
    MemoHelp = new QPlainTextEdit(helpText(), this);
    MemoHelp->setObjectName(QStringLiteral("MemoHelp"));
    MemoHelp->setReadOnly(true);
    btSave = new QPushButton(QStringLiteral("保存[&S]"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btExit = new QPushButton(QStringLiteral("退出[&E]"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    // Push buttons in a QDialog are auto-default, so Enter in one of the line edits would
    // otherwise press one of them.
    for (QPushButton *button : {btSave, btExit})
        button->setAutoDefault(false);

    auto *areas = new QVBoxLayout;
    for (const auto &[caption, memo] : {std::pair{"表头区", MemoTitle}, std::pair{"表体区", MemoData},
                                        std::pair{"表尾区", MemoFooter}}) {
        areas->addWidget(new QLabel(QString::fromUtf8(caption), this));
        areas->addWidget(memo);
    }
    auto *options = new QHBoxLayout;
    options->addWidget(new QLabel(QStringLiteral("端口："), this));
    options->addWidget(ComboBoxPort);
    options->addWidget(new QLabel(QStringLiteral("表头空行："), this));
    options->addWidget(EditBlankBefore);
    options->addWidget(new QLabel(QStringLiteral("表尾空行："), this));
    options->addWidget(EditBlankAfter);
    options->addWidget(CheckBoxCut);
    options->addStretch();
    options->addWidget(btSave);
    options->addWidget(btExit);

    auto *body = new QHBoxLayout;
    // The factors 3 and 2 share the width, so of 900 pixels the areas get roughly 540 and the help
    // 360.
    body->addLayout(areas, 3);
    body->addWidget(MemoHelp, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(options);
    resize(900, 600);

    connect(btSave, &QPushButton::clicked, this, &TFormSetupXPFormat::save);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSetupXPFormat::showFormat()
{
    const ReceiptFormatText format = ReadReceiptFormat(*m_format);
    // The box is editable, so a port from the file that is not in the list is still shown as it
    // stands.
    ComboBoxPort->setCurrentText(format.port);
    EditBlankBefore->setText(format.blankLinesBefore);
    EditBlankAfter->setText(format.blankLinesAfter);
    CheckBoxCut->setChecked(format.autoCut);
    // Joining with line ends is the counterpart of linesOf: the lines "a" and "b" appear as "a\nb"
    // and are split into the same two on saving.
    MemoTitle->setPlainText(format.title.join(QLatin1Char('\n')));
    MemoData->setPlainText(format.data.join(QLatin1Char('\n')));
    MemoFooter->setPlainText(format.footer.join(QLatin1Char('\n')));
}

void TFormSetupXPFormat::save()
{
    ReceiptFormatText format;
    format.port = ComboBoxPort->currentText().trimmed();
    format.blankLinesBefore = EditBlankBefore->text();
    format.blankLinesAfter = EditBlankAfter->text();
    format.autoCut = CheckBoxCut->isChecked();
    format.title = linesOf(MemoTitle);
    format.data = linesOf(MemoData);
    format.footer = linesOf(MemoFooter);
    // The outcome declared in the condition is still in scope in the else branch, which takes its
    // message from there. The dialog stays open in both cases, so the user can go on editing or
    // try again.
    if (const Outcome saved = WriteReceiptFormat(*m_format, format); saved)
        ui::ShowMsg(this, QStringLiteral("保存成功！"), QStringLiteral("提示："));
    else
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
}

void DesignReceiptFormat(QWidget *parent, const QString &filePath)
{
    // exec blocks until the dialog is closed, so the designer can live on the stack. Its result is
    // not passed on, and the caller is not told whether anything was saved.
    TFormSetupXPFormat designer(parent, filePath);
    designer.exec();
}
