#include "sales/forms/SaleWindowParts.h"

#include "core/DataModule.h"
#include "core/Rights.h"
#include "core/WindowControls.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "sales/SaleDialogs.h"
#include "sales/SalesDelivery.h"

QLineEdit *ReadOnlyBox(QWidget *parent, const QString &name, const QString &hint)
{
    auto *box = NamedControl(new QLineEdit(parent), name);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    box->setToolTip(hint);
    return box;
}

void LockBox(QLineEdit *box)
{
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    box->setStyleSheet(QStringLiteral("QLineEdit { background: #e0e0e0; }"));
}

QString AmountText(const db::Field &field)
{
    return field.isValid() && !field.isNull() ? QString::number(field.asFloat(), 'f', 2) : QString();
}

void OpenReplenishmentRequest(QWidget *owner)
{
    const QString section = QStringLiteral("XSD"), key = QStringLiteral("ID_BHD");
    const QString last = DefaultIni ? DefaultIni->readString(section, key) : QString();
    const std::optional<ReplenishmentShown> shown = RunPicker(ReplenishmentRequestWindow, ReplenishmentQuery{last, {}}, owner);
    // A window closed on no request (its request deleted) leaves the number kept before.
    if (shown && !shown->requestId.isEmpty() && DefaultIni && !DefaultIni->writeString(section, key, shown->requestId))
        qWarning("the replenishment request number could not be written to %s", qPrintable(DefaultIni->path()));
}

NumberOpening OpenTypedNumber(QWidget *window, QLineEdit *numberBox, const QString &rightsScope, db::Dataset &header,
                              db::Dataset &lines, db::Dataset &settlement)
{
    if (ControlTag(numberBox) != 1)
        return NumberOpening::Nothing;
    numberBox->setProperty("Tag", 0);
    const auto refuse = [numberBox] {
        numberBox->clear(); // closes what was opened
        numberBox->setProperty("Tag", 0);
        return NumberOpening::Nothing;
    };
    const QString id = numberBox->text().trimmed();
    if (id.isEmpty())
        return NumberOpening::Nothing;
    if (DocRightDenied(rightsScope, QStringLiteral("See")))
        return refuse();
    if (const Outcome opened = OpenDeliveryDatasets(id, header, lines, settlement); !opened) {
        refuse();
        ui::ShowError(window, QStringLiteral("打开单据失败！"), opened.message());
        return NumberOpening::Nothing;
    }
    if (!header.isEmpty())
        return MadeByAnotherOperator(header) && OtherRightDenied(window, QStringLiteral("SEE_ALL_DJ")) ? refuse() : NumberOpening::Stored;
    return DocRightDenied(rightsScope, QStringLiteral("Add")) ? refuse() : NumberOpening::New;
}
