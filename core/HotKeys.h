#pragma once
// Hot keys of the document, counter and label windows: GG_KEY_HOT assigns a key combination to
// each command number (XH) per window kind (scope codes in RANGE, each followed by a comma). Keys
// are stored as Windows virtual-key codes with a modifier sum (Alt 1, Ctrl 2, Shift 4), so the
// assignments stay what the account database already holds; the table below maps Qt's keys.
#include "platform/db/Dataset.h"

#include <QKeyCombination>
#include <QString>

class QKeyEvent;

// The virtual-key code of a key as Qt reports it: letters, digits, F1 to F24, the navigation and
// editing keys, and the numeric keypad (digits 96-105, * 106, + 107, - 109, . 110, / 111) told
// from the main keys by Qt::KeypadModifier. 0 for a key without a code.
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
int VirtualKeyOf(const QKeyEvent &event);
// The Qt key of a virtual-key code, with Qt::KeypadModifier for the keypad; Qt::Key_unknown for
// a code the table does not hold.
QKeyCombination QtKeyOfVirtualKey(int virtualKey);

// Alt 1 + Ctrl 2 + Shift 4.
int HotKeyModifier(Qt::KeyboardModifiers modifiers);
int HotKeyModifier(bool ctrl, bool alt, bool shift);
// The combination as shown: "Ctrl+" "Alt+" "Shift+" as held, then the key's name; empty without a key.
QString HotKeyText(bool ctrl, bool alt, bool shift, const QString &keyName);

// The like pattern of RANGE for the scope: the code followed by its comma, so that XSD does not
// take the rows of XSD_POS.
QString HotKeyScopePattern(const QString &scope);
// Opens the assignments of the scope that have a key (XH, MOD_VALUE, KEY_VALUE) in the query; of two
// rows with one combination the lower command number comes first.
bool LoadHotKeys(const QString &scope, db::Dataset &query);
// The command of the first assignment with exactly that modifier sum and key; 0 when none.
int FindHotKey(int virtualKey, Qt::KeyboardModifiers modifiers, const db::Dataset &query);
int FindHotKey(const QKeyEvent &event, const db::Dataset &query);
