/*
 * Supplies the pieces that selling windows put together: small boxes, the header view, rights and
 * remembered settings on the controls, code lists, and the steps around opening, refusing,
 * approving and printing a sale. The functions are free and keep no state of their own; they work
 * on the controls and datasets handed in, and a few also use the shared DefaultIni or the main
 * connection of FormDM. A typed number goes through OpenTypedNumber first, whose answer tells the
 * window whether to begin a sale or show a stored one. ShowSaleHeader and ShowBalances then copy
 * from the datasets into the boxes, not back.
 */
#include "sales/forms/SaleWindowParts.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/Rights.h"
#include "core/GridLayout.h"
#include "core/Rounding.h"
#include "core/forms/DocumentControls.h"
#include "core/forms/FormSmallDialogs.h"
#include "core/WindowControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "members/MemberWindows.h"
#include "sales/DeliveryPosting.h"
#include "sales/SaleDialogs.h"
#include "sales/SalePrintout.h"
#include "sales/SalesDelivery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>

QLineEdit *ReadOnlyBox(QWidget *parent, const QString &name, const QString &hint)
{
    auto *box = NamedControl(new QLineEdit(parent), name);
    box->setReadOnly(true);
    // Click focus rather than no focus lets the operator still select and copy the text.
    box->setFocusPolicy(Qt::ClickFocus);
    box->setToolTip(hint);
    return box;
}

void LockBox(QLineEdit *box)
{
    // Read-only instead of disabled: the program can go on filling the box and its text stays
    // selectable.
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    box->setStyleSheet(QStringLiteral("QLineEdit { background: #e0e0e0; }"));
}

QString AmountText(const db::Field &field)
{
    // Zero is a value and shows as "0.00", 12.5 shows as "12.50"; a null field gives an empty
    // text, so the two can be told apart.
    return field.isValid() && !field.isNull() ? QString::number(field.asFloat(), 'f', 2) : QString();
}

// The boxes are created on the window, but adding them to the layout makes them children of the
// row, so they move, hide and die with it. The caller still has to place the returned row in its
// own layout.
QWidget *BuildBalanceRow(QWidget *window, BalanceBoxes &boxes)
{
    boxes.advance = ReadOnlyBox(window, QStringLiteral("stYUSYE"), QStringLiteral("预收余额"));
    boxes.receivable = ReadOnlyBox(window, QStringLiteral("stYINSYE"), QStringLiteral("应收余额"));
    boxes.payable = ReadOnlyBox(window, QStringLiteral("stYINFYE"), QStringLiteral("应付余额"));
    auto *row = new QWidget(window);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (auto [box, caption] : {std::pair{boxes.advance, "预收"}, std::pair{boxes.receivable, "应收"}, std::pair{boxes.payable, "应付"}}) {
        layout->addWidget(new QLabel(QString::fromUtf8(caption), row));
        layout->addWidget(box);
    }
    return row;
}

void ShowBalances(const BalanceBoxes &boxes, db::Dataset &customer)
{
    // The customer row may be closed or hold no customer; the fields are read only once this is
    // known, and the three boxes are emptied otherwise.
    const bool found = customer.isActive() && !customer.isEmpty();
    for (auto [box, field] : {std::pair{boxes.advance, "YUSYE"}, std::pair{boxes.receivable, "YINSYE"}, std::pair{boxes.payable, "YINFYE"}}) {
        const bool shown = found && customer[QLatin1String(field)].asFloat() != 0;
        box->setText(shown ? AmountText(customer[QLatin1String(field)]) : QString());
    }
}

