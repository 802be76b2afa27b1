#pragma once
// What the windows that sell (the sales delivery, the counter sale) build alike: named controls
// with their tags, read-only and locked boxes, amounts as the boxes show them, and the opening of
// the number typed into the number box.
#include "platform/db/Dataset.h"
#include "sales/SalesDelivery.h"

#include <QLineEdit>
#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class SalePrintout;
struct DeliveryRights;
namespace grid {
class DataGrid;
}
struct DeliverySettings;
struct DeliveryRefusal;
struct SalePrintData;

template <class Control>
Control *NamedControl(Control *control, const QString &name, int tag = 0)
{
    control->setObjectName(name);
    control->setProperty("Tag", tag);
    return control;
}

// A box the program fills: read-only and reached by a click only.
QLineEdit *ReadOnlyBox(QWidget *parent, const QString &name, const QString &hint = {});
// A box the operator may not type into: read-only, grey and passed over by Tab.
void LockBox(QLineEdit *box);
// An amount with two decimals; empty for a missing or empty field.
QString AmountText(const db::Field &field);

// The header boxes the sale documents (the delivery, the return) show alike.
struct SaleHeaderBoxes {
    QLineEdit *customer, *customerName;
    QComboBox *department;
    QLineEdit *departmentName;
    QComboBox *handler;
    QLineEdit *handlerName;
    QComboBox *method;
    QLineEdit *methodName;
    QComboBox *invoiceType, *saleType;
    QLineEdit *invoiceNumber;
    QComboBox *term; // the payment term's box
    // invoiceType, invoiceNumber and term may be null together: a kind without invoice or term
    QPlainTextEdit *remark;
    QLineEdit *maker, *approver;
};
// The customer's three balances 预收 YUSYE, 应收 YINSYE and 应付 YINFYE of the back-office documents:
// read-only boxes in a row of their own, and their values (empty when zero or without a customer).
struct BalanceBoxes {
    QLineEdit *advance = nullptr, *receivable = nullptr, *payable = nullptr;
};
QWidget *BuildBalanceRow(QWidget *window, BalanceBoxes &boxes);
void ShowBalances(const BalanceBoxes &boxes, db::Dataset &customer);

// The header's values in the boxes (empty ones while no header is open): the term from termField,
// a new header's method name from the method box, the amounts with two decimals.
void ShowSaleHeader(const SaleHeaderBoxes &boxes, db::Dataset &header, const QString &termField, const QString &saleType,
                    std::initializer_list<std::pair<QLineEdit *, const char *>> amounts);

// The silent rights on the window: without HY_SG the customer box and without JETJ the deduction
// box (where there is one) locked, without CanUsePFJ the sale type fixed, without SJTZ the last-price box hidden and the
// price columns read-only.
void ApplySaleRights(const DeliveryRights &rights, QLineEdit *customer, QLineEdit *deduction, QComboBox *saleType,
                     QCheckBox *lastPrice, grid::DataGrid &grid, const QString &priceColumns);

// The window's settings of its "Default.ini" section as the rights allow them, into its boxes.
DeliverySettings RestoreSaleSettings(const QString &section, const DeliveryRights &rights, QComboBox *invoiceType,
                                     QComboBox *saleType, QCheckBox *lastPrice, QCheckBox *addUp);
// The boxes' settings written back at close.
void StoreSaleSettings(const QString &section, QComboBox *invoiceType, QComboBox *saleType, QCheckBox *lastPrice, QCheckBox *addUp);

// The list's names as the box's items with their codes (MC, BM); a failed list (opened) is reported
// under failure.
void FillCodeBox(QWidget *window, QComboBox *box, db::Dataset &list, const Outcome &opened, const QString &failure);

// A save's refusal shown; the focus on the box of its field, else (a line, a settlement line) on
// the lines.
void ShowSaveRefusal(QWidget *window, const DeliveryRefusal &refusal,
                     std::initializer_list<std::pair<const char *, QWidget *>> boxes, QWidget *lines);

// 消费: the customer's consumption history ("请先填写[客户]！" without a customer).
void ShowConsumptionHistory(QWidget *window, db::Dataset &header);

// 打印: the kind's Print right and the silent save first; "没有可用的打印格式！" without a format;
// "打印完成！" (unless tellDone is false) only once a copy reached the printer.
void PrintSale(QWidget *window, const QString &kind, SalePrintout &printout, const std::function<bool()> &saveSilently,
               const SalePrintData &sale, bool tellDone = true);

// The number box's exit: unless the box is marked (Tag 1) nothing happens; the mark is cleared.
// An empty number, a refused "See" right, a stored sale of another operator without SEE_ALL_DJ, a
// new number without the "Add" right or a failed read (its message shown) empty the box.
// Otherwise the three datasets of the kind's tables are open on the number: Stored when the
// header exists, New when not.
enum class NumberOpening { Nothing, Stored, New };
NumberOpening OpenTypedNumber(QWidget *window, QLineEdit *numberBox, const QString &rightsScope, db::Dataset &header,
                              db::Dataset &lines, db::Dataset &settlement, const SaleDocTables &tables = DeliveryTables);

// The card check before a back-office approval (CheckDeliveryCard), the password asked with
// "密码验证" and a hidden entry; a refusal shown, a cancelled question silent. True to go on.
bool CardAccepted(QWidget *window, db::Dataset &header, const QString &enteredCard);
