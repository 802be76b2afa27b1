/*
 * Translates key presses between Qt and Windows virtual-key codes, and finds the command assigned
 * to a pressed combination. A lookup runs in two stages: LoadHotKeys fills the caller's dataset
 * from the database, then FindHotKey turns the key and modifiers into the stored numbers and scans
 * the loaded rows in memory. Both directions of the translation compute letters, digits and
 * function keys by offset and share one table for the rest. The dataset must therefore be loaded
 * before a key can be found in it.
 */
#include "core/HotKeys.h"
#include "core/DataModule.h"

#include <QKeyEvent>
#include <array>

namespace {

struct KeyCode {
    int virtualKey;
    int qtKey;
    // Part of the match, not just information: Key_Slash with it set is 0x6F, without it 0xBF.
    bool keypad;
};

constexpr int VkF1 = 0x70;
constexpr int VkNumpad0 = 0x60;
constexpr int FunctionKeys = 24;

// One row per key; the first row of a virtual-key code is the key it maps back to.
constexpr std::array<KeyCode, 33> Keys{{
    {0x08, Qt::Key_Backspace, false}, {0x09, Qt::Key_Tab, false},       {0x0D, Qt::Key_Return, false},
    {0x0D, Qt::Key_Enter, true},      {0x13, Qt::Key_Pause, false},     {0x1B, Qt::Key_Escape, false},
    {0x20, Qt::Key_Space, false},     {0x21, Qt::Key_PageUp, false},    {0x22, Qt::Key_PageDown, false},
    {0x23, Qt::Key_End, false},       {0x24, Qt::Key_Home, false},      {0x25, Qt::Key_Left, false},
    {0x26, Qt::Key_Up, false},        {0x27, Qt::Key_Right, false},     {0x28, Qt::Key_Down, false},
    {0x2D, Qt::Key_Insert, false},    {0x2E, Qt::Key_Delete, false},    {0x6A, Qt::Key_Asterisk, true},
    {0x6B, Qt::Key_Plus, true},       {0x6D, Qt::Key_Minus, true},      {0x6E, Qt::Key_Period, true},
    {0x6F, Qt::Key_Slash, true},      {0xBA, Qt::Key_Semicolon, false}, {0xBB, Qt::Key_Equal, false},
    {0xBB, Qt::Key_Plus, false},      {0xBC, Qt::Key_Comma, false},     {0xBD, Qt::Key_Minus, false},
    {0xBE, Qt::Key_Period, false},    {0xBF, Qt::Key_Slash, false},     {0xC0, Qt::Key_QuoteLeft, false},
    {0xDB, Qt::Key_BracketLeft, false}, {0xDC, Qt::Key_Backslash, false}, {0xDD, Qt::Key_BracketRight, false},
}};

// Shift with a main digit key gives its symbol (a US keyboard); the code stays the digit's.
constexpr std::array<int, 10> ShiftedDigits{Qt::Key_ParenRight, Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign,
                                            Qt::Key_Dollar, Qt::Key_Percent, Qt::Key_AsciiCircum,
                                            Qt::Key_Ampersand, Qt::Key_Asterisk, Qt::Key_ParenLeft};

} // namespace

int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey; // 'A' .. 'Z' are their own codes
    // Main 5 stays 0x35 (53); keypad 5 becomes 0x60 + 5 = 101.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? VkNumpad0 + (qtKey - Qt::Key_0) : qtKey;
    // The upper bound is exclusive, so F24 is the last key taken: F5 gives 0x70 + 4 = 0x74, F24
    // gives 0x87.
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + FunctionKeys)
        return VkF1 + (qtKey - Qt::Key_F1);
    for (const KeyCode &key : Keys)
        if (key.qtKey == qtKey && key.keypad == keypad)
            return key.virtualKey;
    // Shift+1 arrives as Key_Exclam, found at index 1, and gives the code of '1' (49). Shift
    // itself still counts in the modifier sum, so the press matches a row with key 49 and modifier
    // 4.
    for (int digit = 0; digit < int(ShiftedDigits.size()); ++digit)
        if (!keypad && ShiftedDigits[size_t(digit)] == qtKey)
            return Qt::Key_0 + digit;
    return 0;
}

int VirtualKeyOf(const QKeyEvent &event)
{
    return VirtualKeyOf(event.key(), event.modifiers());
}