void ShowSaleHeader(const SaleHeaderBoxes &boxes, db::Dataset &header, const QString &termField, const QString &saleType,
                    std::initializer_list<std::pair<QLineEdit *, const char *>> amounts)
{
    const bool open = HeaderOpen(header);
    // Reads through this helper give empty texts while the header is closed, so the same
    // assignments below both fill the boxes and clear them.
    const auto text = [&](const QString &field) { return open ? header[field].asString() : QString(); };
    boxes.customer->setText(text(QStringLiteral("DWBM")));
    boxes.customerName->setText(text(QStringLiteral("DWMC")));
    document_form::showCode(boxes.department, text(QStringLiteral("BMBM")));
    boxes.departmentName->setText(text(QStringLiteral("BMMC")));
    document_form::showCode(boxes.handler, text(QStringLiteral("JBRBM")));
    boxes.handlerName->setText(text(QStringLiteral("JBRMC")));
    // The method box is set before its name is worked out, because the name may be taken from the
    // box's current text.
    document_form::showCode(boxes.method, text(QStringLiteral("JSFSBM")));
    const QString methodName = text(QStringLiteral("JSFSMC")); // a new header shows the chosen method's name
    boxes.methodName->setText(methodName.isEmpty() && open ? boxes.method->currentText() : methodName);
    // Without an open header the sale type, like the invoice type below, keeps its choice, so a
    // new sale starts from what the window last had.
    if (open)
        boxes.saleType->setCurrentText(saleType);
    if (boxes.invoiceType) {
        const int invoice = SafeStrToInt(text(QStringLiteral("PJLX")));
        // A stored index outside the list falls back to the first entry: with 3 items, 2 is kept,
        // while 3 or -1 becomes 0.
        if (open)
            boxes.invoiceType->setCurrentIndex(invoice >= 0 && invoice < boxes.invoiceType->count() ? invoice : 0);
        boxes.invoiceNumber->setText(text(QStringLiteral("PJHM")));
        boxes.term->setCurrentText(text(termField));
    }
    // Setting the text of a plain text edit resets its cursor and undo history, so an unchanged
    // remark is left alone; a refresh while the operator is typing there does not throw the cursor
    // back.
    if (boxes.remark->toPlainText() != text(QStringLiteral("BZ")))
        boxes.remark->setPlainText(text(QStringLiteral("BZ")));
    boxes.maker->setText(text(QStringLiteral("ZDR")));
    boxes.approver->setText(text(QStringLiteral("SHR")));
    for (const auto &[box, field] : amounts)
        box->setText(open ? AmountText(header[QLatin1String(field)]) : QString());
}

// The rights only take things away here: nothing is unlocked or shown again, so a call with wider
// rights does not undo an earlier one. The deduction and last-price boxes may be null; the
// customer box and the sale type may not be when their right is missing.
void ApplySaleRights(const DeliveryRights &rights, QLineEdit *customer, QLineEdit *deduction, QComboBox *saleType,
                     QCheckBox *lastPrice, grid::DataGrid &grid, const QString &priceColumns)
{
    if (!rights.typeCustomer)
        LockBox(customer);
    if (!rights.adjustAmount && deduction)
        LockBox(deduction);
    if (!rights.wholesale)
        saleType->setEnabled(false);
    if (!rights.changePrices) {
        if (lastPrice)
            lastPrice->setVisible(false);
        // The plain window text colour goes with the read-only flag, so that these columns no
        // longer look like the ones that can be typed into.
        SetColumnsReadOnly(grid, priceColumns, true, grid.palette().color(QPalette::WindowText));
    }
}

DeliverySettings RestoreSaleSettings(const QString &section, const DeliveryRights &rights, QComboBox *invoiceType,
                                     QComboBox *saleType, QCheckBox *lastPrice, QCheckBox *addUp)
{
    // Without an ini file the default settings are used, and they pass through the rights just
    // like stored ones. The caller gets this filtered result, not what the boxes finally accepted.
    const DeliverySettings settings = AllowedSettings(DefaultIni ? ReadDeliverySettings(*DefaultIni, section) : DeliverySettings(), rights);
    invoiceType->setCurrentIndex(settings.invoiceType);
    saleType->setCurrentText(settings.saleType);
    lastPrice->setChecked(settings.lastPrice);
    addUp->setChecked(settings.addUp);
    return settings;
}

void StoreSaleSettings(const QString &section, QComboBox *invoiceType, QComboBox *saleType, QCheckBox *lastPrice, QCheckBox *addUp)
{
    if (!DefaultIni)
        return;
    DeliverySettings settings;
    // An empty selection has index -1 and is stored as 0, the first entry.
    settings.invoiceType = std::max(invoiceType->currentIndex(), 0);
    settings.saleType = saleType->currentText();
    settings.lastPrice = lastPrice->isChecked();
    settings.addUp = addUp->isChecked();
    // A failed write goes to the log alone, with no message, so it does not hold up the closing
    // window.
    if (!WriteDeliverySettings(*DefaultIni, settings, section))
        qWarning("the settings of section %s could not be written to %s", qPrintable(section), qPrintable(DefaultIni->path()));
}

void FillCodeBox(QWidget *window, QComboBox *box, db::Dataset &list, const Outcome &opened, const QString &failure)
{
    // Cleared before the check, so a failed list leaves an empty box and no outdated codes to
    // choose from.
    box->clear();
    if (!opened) {
        ui::ShowError(window, failure, opened.message());
        return;
    }
    const int name = list.fieldIndex(QStringLiteral("MC")), code = list.fieldIndex(QStringLiteral("BM"));
    // The name is the visible text and the code the item's data. The first item added to an empty
    // combo box becomes current, so the caller has to select the wanted code afterwards.
    for (int row = 0; row < list.recordCount(); ++row)
        box->addItem(list.valueAt(row, name).toString(), list.valueAt(row, code));
}

