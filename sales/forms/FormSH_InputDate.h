#pragma once
// The date prompt of the repair board (TFormSH_InputDate): "请输入" + the item's word, starting at
// the business date.
#include <QDate>
#include <QDialog>
#include <optional>

class QDateEdit;
class QPushButton;

class TFormSH_InputDate : public QDialog {
    Q_OBJECT
public:
    static TFormSH_InputDate *CreateForItem(QWidget *owner, const QString &item);
    // The date chosen with "确定(&O)"; nothing when cancelled or closed.
    static std::optional<QDate> Ask(QWidget *owner, const QString &item);

    QDateEdit *DateTimePicker1 = nullptr;
    QPushButton *btOK = nullptr, *btCancel = nullptr;

private:
    TFormSH_InputDate(QWidget *owner, const QString &item);
};
