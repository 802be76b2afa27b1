// The window registry: registrations checked against the menu table, one instance per child
// class, document openers, dialog runners, and the placement of windows.
#include "core/DataModule.h"
#include "core/WindowRegistry.h"

#include <QTimer>
#include <QtTest>

namespace {

// Qt posts a deleteLater as a DeferredDelete event, which processEvents does not deliver at this
// loop level, so it is sent explicitly. Further rounds pick up deletions that were posted while
// the earlier ones were handled.
void flushDeletes()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Records the number in Edit_ID each time Edit_IDExit runs, so a test can see which documents one
// window was given and in what order.
class FakeDocument : public QWidget, public DocumentWindow {
public:
    explicit FakeDocument(QWidget *owner) : QWidget(owner) { Edit_ID = new QLineEdit(this); }
    void Edit_IDExit() override { loaded << Edit_ID->text(); }
    QStringList loaded;
};

struct GoodsChoice {
    QString code;
    double price = 0;
};
struct GoodsQuery {
    QString dept;
};
// The choice and query types belong to the key along with the name, so a lookup has to match all
// three.
const PickerKey<GoodsChoice, GoodsQuery> GoodsPicker{"TFormTestSelectGoods"};

// A dialog that ends itself at once, as a user would by choosing OK or Cancel.
class SelfClosingDialog : public QDialog {
public:
    // Delegates with an empty number, so a dialog built from an owner alone ends as Accepted.
    explicit SelfClosingDialog(QWidget *owner) : SelfClosingDialog(owner, QString()) {}
    SelfClosingDialog(QWidget *owner, const QString &number) : QDialog(owner)
    {
        lastNumber = number;
        setAttribute(Qt::WA_DeleteOnClose); // the runner frees it, not its own close
        // The result tells the two constructors' uses apart: no number gives Accepted, while a
        // number such as "CZD-0007" gives Rejected.
        const int result = number.isEmpty() ? QDialog::Accepted : QDialog::Rejected;
        // The zero timer fires only once an event loop runs, so done() comes after the constructor
        // has returned and the dialog is being executed. Passing this as context drops the call if
        // the dialog is destroyed first.
        QTimer::singleShot(0, this, [this, result] { done(result); });
    }
    ~SelfClosingDialog() override { ++freed; }
    static inline QString lastNumber;
    static inline int freed = 0;
};

} // namespace

// Registrations go through free functions and no test takes them back, so each test registers
// names of its own.
class TestWindowRegistry : public QObject {
    Q_OBJECT

private slots:
    void registrationFitsTheMenuTable_data()
    {
        // Each row has its own item, so an opener registered by one row cannot satisfy the lookup
        // of another.
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("asChild");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("child item as child window") << "ZL_YG" << true << true;
        QTest::newRow("child item as dialog") << "ZL_CK" << false << false;
        QTest::newRow("modal item as dialog") << "ZL_ZW" << false << true;
        QTest::newRow("modal item as child window") << "ZL_PY" << true << false;
        QTest::newRow("main-owned modal item as dialog") << "XT_InOut" << false << true;
        QTest::newRow("sub-menu") << "XT_QCJZ" << true << false;
        QTest::newRow("action of the main window") << "XT_UpdateSoft" << false << false;
        QTest::newRow("unknown item") << "NO_SUCH_ITEM" << true << false;
    }

    void registrationFitsTheMenuTable()
    {
        QFETCH(QString, item);
        QFETCH(bool, asChild);
        QFETCH(bool, accepted);
        const bool registered = asChild ? RegisterMenuChild(item, QStringLiteral("TFormAny"))
                                        : RegisterMenuDialog(item, [](QWidget *) { return 0; });
        QCOMPARE(registered, accepted);
        // A refused registration must also leave nothing behind, so the lookup has to agree with
        // the returned value.
        const MenuOpener *opener = FindMenuOpener(item);
        QCOMPARE(opener != nullptr, accepted);
        if (accepted)
            QCOMPARE(opener->windowClass.isEmpty(), !asChild);
    }

    void oneInstancePerChildClass()
    {
        int created = 0;
        RegisterChildWindow(QStringLiteral("TFormSingle"), [&created](QWidget *owner) {
            ++created;
            return new QWidget(owner);
        });
        QWidget *first = ShowChildWindow(QStringLiteral("TFormSingle"));
        QVERIFY(first);
        // The second call must return the same pointer without running the factory again, which is
        // why created stays at 1.
        QCOMPARE(ShowChildWindow(QStringLiteral("TFormSingle")), first);
        QCOMPARE(ChildWindowInstance(QStringLiteral("TFormSingle")), first);
        QCOMPARE(created, 1);

        first->close(); // frees itself and empties the slot
        // The deletion has to be delivered before the slot is checked and the class is opened
        // again.
        flushDeletes();
        QVERIFY(!ChildWindowInstance(QStringLiteral("TFormSingle")));
        QWidget *second = ShowChildWindow(QStringLiteral("TFormSingle"));
        QVERIFY(second);
        QCOMPARE(created, 2);
        second->close();
        flushDeletes();

        QVERIFY(!ShowChildWindow(QStringLiteral("TFormNotRegistered")));
        QVERIFY(!ChildWindowRegistered(QStringLiteral("TFormNotRegistered")));
    }