QKeyCombination QtKeyOfVirtualKey(int virtualKey)
{
    if ((virtualKey >= Qt::Key_A && virtualKey <= Qt::Key_Z) || (virtualKey >= Qt::Key_0 && virtualKey <= Qt::Key_9))
        return QKeyCombination(Qt::Key(virtualKey));
    if (virtualKey >= VkNumpad0 && virtualKey < VkNumpad0 + 10)
        return QKeyCombination(Qt::KeypadModifier, Qt::Key(Qt::Key_0 + virtualKey - VkNumpad0));
    if (virtualKey >= VkF1 && virtualKey < VkF1 + FunctionKeys)
        return QKeyCombination(Qt::Key(Qt::Key_F1 + virtualKey - VkF1));
    // The first row wins, so row order matters for codes held twice: 0x0D comes back as Return
    // rather than keypad Enter, and 0xBB as Equal rather than Plus.
    for (const KeyCode &key : Keys)
        if (key.virtualKey == virtualKey)
            return QKeyCombination(key.keypad ? Qt::KeypadModifier : Qt::NoModifier, Qt::Key(key.qtKey));
    return QKeyCombination(Qt::Key_unknown);
}

int HotKeyModifier(bool ctrl, bool alt, bool shift)
{
    // Distinct powers of two, so each sum stands for exactly one combination: Ctrl+Shift is 2 + 4
    // = 6.
    return (alt ? 1 : 0) + (ctrl ? 2 : 0) + (shift ? 4 : 0);
}

int HotKeyModifier(Qt::KeyboardModifiers modifiers)
{
    // Other flags are left out; the keypad flag has already had its effect on the virtual-key
    // code.
    return HotKeyModifier(modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::AltModifier),
                          modifiers.testFlag(Qt::ShiftModifier));
}

QString HotKeyText(bool ctrl, bool alt, bool shift, const QString &keyName)
{
    // Modifiers without a key are no combination, so they are not shown alone.
    if (keyName.isEmpty())
        return {};
    return QLatin1String(ctrl ? "Ctrl+" : "") + QLatin1String(alt ? "Alt+" : "") + QLatin1String(shift ? "Shift+" : "") +
           keyName;
}

QString HotKeyScopePattern(const QString &scope)
{
    // The leading % lets the code stand anywhere in the list: XSD gives "%XSD,%", which finds
    // "XSD_POS,XSD,".
    return QStringLiteral("%") + scope + QStringLiteral(",%");
}

bool LoadHotKeys(const QString &scope, db::Dataset &query)
{
    query.close();
    // A connection the caller has already set is kept; the main one is only the default.
    if (!query.connection())
        query.setConnection(&FormDM->MainConnection);
    // Sorting by XH last makes FindHotKey, which stops at its first match, return the lowest
    // command of a duplicate combination.
    return query.open(QStringLiteral("select XH,MOD_VALUE,KEY_VALUE from GG_KEY_HOT where KEY_VALUE is not null"
                                     " and RANGE like :range order by MOD_VALUE,KEY_VALUE,XH"),
                      {{QStringLiteral("range"), HotKeyScopePattern(scope)}});
}

int FindHotKey(int virtualKey, Qt::KeyboardModifiers modifiers, const db::Dataset &query)
{
    // Code 0 means an untranslatable key; without this test it would match any row that stores 0
    // as its key.
    if (!query.isActive() || virtualKey == 0)
        return 0;
    const int command = query.fieldIndex(QStringLiteral("XH"));
    const int modifier = query.fieldIndex(QStringLiteral("MOD_VALUE"));
    const int key = query.fieldIndex(QStringLiteral("KEY_VALUE"));
    const int held = HotKeyModifier(modifiers);
    // Rows are read by number, so the scan needs no move of the dataset's current record.
    for (int row = 0; row < query.recordCount(); ++row) {
        const QVariant keyValue = query.valueAt(row, key);
        const QVariant modifierValue = query.valueAt(row, modifier);
        // A null converts to 0, so an unchecked null modifier would pass for "no modifier held".
        // The load filters null keys but not null modifiers.
        if (!keyValue.isNull() && !modifierValue.isNull() && keyValue.toInt() == virtualKey && modifierValue.toInt() == held)
            return query.valueAt(row, command).toInt();
    }
    return 0;
}

int FindHotKey(const QKeyEvent &event, const db::Dataset &query)
{
    return FindHotKey(VirtualKeyOf(event), event.modifiers(), query);
}
