#pragma once
// The till's own settings in "Default.ini": the counter sale screen's switches ([POS]) and the
// devices, default settlement method and input method ([Public]), which LoadSettings reads into
// the login state.
#include "checkout/CounterSwitches.h"
#include "platform/Outcome.h"

#include <QString>
#include <QStringList>

// The [Public] values the window edits, each stored as typed.
struct CounterDevices {
    QString drawerPort, drawerBaud, drawerCommand;
    QString displayModel, displayPort;
    QString cardReaderModel, cardReaderPort;
    QString settlement, inputMethod;
    // The card reader's keys as typed, never loaded back; empty keeps the stored key.
    QString cardChipKey, cardRfKey;
};
// What LoadSettings last loaded.
CounterDevices LoadedCounterDevices();
// The drawer values go into the login state for a test, without being stored.
void TryDrawerSettings(const CounterDevices &devices);

// A drawer opened by a program (port "指令") runs that program: only the administrator sets it
// up. Anyone else may keep (and test) the program the administrator stored, never name another
// one nor switch a drawer to it.
Outcome DrawerProgramAllowed(const CounterDevices &devices, bool administrator);
// Stores every [Public] value after DrawerProgramAllowed; typed card keys (the administrator's
// alone) go protected through StoreCardKeys.
Outcome SaveCounterDevices(const CounterDevices &devices, bool administrator);

// The lists the window offers (its boxes take typed text too; the card reader models are
// CardReaderModels of members/devices/CardReader.h).
const QStringList &DrawerPorts();
const QStringList &DrawerBauds();
const QStringList &DrawerCommands();
const QStringList &DisplayModels();
const QStringList &DisplayPorts();
const QStringList &CardReaderPorts();

// The input-method engines installed under the roots: ibus components (<engine><name> of
// ibus/component/*.xml) and fcitx input methods (Name= of fcitx5/inputmethod/*.conf and
// fcitx/inputmethod/*.conf), each once, sorted. The roots default to the system's data folders.
QStringList InstalledInputMethods(const QStringList &dataRoots = {});
