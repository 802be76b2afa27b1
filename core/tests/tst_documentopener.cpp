// The document opener over windows the test registers: the kind found by header table or name,
// the open window reused, the menu right of child kinds, the document right of modal kinds, and
// the kinds whose windows are not part of the program yet.
#include "core/DocumentOpener.h"
#include "core/WindowRegistry.h"
#include "testing/AccountSet.h"

#include <QTimer>
#include <QtTest>

namespace {

// Stands in for a child document window. The opener puts the number into Edit_ID and then calls
// Edit_IDExit, as if the user had typed it and left the field, so the list records each number in
// the order it was loaded.
class FakeDocument : public QWidget, public DocumentWindow {
public:
    explicit FakeDocument(QWidget *owner) : QWidget(owner) { Edit_ID = new QLineEdit(this); }
    void Edit_IDExit() override { loaded << Edit_ID->text(); }
    QStringList loaded;
};

// A modal document window that closes itself as soon as it is shown.
class FakeModalDocument : public QDialog {
public:
    FakeModalDocument(QWidget *owner, const QString &number) : QDialog(owner)
    {
        opened << number;
        // Queued and not called directly, because accept has to run inside the dialog's event
        // loop. Without it the opener would wait for a user and the test would hang.
        QTimer::singleShot(0, this, &QDialog::accept);
    }
    // Static because the dialog may be gone by the time a test looks; it is therefore shared
    // between tests and emptied in cleanup.
    static inline QStringList opened;
};

const QString SalesWindow = QStringLiteral("TFormXS_XSD");
const QString VoucherWindow = QStringLiteral("TFormZW_Jzpz");
const QString TransferWindow = QStringLiteral("TFormKC_DBD");
const QString NotProvided = QStringLiteral("该功能尚未提供。");

// Gives the numbers loaded by the open window of this class. An empty list also stands for no open
// window, so comparing with an empty list covers both cases.
QStringList loadedBy(const QString &windowClass)
{
    auto *window = dynamic_cast<FakeDocument *>(ChildWindowInstance(windowClass));
    return window ? window->loaded : QStringList();
}

// Looks each window up again by its class name, since a test may have opened any of them or none.
void closeAll()
{
    for (const QString &windowClass : {SalesWindow, VoucherWindow, TransferWindow})
        if (QWidget *window = ChildWindowInstance(windowClass))
            delete window;
}

} // namespace

