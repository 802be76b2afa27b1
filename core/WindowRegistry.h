#pragma once
// The windows of the main frame. Core opens windows of later subsystems (menu items, document
// kinds, pickers, the start page) without including their headers: each subsystem registers its
// own at program start through one register call, and core looks them up here by name.
//
// The registry also keeps the single instance of every child-window class and runs the
// child-window protocol for the windows it opens: a new child is placed filling the main frame's
// child area with its caption kept, gets a window tab, selects its tab when activated, frees
// itself when closed and then loses its tab and its instance. Windows opened here therefore need
// not call the protocol routines themselves; calling them again is harmless.
#include "core/DocumentWindow.h"

namespace db { class Dataset; }

#include <QString>
#include <any>
#include <typeinfo>
#include <functional>
#include <optional>

// A new window of the class, built with the owner as parent.
using WindowFactory = std::function<QWidget *(QWidget *owner)>;
// Builds a modal dialog with the owner, shows it modally, frees it and returns its result (the
// dialog's result code, or the outcome its window defines).
using DialogRunner = std::function<int(QWidget *owner)>;
// Opens the document with that number in its window.
using DocumentOpener = std::function<void(const QString &number)>;

// --- child windows: one instance per class -----------------------------------------------------
void RegisterChildWindow(const QString &windowClass, WindowFactory create);
bool ChildWindowRegistered(const QString &windowClass);
// The open instance of the class, or nullptr.
QWidget *ChildWindowInstance(const QString &windowClass);
// Brings the open instance forward, or creates it with the main window as owner and hosts it in
// the main frame. nullptr when the class is not registered.
QWidget *ShowChildWindow(const QString &windowClass);

template <ChildWindowClass T>
void RegisterChildWindowClass(const QString &windowClass)
{
    RegisterChildWindow(windowClass, [](QWidget *owner) -> QWidget * { return new T(owner); });
}

// Shows the dialog modally and frees it; its result.
int ExecAndFree(QDialog *dialog);

template <MenuDialogClass T>
DialogRunner DialogRunnerOf()
{
    return [](QWidget *owner) { return ExecAndFree(new T(owner)); };
}

// --- menu items -----------------------------------------------------------------------------------
// The target of a main-menu item: a child-window class for the items of the child way, a dialog
// runner for the modal ones. A registration that does not fit the item's way in the menu table is
// refused with a warning and returns false.
bool RegisterMenuChild(const QString &item, const QString &windowClass);
bool RegisterMenuDialog(const QString &item, DialogRunner run);
// The child window class and the menu item that opens it.
template <ChildWindowClass T>
void RegisterMenuChildClass(const QString &item, const QString &windowClass)
{
    RegisterChildWindowClass<T>(windowClass);
    (void)RegisterMenuChild(item, windowClass);
}
struct MenuOpener {
    QString windowClass;   // child items
    DialogRunner runDialog; // modal items
};
// The item's registered target, or nullptr while its window is not part of the program.
const MenuOpener *FindMenuOpener(const QString &item);

// --- document kinds -------------------------------------------------------------------------------
// Keyed by the document's header table name (such as "XSD_ZB").
void RegisterDocumentKind(const QString &headerTable, DocumentOpener open);
DocumentOpener FindDocumentOpener(const QString &headerTable);
// The opener of a document child window: its instance brought up (ShowChildWindow), the pending
// window messages processed once unless told otherwise, then the number shown
// (DocumentWindow::showDocumentNumber).
DocumentOpener DocumentChildOpener(const QString &windowClass, bool processPendingEvents = true);

template <NumberedDialogClass T>
DocumentOpener DocumentDialogOpener()
{
    return [](const QString &number) { ExecAndFree(new T(nullptr, number)); };
}

// A modal window built on the document's header row: the row of the header table with that
// number is read into the data module's SQL_1, the window built on it is shown and freed, and
// SQL_1 is closed again. A row that cannot be read is reported and opens nothing.
using HeaderRowDialogFactory = std::function<QDialog *(db::Dataset &headerRow)>;
DocumentOpener DocumentRowDialogOpener(const QString &headerTable, HeaderRowDialogFactory create);

// --- pickers --------------------------------------------------------------------------------------
// A selection dialog: the caller's query in, the chosen row out as the struct its callers read
// (nothing when cancelled). The key names the picker and fixes both types, so the subsystem that
// registers it and the callers that look it up cannot disagree on the fields:
//   inline const PickerKey<GoodsChoice, GoodsQuery> GoodsPicker{"TFormSelectGoods"};
template <typename Choice, typename Query>
struct PickerKey {
    using Function = std::function<std::optional<Choice>(QWidget *parent, const Query &query)>;
    const char *name;
};

// One name may carry functions of several key types (a member window is reached by the member
// lists' key and by the counter program's key): each type keeps its own. Registering an empty
// value removes every function of the name.
void RegisterPickerFunction(const QString &name, std::any pick);
const std::any *FindPickerFunction(const QString &name, const std::type_info &type);
const std::any *FindPickerFunction(const QString &name); // the first of the name, of any type

template <typename Choice, typename Query>
void RegisterPicker(const PickerKey<Choice, Query> &key, typename PickerKey<Choice, Query>::Function pick)
{
    RegisterPickerFunction(QLatin1String(key.name), std::move(pick));
}

// The registered picker, or an empty function while its window is not part of the program.
template <typename Choice, typename Query>
typename PickerKey<Choice, Query>::Function FindPicker(const PickerKey<Choice, Query> &key)
{
    using Function = typename PickerKey<Choice, Query>::Function;
    const std::any *pick = FindPickerFunction(QLatin1String(key.name), typeid(Function));
    const Function *typed = pick ? std::any_cast<Function>(pick) : nullptr;
    return typed ? *typed : Function();
}

// --- the navigator start page ---------------------------------------------------------------------
void RegisterNavigatorPage(WindowFactory create);
QWidget *NavigatorPage(); // the open start page, or nullptr
bool NavigatorPageRegistered();
// Closes an open start page, hides every child window, selects the first tab and opens a new
// start page there (nothing while no start page is registered).
void ShowNavigatorPage();

// --- the child-window protocol of the main frame --------------------------------------------------
// Places a window in the main frame's child area. Position "F" fills the area, "C" centres the
// window, "L" centres it at the top, "LT" puts it top left (the last three keep its size); any
// other position leaves it where it is. Style "N" removes the caption bar; any other keeps it.
void PlaceForm(QWidget *child, const QString &position, const QString &style);
// Adds a tab "ts_" + the window's object name, captioned with its caption, holding the window.
void AddFormTab(QWidget *child);
// Removes the window's tab, selects the tab left of the one selected before and brings that
// tab's window forward (nothing for the first tab).
void RemoveFormTab(QWidget *child);
// Selects the last tab captioned like the window and restores the window when minimised.
void ActivateFormTab(QWidget *child);

// The tab holding the window, or -1; the open window a tab holds, or nullptr.
int FormTabIndex(const QWidget *child);
QWidget *FormTabWindow(int index);
QString FormTabName(int index);
// Restores the window (when minimised) and shows it at the front of the child area.
void BringChildForward(QWidget *child);
// The windows open in the child area besides the start page.
int OpenChildWindowCount();