    void documentKindOpensItsChildWindow()
    {
        RegisterChildWindowClass<FakeDocument>(QStringLiteral("TFormFakeDoc"));
        RegisterDocumentKind(QStringLiteral("FAKE_ZB"), DocumentChildOpener(QStringLiteral("TFormFakeDoc")));
        const DocumentOpener open = FindDocumentOpener(QStringLiteral("FAKE_ZB"));
        QVERIFY(open);
        open(QStringLiteral("240501-01-0001"));
        open(QStringLiteral("240501-01-0002")); // the open window is reused
        // The registry hands back a plain QWidget, so the cast also proves that the registered
        // class was the one created.
        auto *window = dynamic_cast<FakeDocument *>(ChildWindowInstance(QStringLiteral("TFormFakeDoc")));
        QVERIFY(window);
        // Both numbers in one window's list prove the reuse: a second window would have started a
        // list of its own holding only the last number.
        QCOMPARE(window->loaded, QStringList({"240501-01-0001", "240501-01-0002"}));
        QCOMPARE(window->Edit_ID->text(), QString("240501-01-0002"));
        window->close();
        flushDeletes();
        QVERIFY(!FindDocumentOpener(QStringLiteral("NONE_ZB")));
    }

    void dialogsAreShownAndFreed()
    {
        // The counter is static and shared by all instances, so it is reset to make the totals 1
        // and 2 below exact.
        SelfClosingDialog::freed = 0;
        const DialogRunner run = DialogRunnerOf<SelfClosingDialog>();
        QCOMPARE(run(nullptr), int(QDialog::Accepted));
        // No flushDeletes is needed here: the dialog is already gone when the runner returns.
        QCOMPARE(SelfClosingDialog::freed, 1);

        // This dialog ends as Rejected, and the count still rises to 2, so freeing does not depend
        // on the result.
        DocumentDialogOpener<SelfClosingDialog>()(QStringLiteral("CZD-0007"));
        QCOMPARE(SelfClosingDialog::lastNumber, QString("CZD-0007"));
        QCOMPARE(SelfClosingDialog::freed, 2);
    }

    void pickersAreTyped()
    {
        // Must come before RegisterPicker, since it checks that an unregistered key gives an empty
        // picker.
        QVERIFY(!FindPicker(GoodsPicker)); // not part of the program yet
        RegisterPicker(GoodsPicker, [](QWidget *, const GoodsQuery &query) -> std::optional<GoodsChoice> {
            if (query.dept.isEmpty())
                return std::nullopt; // cancelled
            return GoodsChoice{query.dept + QStringLiteral("-0001"), 2.5};
        });
        const auto pick = FindPicker(GoodsPicker);
        QVERIFY(pick);
        // Department "01" passes through the query and comes back as code "01-0001", showing that
        // both typed structures reach their ends intact.
        const std::optional<GoodsChoice> chosen = pick(nullptr, GoodsQuery{QStringLiteral("01")});
        QVERIFY(chosen);
        QCOMPARE(chosen->code, QStringLiteral("01-0001"));
        QCOMPARE(chosen->price, 2.5);
        // A default query has an empty dept, so the picker returns nullopt and the caller sees a
        // cancelled choice.
        QVERIFY(!pick(nullptr, GoodsQuery{}));
        // Another key of the same name but other types finds nothing rather than the wrong row.
        const PickerKey<QString, QString> looseKey{"TFormTestSelectGoods"};
        QVERIFY(!FindPicker(looseKey));
    }

    void placeForm_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QRect>("geometry");
        // A 200 x 100 window at (7, 9) in an 801 x 600 client area.
        QTest::newRow("fill") << "F" << QRect(0, 0, 801, 600);
        // The spare width is 801 - 200 = 601, and half of it, 300.5, is cut to 300; the height
        // gives (600 - 100) / 2 = 250. The odd client width is what exposes the truncation.
        QTest::newRow("centre, divisions truncated") << "C" << QRect(300, 250, 200, 100);
        QTest::newRow("top centre") << "L" << QRect(300, 0, 200, 100);
        QTest::newRow("top left") << "LT" << QRect(0, 0, 200, 100);
        QTest::newRow("other positions leave it") << "X" << QRect(7, 9, 200, 100);
    }

    void placeForm()
    {
        QFETCH(QString, position);
        QFETCH(QRect, geometry);
        // PlaceForm is not passed the client area, so its size is set through these globals first.
        MainClientWidth = 801;
        MainClientHeight = 600;
        QWidget window;
        // The start position differs from every computed target, so the "X" row can only pass if
        // the window is left where it was.
        window.setGeometry(7, 9, 200, 100);
        PlaceForm(&window, position, QStringLiteral("H"));
        QCOMPARE(QRect(window.pos(), window.size()), geometry);
        QVERIFY(!(window.windowFlags() & Qt::FramelessWindowHint));
    }

    void placeFormStyleNoCaption()
    {
        QWidget window;
        // Position "X" moves nothing, which leaves the style "N" as the only thing under test; it
        // removes the frame that "H" keeps.
        PlaceForm(&window, QStringLiteral("X"), QStringLiteral("N"));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    }
};

// The tests create widgets and run dialogs, so they need the application object that this macro
// sets up.
QTEST_MAIN(TestWindowRegistry)
#include "tst_windowregistry.moc"