class TestDocumentOpener : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests, and the registrations stay for the whole run. Three kinds share
    // the fake child window under different class names and one gets the modal dialog; RKD_ZB and
    // JBD_ZB are left without an opener on purpose of the cases that expect the message.
    void initTestCase()
    {
        for (const auto &[windowClass, table] : {std::pair{SalesWindow, "XSD_ZB"}, std::pair{VoucherWindow, "JZPZ_ZB"},
                                                 std::pair{TransferWindow, "DBD_ZB"}}) {
            RegisterChildWindowClass<FakeDocument>(windowClass);
            RegisterDocumentKind(QString::fromLatin1(table), DocumentChildOpener(windowClass));
        }
        RegisterDocumentKind(QStringLiteral("CZD_ZB"), DocumentDialogOpener<FakeModalDocument>());
    }
    // Runs after each test and each data row. A window left open would be reused by the next one
    // and still carry the numbers loaded before.
    void cleanup()
    {
        closeAll();
        FakeModalDocument::opened.clear();
    }

    void kindTableInOrder()
    {
        QCOMPARE(DocumentKinds().size(), 31);
        QCOMPARE(DocumentKinds().first().key, QString("QCKCD_ZB,期初库存单"));
        QCOMPARE(DocumentKinds().last().documentName, QString("登记记帐凭证"));
        // The first key that contains the text wins.
        QCOMPARE(FindDocumentKind("_ZB")->headerTable(), QString("QCKCD_ZB"));
        // The text may stand anywhere in the key, in the table part as here or in the document
        // name as in the next line.
        QCOMPARE(FindDocumentKind("ZZD")->headerTable(), QString("ZZD_ZB"));
        QCOMPARE(FindDocumentKind("组装")->menuItem, QString("KC_ZZD"));
        // Both spellings of the transfer: the key's and the kind name its vouchers carry.
        for (const char *name : {"取现.存款.转帐单", "取现、存款、转帐单"})
            QCOMPARE(FindDocumentKind(QString::fromUtf8(name))->headerTable(), QString("ZZD_ZB"));
    }

    void opensTheKindsWindow_data()
    {
        QTest::addColumn<QString>("kindText");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("windowClass"); // reached, or empty
        QTest::addColumn<QString>("message");     // shown, or empty
        QTest::newRow("header table") << "XSD_ZB" << "XS-0001" << SalesWindow << "";
        QTest::newRow("document name") << "销售出库单" << "XS-0001" << SalesWindow << "";
        QTest::newRow("voucher") << "记帐凭证" << "PZ-0009" << VoucherWindow << "";
        // An unknown kind, an empty kind and an empty number all end quietly: no window and no
        // message.
        QTest::newRow("kind found nowhere") << "QCWLD_ZB" << "QC-0001" << "" << "";
        // Every key contains the empty text, so a plain search would settle on the first kind; the
        // case expects that nothing is opened or reported.
        QTest::newRow("empty kind") << "" << "XS-0001" << "" << "";
        QTest::newRow("empty number") << "XSD_ZB" << "" << "" << "";
        // The kind is in the table but has no opener, which is reported to the user, unlike a kind
        // that is not found.
        QTest::newRow("window not part of the program") << "RKD_ZB" << "RK-0001" << "" << NotProvided;
        QTest::newRow("modal window not part of the program") << "JBD_ZB" << "JB-0001" << "" << NotProvided;
    }

    void opensTheKindsWindow()
    {
        QFETCH(QString, kindText);
        QFETCH(QString, number);
        QFETCH(QString, windowClass);
        QFETCH(QString, message);
        testing::AccountSet set(db::SQLite);
        OpenDocument(kindText, number);
        // All three windows are checked, so opening a wrong one in addition to the right one fails
        // as well.
        for (const QString &candidate : {SalesWindow, VoucherWindow, TransferWindow})
            QCOMPARE(loadedBy(candidate), candidate == windowClass ? QStringList{number} : QStringList());
        QCOMPARE(set.ui().texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void secondNumberReusesTheWindow()
    {
        testing::AccountSet set(db::SQLite);
        OpenDocument("XSD_ZB", "XS-0001");
        QWidget *window = ChildWindowInstance(SalesWindow);
        OpenDocument("销售出库单", "XS-0002");
        // The same pointer and both numbers in one list show that the second call, though it names
        // the kind differently, went to the window already open.
        QCOMPARE(ChildWindowInstance(SalesWindow), window);
        QCOMPARE(loadedBy(SalesWindow), QStringList({"XS-0001", "XS-0002"}));
    }

    void childKindsNeedTheirMenuRight()
    {
        testing::AccountSet set(db::SQLite);
        set.insert("BM_YG", {{"BM", "0101"}, {"MC", "张三"}, {"QX_CD", "'XS_XSD'"}});
        // The employee holds the menu right XS_XSD alone, so the transfer is refused before its
        // window is created, while the sales window opens.
        set.loginEmployee("0101", "张三", "12", "'XS_XSD'");
        OpenDocument("DBD_ZB", "DB-0001");
        QVERIFY(!ChildWindowInstance(TransferWindow));
        QCOMPARE(set.ui().texts(), QStringList{"对不起，您没有[调拨单]操作权限！\n\n请在[系统维护->权限设置->菜单]中设置！"});
        // Drops the refusal, so that the last check sees only what the second call shows.
        set.ui().clear();
        OpenDocument("XSD_ZB", "XS-0001");
        QCOMPARE(loadedBy(SalesWindow), QStringList{"XS-0001"});
        QVERIFY(set.ui().shown().isEmpty());
    }

    void modalKindsNeedTheirSeeRight()
    {
        testing::AccountSet set(db::SQLite);
        // The menu rights stay empty in this test. The document right is the kind's letters
        // followed by 1, so XSD1 says nothing about CZD.
        set.loginEmployee("0101", "张三", "12", {}, "'XSD1'");
        OpenDocument("充值单", "CZ-0001");
        QVERIFY(FakeModalDocument::opened.isEmpty());
        QCOMPARE(set.ui().texts(), QStringList{"对不起，您没有该单据的[查看权]！\n\n请在[系统维护->权限设置->单据]中设置！"});

        // A second login replaces the rights of the first within the same account set.
        set.loginEmployee("0101", "张三", "12", {}, "'CZD1'");
        OpenDocument("CZD_ZB", "CZ-0001");
        QCOMPARE(FakeModalDocument::opened, QStringList{"CZ-0001"});
    }

    void headerRowDialogGetsTheRow()
    {
        testing::AccountSet set(db::SQLite);
        set.insert("QCKCD_ZB", {{"ID", "QC-0001"}, {"BZ", "期初"}});
        QString remark;
        // The callback receives the header row found for the number and returns the dialog to run.
        // When no row is found it is not called, which is why the remark stays empty after the
        // first call.
        const DocumentOpener open = DocumentRowDialogOpener("QCKCD_ZB", [&remark](db::Dataset &row) {
            remark = row["BZ"].asString();
            auto *dialog = new QDialog;
            QTimer::singleShot(0, dialog, &QDialog::accept);
            return dialog;
        });
        // Pasted into the SQL, this text would make the condition true for every row, and the
        // remark would be read from QC-0001.
        open("QC-0001' or '1'='1");
        QCOMPARE(remark, QString()); // the number is a value, never SQL text
        open("QC-0001");
        QCOMPARE(remark, QString("期初"));
        // The shared query must be closed again once the dialog has ended.
        QVERIFY(!set.dm().SQL_1.isActive());
    }
};

QTEST_MAIN(TestDocumentOpener)
#include "tst_documentopener.moc"
