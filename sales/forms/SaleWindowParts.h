#pragma once
// What the windows that sell (the sales delivery, the counter sale) build alike: named controls
// with their tags, read-only and locked boxes, amounts as the boxes show them, and the opening of
// the number typed into the number box.
#include "platform/db/Dataset.h"

#include <QLineEdit>
#include <QString>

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

// 补货: the replenishment request the sale windows showed last ("Default.ini" section XSD, key
// ID_BHD; a new one the first time), modal; the number it held last is kept for the next time.
void OpenReplenishmentRequest(QWidget *owner);

// The number box's exit: unless the box is marked (Tag 1) nothing happens; the mark is cleared.
// An empty number, a refused "See" right, a stored sale of another operator without SEE_ALL_DJ, a
// new number without the "Add" right or a failed read (its message shown) empty the box.
// Otherwise the three datasets are open on the number: Stored when the header exists, New when not.
enum class NumberOpening { Nothing, Stored, New };
NumberOpening OpenTypedNumber(QWidget *window, QLineEdit *numberBox, const QString &rightsScope, db::Dataset &header,
                              db::Dataset &lines, db::Dataset &settlement);
