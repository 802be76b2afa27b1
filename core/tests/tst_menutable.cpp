// The main menu table: its structure, the ways of opening and the bindings to its handlers.
#include "core/MenuTable.h"

#include <QSet>
#include <QtTest>

class TestMenuTable : public QObject {
    Q_OBJECT

private slots:
    void namesAreUniqueAndParentsComeFirst()
    {
        // Names an item may hang under: the top menus from the start, and each submenu once its
        // own row has been passed. A row placed before its submenu therefore fails, which keeps
        // the table usable in a single pass from top to bottom.
        QSet<QString> known;
        for (const TopMenuDef &top : TopMenus())
            known.insert(top.name);
        QSet<QString> names;
        for (const MenuItemDef &item : MainMenuItems()) {
            QVERIFY2(!names.contains(item.name), qPrintable(item.name));
            QVERIFY2(known.contains(item.parent), qPrintable(item.name + " under " + item.parent));
            QVERIFY2(!item.caption.isEmpty(), qPrintable(item.name));
            // This compares addresses, not contents: the lookup has to return a pointer to the
            // very element of the table, so MainMenuItems must hand out the same stored list at
            // each call.
            QCOMPARE(FindMenuItem(item.name), &item);
            names.insert(item.name);
            // Added only after the parent check, so a submenu cannot count as its own parent.
            if (item.way == MenuWay::SubMenu)
                known.insert(item.name);
        }
        // XT is a parent name from TopMenus, not a row of the item table, so the lookup has to
        // give null for it just as for an unknown name.
        QVERIFY(!FindMenuItem(QStringLiteral("XT")));
        QVERIFY(!FindMenuItem(QStringLiteral("NO_SUCH_ITEM")));
    }

    void menuSizes_data()
    {
        // Only direct children are counted: the rows under BB_CG belong to that menu's 6 and not
        // to the 6 of BB.
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("系统维护") << "XT" << 19 << "XT_Option" << "XT_Protect";
        QTest::newRow("期初建帐") << "XT_QCJZ" << 4 << "ZT_Clear" << "ZT_KMYE";
        QTest::newRow("基础资料") << "ZL" << 14 << "ZL_BM" << "ZL_PY";
        QTest::newRow("业务管理") << "YW" << 25 << "CG_DHD" << "JS_TXD";
        QTest::newRow("业务报表") << "BB" << 6 << "BB_CG" << "CX_WJQDJQC";
        QTest::newRow("进货类报表") << "BB_CG" << 6 << "CG_DD_HZB" << "CX_LSZ_CG";
        QTest::newRow("销售类报表") << "BB_XS" << 12 << "XS_DD_HZB" << "CX_LSZ_XS";
        QTest::newRow("库存类报表") << "BB_KC" << 9 << "KC_KCHZB" << "KC_TZ";
        QTest::newRow("结算类报表") << "BB_JS" << 5 << "JS_SFKHZB" << "JS_YSYFKFXB";
        QTest::newRow("固定资产") << "FA" << 7 << "FA_Add" << "FA_Changes";
        QTest::newRow("帐务管理") << "ZW" << 10 << "ZW_JZPZ" << "ZW_ZCFZB";
        QTest::newRow("辅助功能") << "FZ" << 18 << "FZ_XS" << "FZ_FXQ";
        QTest::newRow("帮助") << "Help" << 4 << "Help_Help" << "Help_About";
    }

    void menuSizes()
    {
        QFETCH(QString, menu);
        QFETCH(int, items);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QStringList below;
        for (const MenuItemDef &item : MainMenuItems())
            if (item.parent == menu)
                below << item.name;
        // The size comes first because a failed QCOMPARE leaves the function; an empty list stops
        // here and does not reach first() and last(), which need an element.
        QCOMPARE(below.size(), items);
        QCOMPARE(below.first(), first);
        QCOMPARE(below.last(), last);
    }

    void itemsWithoutRightsTest()
    {
        QSet<QString> untested;
        for (const MenuItemDef &item : MainMenuItems())
            if (!item.rightsTested)
                untested.insert(item.name);
        // The exact set is compared, so an item that gains or loses its rights test fails here
        // until this list is changed too.
        const QSet<QString> expected{"XT_PrinterSetup", "FZ_DZC", "FZ_SystemLog", "FZ_JSQ",
                                     "Help_Help", "Help_OperationGuide", "Help_Rjyl", "Help_About"};
        QCOMPARE(untested, expected);
    }

    void items_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // The way is carried as an int, which QTest can store and print without knowing the enum.
        QTest::addColumn<int>("way");
        QTest::newRow("restore, owned by the main window") << "XT_Restore" << "数据恢复" << int(MenuWay::ModalMain);
        QTest::newRow("import and export") << "XT_InOut" << "导入导出" << int(MenuWay::ModalMain);
        QTest::newRow("notices") << "FZ_MSG" << "公告信息(&N)" << int(MenuWay::ModalMain);
        QTest::newRow("account-set switch") << "XT_ChangeZT" << "帐套切换" << int(MenuWay::Modal);
        QTest::newRow("transfer between accounts") << "JS_ZZD" << "转帐单" << int(MenuWay::Modal);
        QTest::newRow("purchase receipt") << "CG_RKD" << "采购入库单(&R)" << int(MenuWay::Child);
        QTest::newRow("system log") << "FZ_SystemLog" << "系统日志(&L)" << int(MenuWay::Child);
        QTest::newRow("scale, caption as shipped") << "FZ_DZC" << "电 子 称" << int(MenuWay::Modal);
        QTest::newRow("software update") << "XT_UpdateSoft" << "软件升级" << int(MenuWay::Action);
        QTest::newRow("screen saver") << "XT_Protect" << "屏幕保护" << int(MenuWay::Action);
        QTest::newRow("voucher summaries do nothing") << "ZL_ZY" << "凭证摘要" << int(MenuWay::Nothing);
    }

    void items()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, way);
        const MenuItemDef *item = FindMenuItem(name);
        // Stops before the pointer is used when the name is not in the table.
        QVERIFY(item);
        QCOMPARE(item->caption, caption);
        QCOMPARE(int(item->way), way);
    }

    void toolButtonsAndKeysRunMenuItems()
    {
        QStringList names;
        for (const ToolButtonDef &button : MainToolButtons()) {
            names << button.name;
            // TB_Exit runs no menu item; the check after the loop requires its item to be empty.
            if (button.name != QLatin1String("TB_Exit"))
                QVERIFY2(FindMenuItem(button.item), qPrintable(button.name));
        }
        QCOMPARE(names, QStringList({"TB_RKD", "TB_XSD", "TB_DB", "TB_KCCX", "TB_KMYEB", "TB_SPZL", "TB_HY", "TB_JK",
                                     "TB_MSG", "TB_Calculate", "TB_Backup", "TB_PrinterSetup", "TB_Help", "TB_Exit"}));
        // The list compared above ends with TB_Exit, so last() is that button and the table is not
        // empty.
        QVERIFY(MainToolButtons().last().item.isEmpty());
        for (const MenuShortcutDef &shortcut : MainMenuShortcuts()) {
            QVERIFY2(FindMenuItem(shortcut.item), qPrintable(shortcut.item));
            QVERIFY(!QKeySequence(shortcut.keys).isEmpty());
        }
    }
};

QTEST_MAIN(TestMenuTable)
#include "tst_menutable.moc"