void ShowSaveRefusal(QWidget *window, const DeliveryRefusal &refusal,
                     std::initializer_list<std::pair<const char *, QWidget *>> boxes, QWidget *lines)
{
    // The message comes before the focus change, so that the focus is set after the message has
    // been dealt with. A field that is named but has no box in the list leaves the focus where it
    // was.
    ui::ShowMsg(window, refusal.message, ui::DefaultCaption, ui::IconWarning);
    for (const auto &[field, box] : boxes)
        if (refusal.focusField == QLatin1String(field))
            box->setFocus();
    if (refusal.focusField.isEmpty())
        lines->setFocus();
}

void ShowConsumptionHistory(QWidget *window, db::Dataset &header)
{
    if (!HeaderOpen(header))
        return;
    const QString customer = header[QStringLiteral("DWBM")].asString();
    if (customer.isEmpty())
        ui::ShowMsg(window, QStringLiteral("请先填写[客户]！"));
    else
        (void)RunPicker(ConsumptionHistoryWindow, MemberWindowQuery{customer}, window);
}

void PrintSale(QWidget *window, const QString &kind, SalePrintout &printout, const std::function<bool()> &saveSilently,
               const SalePrintData &sale, bool tellDone)
{
    // The order matters: nothing is saved unless a sale is open and the Print right is granted,
    // and nothing is printed unless the save succeeded. The format is looked at after that, so the
    // sale is already saved when the missing format is reported.
    if (!HeaderOpen(sale.header) || DocRightDenied(kind, QStringLiteral("Print")) || !saveSilently())
        return;
    if (!printout.hasFormat()) {
        ui::ShowMsg(window, QStringLiteral("没有可用的打印格式！"));
        return;
    }
    if (printout.Print(window, sale) && tellDone)
        ui::ShowMsg(window, QStringLiteral("打印完成！"));
}

NumberOpening OpenTypedNumber(QWidget *window, QLineEdit *numberBox, const QString &rightsScope, db::Dataset &header,
                              db::Dataset &lines, db::Dataset &settlement, const SaleDocTables &tables)
{
    if (ControlTag(numberBox) != 1)
        return NumberOpening::Nothing;
    numberBox->setProperty("Tag", 0);
    const auto refuse = [numberBox] {
        // Clearing the box closes the sale, and closing marks the box again; the mark is therefore
        // taken off a second time, or the next exit would treat the emptied box as a newly typed
        // number.
        numberBox->clear(); // closes what was opened
        numberBox->setProperty("Tag", 0);
        return NumberOpening::Nothing;
    };
    const QString id = numberBox->text().trimmed();
    if (id.isEmpty())
        return NumberOpening::Nothing;
    if (DocRightDenied(rightsScope, QStringLiteral("See")))
        return refuse();
    if (const Outcome opened = OpenDeliveryDatasets(id, header, lines, settlement, tables); !opened) {
        // The box is emptied before the message appears, so no half-opened sale stands behind it.
        refuse();
        ui::ShowError(window, QStringLiteral("打开单据失败！"), opened.message());
        return NumberOpening::Nothing;
    }
    // A header row means the number is stored. The SEE_ALL_DJ right is asked for only when another
    // operator made the sale; one's own sale opens without that question.
    if (!header.isEmpty())
        return MadeByAnotherOperator(header) && OtherRightDenied(window, QStringLiteral("SEE_ALL_DJ")) ? refuse() : NumberOpening::Stored;
    // The lack of a header row is what makes a number new, so this right is checked after the read
    // and not together with "See".
    return DocRightDenied(rightsScope, QStringLiteral("Add")) ? refuse() : NumberOpening::New;
}

bool CardAccepted(QWidget *window, db::Dataset &header, const QString &enteredCard)
{
    // The password is asked through a callback, so the question appears only if the check calls
    // for it. No value means the operator cancelled, which differs from confirming an empty
    // password.
    const auto askPassword = []() -> std::optional<QString> {
        QString typed;
        if (!InputText(QStringLiteral("密码验证"), QStringLiteral("请输入会员卡密码："), InputMode::Password, typed))
            return std::nullopt;
        return typed;
    };
    const Outcome card = CheckDeliveryCard(FormDM->MainConnection, header, enteredCard, askPassword);
    // A refusal with an empty message ends without a window but still returns false, so the caller
    // must go by the result and not by what was shown.
    if (!card && !card.message().isEmpty())
        WarnIf(window, true, card.message());
    return card.ok();
}
