// Hot keys: Qt keys against the stored virtual-key codes, the shipped assignments found by scope
// and combination on both database kinds, and the editor driven through its controls.
#include "core/HotKeys.h"
#include "core/forms/FormHotKeyDef.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/DatasetRows.h"
#include "testing/ShippedRows.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Sets up one account set of the given database kind and loads into it the shipped rows that the
// key lookup and the editor read. The rows are loaded in the constructor, so a test may search or
// update them as soon as the fixture exists.
struct Fixture {
    explicit Fixture(int kind) : set(kind)
    {
        for (const char *table : {"GG_KEY_HOT", "GG_KEY_LIST", "GG_PZ", "GG_QX"})
            testing::LoadShippedRows(set, table);
    }
    // Takes the same two steps as a window: load the scope's rows, then match a key press against
    // them. The query is opened afresh on each call, so an update made between two calls is seen
    // by the second. A result of 0 means that no command answers.
    int find(const QString &scope, int key, Qt::KeyboardModifiers modifiers)
    {
        db::Dataset query;
        // QVERIFY can't be used here because it expands to a plain return and this method returns
        // an int. Returning 0 would pass for "no hot key", so a failed load ends the run instead.
        if (!LoadHotKeys(scope, query))
            qFatal("%s", qPrintable(query.lastError()));
        return FindHotKey(QKeyEvent(QEvent::KeyPress, key, modifiers), query);
    }
    testing::AccountSet set;
};

// Owns one editor window and works it by mouse and keyboard. Rows are addressed by command number
// and columns by field name, so the tests don't depend on where a row stands in the grid.
struct Editor {
    explicit Editor(const QString &scope) : form(new TFormHotKeyDef(nullptr, scope))
    {
        form->show();
        grid = form->findChild<grid::DataGrid *>("Grid");
    }
    // The pointer turns null if the form was deleted before, and deleting null does nothing, so
    // the form can't be deleted twice.
    ~Editor() { delete form.data(); }
    // Searches for the command number in the first column on each call, because an index kept from
    // earlier could go stale when the scope changes. Returns an invalid index when the scope
    // doesn't hold the command.
    QModelIndex cell(int command, const QString &field) const
    {
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, 0).data().toInt() == command)
                return grid->model()->index(row, grid->columnOf(field));
        return {};
    }
    // Gives an empty text for a missing row as well as for an empty cell; check cell().isValid()
    // where the difference matters.
    QString text(int command, const QString &field) const { return cell(command, field).data().toString(); }
    // Toggles the box with a single click, so a second call undoes the first. The row is scrolled
    // into view first because visualRect is relative to the viewport, which is also the widget
    // that gets an item view's mouse events.
    void tick(int command, const QString &field) const
    {
        const QModelIndex index = cell(command, field);
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    // Opens the cell's editor and picks the entry by its text. A name that isn't in the list makes
    // findText return -1, which clears the choice. A failed check returns from this helper only,
    // not from the test that called it.
    void chooseKey(int command, const QString &name) const
    {
        const QModelIndex index = cell(command, "KEY_NAME");
        grid->setCurrentIndex(index);
        grid->edit(index);
        auto *combo = grid->viewport()->findChild<QComboBox *>();
        QVERIFY(combo);
        QCOMPARE(combo->maxVisibleItems(), 20);
        combo->setCurrentIndex(combo->findText(name));
        QTest::keyClick(combo, Qt::Key_Tab); // leaves the cell: the choice is written
    }
    // The name must belong to a tool button of the form: the result of findChild is passed on
    // unchecked.
    void click(const char *button) const { QTest::mouseClick(form->findChild<QToolButton *>(button), Qt::LeftButton); }
    QPointer<TFormHotKeyDef> form;
    grid::DataGrid *grid = nullptr;
};

} // namespace

class TestHotKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // mapsBack is false where the way back from the code can't give the same Qt key, because two
    // keys share a code or the key has none.
    void keysAndTheirCodes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("mapsBack");
        QTest::newRow("L") << int(Qt::Key_L) << 0 << 76 << true;
        QTest::newRow("main 5") << int(Qt::Key_5) << 0 << 53 << true;
        // Qt reports the same key for both 5s; KeypadModifier alone separates code 101 from the
        // main keyboard's 53.
        QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << 101 << true;
        QTest::newRow("keypad *") << int(Qt::Key_Asterisk) << int(Qt::KeypadModifier) << 106 << true;
        QTest::newRow("keypad +") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 107 << true;
        QTest::newRow("keypad .") << int(Qt::Key_Period) << int(Qt::KeypadModifier) << 110 << true;
        // Shares code 13 with Return, and the way back from 13 gives Return.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 13 << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << 13 << true;
        // Qt names the shifted character, but the code stands for the physical key, so the
        // asterisk gives 56, the code of the 8. Going back from 56 can't return an asterisk.
        QTest::newRow("shifted main 8 is the 8 key") << int(Qt::Key_Asterisk) << int(Qt::ShiftModifier) << 56 << false;
        QTest::newRow("main minus") << int(Qt::Key_Minus) << 0 << 189 << true;
        QTest::newRow("F11") << int(Qt::Key_F11) << 0 << 122 << true;
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 0 << 33 << true;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 46 << true;
        QTest::newRow("no code") << int(Qt::Key_VolumeUp) << 0 << 0 << false;
    }
    void keysAndTheirCodes()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, code);
        QFETCH(bool, mapsBack);
        const auto held = Qt::KeyboardModifiers::fromInt(modifiers);
        QCOMPARE(VirtualKeyOf(key, held), code);
        if (mapsBack) {
            const QKeyCombination back = QtKeyOfVirtualKey(code);
            QCOMPARE(int(back.key()), key);
            // A code tells which key was pressed and not what was held with it, so KeypadModifier
            // is the one modifier that can come back.
            QCOMPARE(back.keyboardModifiers(), held & Qt::KeypadModifier);
        }
    }

    // Read as separate bits, the two sums fit only Alt 1, Ctrl 2 and Shift 4: Ctrl+Alt is 3 and
    // Ctrl+Shift is 6. The keypad flag adds nothing, since it already shows in the key code.
    // HotKeyText takes its flags in the order Ctrl, Alt, Shift, and without a key name it returns
    // nothing even when all three are set.
    void combinations()
    {
        QCOMPARE(HotKeyModifier(Qt::ControlModifier | Qt::AltModifier), 3);
        QCOMPARE(HotKeyModifier(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier), 6);
        QCOMPARE(HotKeyText(true, true, false, "L"), QString("Ctrl+Alt+L"));
        QCOMPARE(HotKeyText(true, false, true, "*"), QString("Ctrl+Shift+*"));
        QCOMPARE(HotKeyText(true, true, true, {}), QString());
    }

    // The shipped assignments: a scope matches only its own rows (XSD is a prefix of XSD_POS),
    // the combination must match exactly, a row without a key is never loaded, and of two rows
    // with one combination the first answers.
    void shippedAssignmentsByScope_data() { testing::addKindRows(); }
    void shippedAssignmentsByScope()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        QCOMPARE(f.find("XSD_POS", Qt::Key_L, ctrlAlt), 490);
        QCOMPARE(f.find("XSD", Qt::Key_L, ctrlAlt), 0);
        // 171 answers in both scopes, so one row can serve several of them; 182 below answers in
        // XSD alone.
        QCOMPARE(f.find("XSD", Qt::Key_L, Qt::AltModifier), 171);
        QCOMPARE(f.find("XSD_POS", Qt::Key_L, Qt::AltModifier), 171);
        QCOMPARE(f.find("XSD", Qt::Key_Y, Qt::AltModifier), 182);
        QCOMPARE(f.find("XSD_POS", Qt::Key_Y, Qt::AltModifier), 0);
        // The same key runs a different command in each scope, 315 in DHD and 316 in XDD, so the
        // scope has to be applied before the key is matched.
        QCOMPARE(f.find("DHD", Qt::Key_Asterisk, Qt::KeypadModifier), 315);
        QCOMPARE(f.find("XDD", Qt::Key_Asterisk, Qt::KeypadModifier), 316);
        QCOMPARE(f.find("DHD", Qt::Key_Asterisk, Qt::ShiftModifier), 0); // the main keyboard's *
        QCOMPARE(f.find("DHD", Qt::Key_F, Qt::AltModifier), 341);
        QCOMPARE(f.find("XDD", Qt::Key_F, Qt::AltModifier), 341);

        QVERIFY(f.set.connection().exec("update GG_KEY_HOT set KEY_VALUE=null where XH=490"));
        QCOMPARE(f.find("XSD_POS", Qt::Key_L, ctrlAlt), 0);
        db::Dataset query;
        QVERIFY(LoadHotKeys("XSD_POS", query));
        // Looks in the loaded rows themselves, to show that 490 was left out by LoadHotKeys and
        // not just passed over by FindHotKey.
        QVERIFY(!query.locate("XH", {490}));

        // Code 76 with modifier value 3 is Ctrl+Alt+L, the combination that 490 has just lost. 162
        // is also moved into the scope, and it answers before 491.
        QVERIFY(f.set.connection().exec("update GG_KEY_HOT set MOD_VALUE=3, KEY_VALUE=76 where XH=491"));
        QVERIFY(f.set.connection().exec("update GG_KEY_HOT set RANGE='XSD_POS,', MOD_VALUE=3, KEY_VALUE=76 where XH=162"));
        QCOMPARE(f.find("XSD_POS", Qt::Key_L, ctrlAlt), 162);
    }

    // Ctrl and Shift ticked on the keypad * of 315, the key of 316 taken away, the save refused
    // without the right, then saved and found at once by the window that opened the editor.
    void editorSetsAndSaves_data() { testing::addKindRows(); }
    void editorSetsAndSaves()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // This login passes no rights, so the first save below is refused; the second login adds
        // the right.
        f.set.loginEmployee("0001", "张三");
        db::Dataset windowKeys;
        // Opened before the editor changes anything, so it keeps the old assignments until
        // ShowHotKeyDef opens it again.
        QVERIFY(LoadHotKeys("DHD", windowKeys));
        Editor editor("DHD");
        auto *scopes = editor.form->findChild<QComboBox *>("cbRange");
        QCOMPARE(editor.form->windowTitle(), QString("热键(快捷键)定义"));
        QCOMPARE(scopes->currentText(), QString("采购订货单"));
        QCOMPARE(scopes->itemText(0), QString("全部"));
        QCOMPARE(scopes->itemText(1), QString("期初库存单"));
        QCOMPARE(scopes->itemText(4), QString("采购订货单")); // the document kinds in the order of their vouchers
        QCOMPARE(scopes->itemText(5), QString("采购入库单"));
        QCOMPARE(editor.text(315, "KEY_LIST"), QString("*"));
        QVERIFY(!editor.cell(316, "KEY_LIST").isValid()); // an XDD command

        editor.tick(315, "CTRL");
        editor.tick(315, "SHIFT");
        QCOMPARE(editor.text(315, "KEY_LIST"), QString("Ctrl+Shift+*"));
        // Read without a locate: the clicks have made 315 the current record. Ctrl 2 and Shift 4
        // give 6.
        QCOMPARE(editor.form->SQL_Hot["MOD_VALUE"].asInteger(), 6);
        // Choosing the empty name takes the key from 401. The text becomes empty, the code becomes
        // null rather than 0, and the modifier value is 0.
        editor.chooseKey(401, QString());
        QCOMPARE(editor.text(401, "KEY_LIST"), QString());
        QVERIFY(editor.form->SQL_Hot.locate("XH", {401}));
        QVERIFY(editor.form->SQL_Hot["KEY_VALUE"].isNull());
        QCOMPARE(editor.form->SQL_Hot["MOD_VALUE"].asInteger(), 0);

        editor.click("tbSave");
        QVERIFY2(f.set.ui().lastText().startsWith("对不起，您没有[设置热键]！"), qPrintable(f.set.ui().lastText()));
        // The refused save must leave the stored row as it was, while the editor keeps the changed
        // text.
        QCOMPARE(f.set.scalar("select KEY_LIST from GG_KEY_HOT where XH=315").toString(), QString("*"));
        QCOMPARE(editor.text(315, "KEY_LIST"), QString("Ctrl+Shift+*")); // the edits stay

        f.set.loginEmployee("0001", "张三", {}, {}, {}, {}, "'SetupHotKey'");
        editor.click("tbSave");
        QCOMPARE(f.set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(f.set.scalar("select MOD_VALUE from GG_KEY_HOT where XH=315").toInt(), 6);
        QCOMPARE(f.set.scalar("select KEY_LIST from GG_KEY_HOT where XH=315").toString(), QString("Ctrl+Shift+*"));
        QVERIFY(f.set.scalar("select KEY_VALUE from GG_KEY_HOT where XH=401").isNull());

        // The window's query is opened again when the editor closes.
        QTimer::singleShot(0, [] {
            // Runs once ShowHotKeyDef has entered its modal event loop, so it has to be queued
            // before that call. Without this click the modal window would stay open and the test
            // would never get past it.
            if (auto *open = qobject_cast<TFormHotKeyDef *>(QApplication::activeModalWidget()))
                QTest::mouseClick(open->findChild<QToolButton *>("tbExit"), Qt::LeftButton);
        });
        ShowHotKeyDef(nullptr, "DHD", &windowKeys);
        // The keypad flag is needed here: without it the asterisk would be taken for the main 8
        // key, code 56, and would miss the 106 stored for 315.
        const auto ctrlShiftPad = Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier;
        QCOMPARE(FindHotKey(QKeyEvent(QEvent::KeyPress, Qt::Key_Asterisk, ctrlShiftPad), windowKeys), 315);
        QCOMPARE(FindHotKey(QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier), windowKeys), 0);
    }

    void scopesAndLeaving()
    {
        Fixture f(db::SQLite);
        // The shipped pack-split row named otherly, its short name in small letters.
        QVERIFY(f.set.connection().exec("update GG_PZ set ShortName='cld', FullName='前台收银', Attribute='－餐饮' where ShortName='CLD'"));
        // Gives the scope at least one row. Code 123 is F12, the one after F11's 122.
        f.set.insert("GG_KEY_HOT", {{"XH", 605}, {"ITEM", "前台收银：结账"}, {"CTRL", "F"}, {"ALT", "F"}, {"SHIFT", "F"},
                                    {"MOD_VALUE", 0}, {"KEY_VALUE", 123}, {"KEY_LIST", "F12"}, {"RANGE", "CLD_POS,"}});
        Editor editor("CLD_POS");
        auto *scopes = editor.form->findChild<QComboBox *>("cbRange");
        // The entry shows FullName followed by Attribute, while its data holds the scope in
        // capitals although ShortName is now stored in small letters.
        QCOMPARE(scopes->currentText(), QString("前台收银－餐饮"));
        QCOMPARE(scopes->currentData().toString(), QString("CLD_POS"));
        QCOMPARE(editor.grid->model()->rowCount(), f.set.scalar("select count(*) from GG_KEY_HOT where RANGE like '%CLD_POS,%'").toInt());

        scopes->setFocus();
        QTest::keyClick(scopes, Qt::Key_Home); // 全部: every row with a scope
        QCOMPARE(editor.grid->model()->rowCount(), f.set.scalar("select count(*) from GG_KEY_HOT").toInt());

        QTemporaryDir dir;
        // The file name is handed over before the click, because the export asks for it while the
        // click is being handled.
        f.set.ui().file(dir.filePath("hotkeys.xlsx"));
        editor.click("tbExport");
        QVERIFY(QFileInfo(dir.filePath("hotkeys.xlsx")).size() > 0);

        // Makes an unsaved change, which is what brings up the question on leaving. Both answers
        // are set before the action that asks: No keeps the window open, Yes closes it.
        editor.tick(801, "ALT");
        f.set.ui().answer(ui::Answer::No);
        QTest::keyClick(editor.grid, Qt::Key_Escape);
        QVERIFY(editor.form->isVisible());
        QCOMPARE(f.set.ui().lastText(), QString("数据还没有保存，您确信要退出吗？"));
        QVERIFY(f.set.ui().shown().last().flags & ui::DefaultButton2);
        f.set.ui().answer(ui::Answer::Yes);
        editor.click("tbExit");
        QVERIFY(!editor.form->isVisible());
        // Leaving closes the query, and the stored F shows that the tick was dropped and not
        // saved.
        QVERIFY(!editor.form->SQL_Hot.isActive());
        QCOMPARE(f.set.scalar("select ALT from GG_KEY_HOT where XH=801").toString(), QString("F"));
    }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestHotKeys)
#include "tst_hotkeys.moc"
