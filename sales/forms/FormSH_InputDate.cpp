/*
 * Runs a small modal date prompt and hands the answer back as an optional date. Ask is the whole
 * round trip: it builds the dialog through CreateForItem, runs it, reads the picker, deletes the
 * dialog and returns a value only when the dialog was accepted.
 */
#include "sales/forms/FormSH_InputDate.h"

#include "core/DataModule.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormSH_InputDate::TFormSH_InputDate(QWidget *owner, const QString &item) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormSH_InputDate"));
    setWindowTitle(QStringLiteral("请输入") + item);
    // An invalid ServerToday falls back to the computer's own date, so the picker starts on a
    // usable day.
    DateTimePicker1 = new QDateEdit(ServerToday.isValid() ? ServerToday : QDate::currentDate(), this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker1->setCalendarPopup(true);
    btOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(item + QStringLiteral("："), this));
    row->addWidget(DateTimePicker1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormSH_InputDate *TFormSH_InputDate::CreateForItem(QWidget *owner, const QString &item)
{
    return new TFormSH_InputDate(owner, item);
}

std::optional<QDate> TFormSH_InputDate::Ask(QWidget *owner, const QString &item)
{
    TFormSH_InputDate *prompt = CreateForItem(owner, item);
    const int result = prompt->exec();
    // Read before the delete, because the picker is a child of the prompt and goes with it.
    const QDate date = prompt->DateTimePicker1->date();
    delete prompt;
    // Esc and the title bar also end in a reject, so they give nullopt just as btCancel does.
    return result == QDialog::Accepted ? std::optional<QDate>(date) : std::nullopt;
}
