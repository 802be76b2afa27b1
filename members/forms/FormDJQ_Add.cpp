#include "members/forms/FormDJQ_Add.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/Lookups.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "members/Vouchers.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("代金券信息");

QDateEdit *dateBox(const char *name, QWidget *parent)
{
    auto *box = new QDateEdit(ServerToday, parent);
    box->setObjectName(QLatin1String(name));
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    return box;
}

QLineEdit *textBox(const char *name, QWidget *parent, int maxLength)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    return box;
}

} // namespace

TFormDJQ_Add *TFormDJQ_Add::CreateForBatch(QWidget *owner, db::Dataset *batches)
{
    return new TFormDJQ_Add(owner, batches);
}

TFormDJQ_Add::TFormDJQ_Add(QWidget *owner, db::Dataset *batches) : QDialog(owner), m_batches(batches)
{
    setObjectName(QStringLiteral("FormDJQ_Add"));
    setWindowTitle(Caption + (batches ? QStringLiteral("－编辑") : QStringLiteral("－新增")));

    Edit_MC = textBox("Edit_MC", this, 50);
    Edit_PH = textBox("Edit_PH", this, 20);
    Edit_SL = textBox("Edit_SL", this, 9);
    ComboBox_MZ = new QComboBox(this);
    ComboBox_MZ->setObjectName(QStringLiteral("ComboBox_MZ"));
    ComboBox_MZ->setEditable(true);
    ComboBox_MZ->addItems({QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20"),
                           QStringLiteral("50"), QStringLiteral("100")});
    ComboBox_MZ->setCurrentText(QString());
    Edit_QH = textBox("Edit_QH", this, 20);
    Edit_ZH = textBox("Edit_ZH", this, 20);
    Edit_ZH->setReadOnly(true);
    Edit_ZH->setFocusPolicy(Qt::NoFocus); // computed from the count and the first number
    DateTimePicker_RQ = dateBox("DateTimePicker_RQ", this);
    DateTimePicker_QQ = dateBox("DateTimePicker_QQ", this);
    DateTimePicker_ZQ = dateBox("DateTimePicker_ZQ", this);
    Edit_BZ = textBox("Edit_BZ", this, 100);
    Label_Hint = new QLabel(QStringLiteral("为了避免不同批次的\n代金券编号重复，建\n议起止号码以批号开\n头。"), this);
    Label_Hint->setObjectName(QStringLiteral("Label_Hint"));

    auto *fields = new QGridLayout;
    const auto row = [&](int r, int c, const QString &label, QWidget *box) {
        fields->addWidget(new QLabel(label, this), r, c * 2);
        fields->addWidget(box, r, c * 2 + 1);
    };
    row(0, 0, QStringLiteral("代金券名称："), Edit_MC);
    row(0, 1, QStringLiteral("批号："), Edit_PH);
    row(1, 0, QStringLiteral("发行日期："), DateTimePicker_RQ);
    row(1, 1, QStringLiteral("代金券面值："), ComboBox_MZ);
    row(2, 0, QStringLiteral("发行数量："), Edit_SL);
    row(3, 0, QStringLiteral("起始号码："), Edit_QH);
    row(3, 1, QStringLiteral("截止号码："), Edit_ZH);
    row(4, 0, QStringLiteral("起始效期："), DateTimePicker_QQ);
    row(4, 1, QStringLiteral("截止效期："), DateTimePicker_ZQ);
    row(5, 0, QStringLiteral("备注："), Edit_BZ);
    fields->addWidget(Label_Hint, 2, 2, 1, 2);

    btPrior = ui::PushButton("btPrior", QStringLiteral("上移(&U)"), this);
    btNext = ui::PushButton("btNext", QStringLiteral("下移(&D)"), this);
    btSave = ui::PushButton("btSave", QStringLiteral("保存(&S)"), this);
    btExit = ui::PushButton("btExit", QStringLiteral("退出(&X)"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {btPrior, btNext})
        buttons->addWidget(button);
    buttons->addStretch();
    for (QPushButton *button : {btSave, btExit})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(btPrior, &QPushButton::clicked, this, [this] { move(QStringLiteral("P")); });
    connect(btNext, &QPushButton::clicked, this, [this] { move(QStringLiteral("N")); });
    connect(btSave, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(Edit_PH, &QLineEdit::editingFinished, this, &TFormDJQ_Add::batchCodeTyped);
    connect(Edit_SL, &QLineEdit::textEdited, this, &TFormDJQ_Add::countTyped);
    connect(Edit_QH, &QLineEdit::editingFinished, this, &TFormDJQ_Add::firstNumberTyped);
    for (QLineEdit *box : {Edit_PH, Edit_MC, Edit_SL, Edit_QH, Edit_BZ})
        connect(box, &QLineEdit::textEdited, this, &TFormDJQ_Add::setModified);
    connect(ComboBox_MZ, &QComboBox::currentTextChanged, this, [this] {
        if (!m_loading)
            setModified();
    });
    for (QDateEdit *box : {DateTimePicker_RQ, DateTimePicker_QQ, DateTimePicker_ZQ})
        connect(box, &QDateEdit::dateChanged, this, [this] {
            if (!m_loading)
                setModified();
        });
    InstallEnterToTab(this);
    UpdateNavButtons(btPrior, btNext, m_batches, QString());
    loadCurrent();
}

void TFormDJQ_Add::loadCurrent()
{
    m_loading = true;
    m_new = !m_batches || m_batches->isEmpty();
    const auto text = [this](const char *field) { return m_new ? QString() : (*m_batches)[QString::fromLatin1(field)].asString(); };
    const auto date = [this](const char *field) { return m_new ? ServerToday : (*m_batches)[QString::fromLatin1(field)].asDate(); };
    Edit_PH->setText(text("PH"));
    Edit_MC->setText(text("MC"));
    Edit_SL->setText(text("SL"));
    ComboBox_MZ->setCurrentText(m_new ? QString() : QString::number((*m_batches)[QStringLiteral("MZ")].asFloat(), 'g', 15));
    Edit_QH->setText(text("QH"));
    Edit_ZH->setText(text("ZH"));
    Edit_BZ->setText(text("BZ"));
    DateTimePicker_RQ->setDate(date("RQ"));
    DateTimePicker_QQ->setDate(date("QQ"));
    DateTimePicker_ZQ->setDate(date("ZQ"));
    // A saved batch keeps its code, count and numbers.
    for (QLineEdit *fixed : {Edit_PH, Edit_SL, Edit_QH})
        fixed->setReadOnly(!m_new);
    Label_Hint->setVisible(m_new);
    m_modified = false;
    m_loading = false;
}

void TFormDJQ_Add::move(const QString &direction)
{
    if (m_modified && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    UpdateNavButtons(btPrior, btNext, m_batches, direction);
    loadCurrent();
}

void TFormDJQ_Add::batchCodeTyped()
{
    if (!m_new)
        return;
    const QString code = Edit_PH->text().trimmed();
    if (const Outcome free = BatchCodeFree(FormDM->MainConnection, code); !free) {
        ui::ShowMsg(this, free.message(), ui::DefaultCaption, ui::IconWarning);
        Edit_PH->clear();
        Edit_PH->setFocus();
    }
}

void TFormDJQ_Add::countTyped()
{
    Edit_QH->clear();
    Edit_ZH->clear();
}

void TFormDJQ_Add::firstNumberTyped()
{
    const QString first = Edit_QH->text().trimmed();
    if (!m_new || first.isEmpty())
        return;
    const int count = SafeStrToInt(Edit_SL->text().trimmed());
    if (count <= 0) {
        RequireNonZero(this, QStringLiteral("发行数量"), 0);
        Edit_SL->setFocus();
        return;
    }
    const Result<QString> last = LastVoucherNumber(count, first);
    if (!last) {
        ui::ShowMsg(this, last.message(), ui::DefaultCaption, ui::IconWarning);
        Edit_QH->setFocus();
        return;
    }
    Edit_ZH->setText(last.value());
}

bool TFormDJQ_Add::save()
{
    const QString faceText = ComboBox_MZ->currentText().trimmed();
    if (RequireField(this, Edit_PH->text().trimmed(), QStringLiteral("批号"))
        || RequireField(this, Edit_MC->text().trimmed(), QStringLiteral("代金券名称"))
        || RequireField(this, faceText, QStringLiteral("代金券面值"))
        || RequireField(this, Edit_SL->text().trimmed(), QStringLiteral("发行数量"))
        || RequireField(this, Edit_QH->text().trimmed(), QStringLiteral("起止号码")))
        return false;
    double faceValue = 0;
    int count = 0;
    if (!TryParseDecimal(this, faceText, QStringLiteral("代金券面值"), faceValue)
        || !TryParseInteger(this, Edit_SL->text().trimmed(), QStringLiteral("发行数量"), count)
        || RequireNonZero(this, QStringLiteral("发行数量"), count)
        || RequireNonZero(this, QStringLiteral("起止号码"), Edit_QH->text().trimmed().toDouble()))
        return false;
    VoucherBatch batch;
    batch.code = Edit_PH->text().trimmed();
    batch.name = Edit_MC->text().trimmed();
    batch.issued = DateTimePicker_RQ->date();
    batch.count = count;
    batch.faceValue = faceValue;
    batch.first = Edit_QH->text().trimmed();
    batch.validFrom = DateTimePicker_QQ->date();
    batch.validTo = DateTimePicker_ZQ->date();
    batch.operatorName = CurrentOperatorName;
    batch.remark = Edit_BZ->text().trimmed();
    const Outcome saved = m_new ? CreateVoucherBatch(FormDM->MainConnection, batch) : UpdateVoucherBatch(FormDM->MainConnection, batch);
    if (!saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
        return false;
    }
    m_modified = false;
    ui::ShowMsg(this, QStringLiteral("保存成功！"));
    return true;
}

// Esc, 退出 and the window's close button.
void TFormDJQ_Add::reject()
{
    if (m_modified && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    QDialog::reject();
}
