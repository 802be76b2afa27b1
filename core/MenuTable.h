#pragma once
// The back office's main menu as data: every item in menu order with its caption, the menu it
// sits under and the way its handler opens its target. An item's name is at once its component
// name and its menu-right code (the rights editor offers these names), so the rights test of a
// handler and the rights editor read the same list.
#include <QList>
#include <QString>

// How a menu item's handler opens its target.
enum class MenuWay {
    SubMenu,   // a sub-menu of the items that name it as their parent
    Child,     // the single child window of a class, brought forward when already open
    Modal,     // a modal dialog owned by the application, freed after it closes
    ModalMain, // a modal dialog owned by the main window, freed after it closes
    Action,    // an action of the main window itself
    Nothing,   // no window of its own yet: the item says "该功能尚未提供。"
};

struct MenuItemDef {
    QString name;             // component name = menu-right code
    QString caption;          // with its "&" accelerator
    QString parent;           // the top menu or sub-menu item it sits under
    MenuWay way = MenuWay::Nothing;
    bool rightsTested = true; // false: the handler runs even when the item is disabled
};

struct TopMenuDef {
    QString name;
    QString caption;
};

// The top menus in menu-bar order; they are never disabled.
const QList<TopMenuDef> &TopMenus();
// Every item below the top menus, depth first in menu order.
const QList<MenuItemDef> &MainMenuItems();
// The item of that name, or nullptr.
const MenuItemDef *FindMenuItem(const QString &name);

// The shortcut buttons of the tool bar, in order. Each runs the handler of its menu item; the exit
// button (empty item) closes the main window and needs no right.
struct ToolButtonDef {
    QString name;
    QString caption;
    QString item;
};
const QList<ToolButtonDef> &MainToolButtons();

// Keyboard actions of the main window, each running a menu item's handler.
struct MenuShortcutDef {
    QString keys; // QKeySequence text, such as "Ctrl+Alt+R"
    QString item;
};
const QList<MenuShortcutDef> &MainMenuShortcuts();
