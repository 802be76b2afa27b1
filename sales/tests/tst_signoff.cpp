// The manager's sign-off on both kinds: the signer's lookup and checks as rules, the window driven
// offscreen through its boxes, grid and buttons, and the delivery's hot key 430 around it.
#include "sales/forms/FormXS_QDYH.h"

#include "core/Passwords.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "sales/SignOff.h"
#include "sales/forms/FormXS_XSD.h"
#include "sales/forms/SalesModule.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QtTest>

namespace {

// Checks a sign-off at three levels: the lookup and verdict functions called directly, the
// sign-off window worked through its own controls, and the delivery window that opens it on key
// 430. Each data row builds a fresh account set and fills it with prepare, so a test may change
// the sale freely. The window tests then type a discount, a signer and a password, click the
// button and compare the messages, the dialog result and the stored rows. Most tables run on both
// SQLite and PostgreSQL, because matching and saving go through SQL on each.
const QString Dept = "0101"; // 一号门店 of the shipped departments
const QString NoRight = "对不起，您没有[修改售价]！\n\n请在[系统维护->权限设置->其它]中设置！";

// A manager and a clerk of the sale's department, a manager of another one with a login name like
// the first one's; a stored sale of two lines at 100 and 200.
void prepare(testing::AccountSet &set)
{
    // These are globals, not part of the account set, so each test sets them again before a window
    // calculates or formats an amount.
    PriceDecimals = 2;
    SalesAmountDecimals = 2;
    // The password is stored through ProtectPassword, so the tests sign in with the plain text
    // given here and never with the stored value. The rights are one string of quoted items
    // separated by commas, and an empty string grants nothing.
    const auto employee = [&](const char *bm, const char *mc, const char *login, const char *password, const QString &dept,
                              const char *rights) {
        set.insert("BM_YG", {{"BM", bm}, {"MC", mc}, {"DLMC", login}, {"MM", ProtectPassword(password)}, {"BMBM", dept},
                             {"QX_QT", rights}});
    };
    // E1 holds SJTZ as the second item of his list, so a check that compares the whole string
    // would fail him. E3 has the same right and a login that also contains "wang"; only his
    // department 0102 sets him apart from E1.
    employee("E1", "王店长", "wangdz", "qd1", Dept, "'XSD1','SJTZ'");
    employee("E2", "李员工", "lixy", "qd2", Dept, "");
    employee("E3", "赵经理", "wangzh", "qd3", "0102", "'SJTZ'");
    // SH is F, so the sale is still open to changes, and the totals of 400 agree with the two
    // lines inserted below.
    set.insert("XSD_ZB", {{"ID", "S1"}, {"RQ", QDate(2026, 12, 20)}, {"BMBM", Dept}, {"DWBM", "K1"}, {"DWMC", "甲客户"},
                          {"JBRBM", "E2"}, {"JBRMC", "李员工"}, {"JSFSBM", "01"}, {"JSFSMC", "现金"}, {"ZDR", "管理员"},
                          {"SH", "F"}, {"ZJE", 400}, {"ZHJ", 400}, {"YJS", 400}, {"WJS", 400}, {"ZDZK", 100}});
    for (const auto &[xh, goods, price] : {std::tuple{1, "G1", 100.0}, std::tuple{2, "G2", 200.0}})
        set.insert("XSD_MX", {{"ID", "S1"}, {"XH", xh}, {"SPBM", goods}, {"SPMC", QString(QString("商品") + goods)}, {"SL", 3 - xh},
                              {"YJ", price}, {"YJ_HS", price}, {"ZK", 100}, {"DJ", price}, {"DJ_HS", price},
                              {"JE", price * (3 - xh)}, {"RT", 0}, {"SE", 0}, {"HJ", price * (3 - xh)}, {"ZP", "F"},
                              {"CKBM", "010101"}, {"CKMC", "一号仓"}});
}

double stored(testing::AccountSet &set, const QString &sql)
{
    // A null or missing value converts to 0.0, so an expected zero cannot tell "nothing stored"
    // from a stored zero.
    return set.scalar(sql).toDouble();
}

// The closing Tab takes the focus out of the box, as a user would, so whatever the window does on
// leaving it runs before the next step. The clear lets a second call replace an earlier signer or
// password.
void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

std::unique_ptr<TFormXS_QDYH> openSignOff()
{
    std::unique_ptr<TFormXS_QDYH> window(TFormXS_QDYH::CreateForDoc(nullptr, "S1"));
    // CreateForDoc may return null, so the callers check the pointer before using it. The window
    // has to be active, because the typing that follows relies on keyboard focus.
    if (window)
        windowtests::showActive(*window);
    return window;
}

// The first line's discount typed as the manager does, the signer and the password given.
void signAs(TFormXS_QDYH &window, const QString &signer, const QString &password)
{
    window.SQL_MX.first();
    windowtests::typeIntoCell(window.DBGridEh1, "ZK", "90");
    // The signer comes before the password. Leaving this box turns a part of a login into the
    // employee's code, which the password is then checked against.
    type(window.Edit_UserCode, signer);
    type(window.Edit_Password, password);
}

} // namespace

class TestSignOff : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so what it registers is shared by all of them.
    // deliveryHotKey replaces one registered picker and must therefore put RunSignOff in its place
    // at the end.
    void initTestCase() { RegisterSales(); }

    // Only employees of the sale's department match: by code or by a part of the login name,
    // typed wildcards matching only themselves.
    void findSigners_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "postgres ";
            QTest::newRow(qPrintable(k + "part of a login")) << kind << "wang" << QStringList{"E1"};
            QTest::newRow(qPrintable(k + "code")) << kind << "E2" << QStringList{"E2"};
            // E3 exists, but an exact code from another department still gives an empty list and
            // not an error, since the test also requires the lookup itself to succeed.
            QTest::newRow(qPrintable(k + "other department")) << kind << "E3" << QStringList{};
            // Taken as a pattern, % would match at least E1 and E2 in this department; an empty
            // list shows it was compared as a plain character.
            QTest::newRow(qPrintable(k + "wildcard")) << kind << "%" << QStringList{};
        }
    }
    void findSigners()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        const Result<QList<CodeChoice>> found = FindSigners(set.connection(), text, Dept);
        QVERIFY2(found, qPrintable(found.message()));
        QStringList foundCodes;
        for (const CodeChoice &signer : found.value())
            foundCodes << signer.code;
        // The whole list is compared, so one signer too many fails as well as a missing one.
        QCOMPARE(foundCodes, codes);
    }

    // The password by the login's rule, the right as a quoted item, the department of the sale.
    void verifySigner_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("text");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "postgres ";
            QTest::newRow(qPrintable(k + "signs")) << kind << "E1" << "qd1" << int(SignerVerdict::Signs) << QString();
            // qd2 is a valid password, but it belongs to E2; the check has to use the password of
            // the code given.
            QTest::newRow(qPrintable(k + "wrong password")) << kind << "E1" << "qd2" << int(SignerVerdict::WrongPassword)
                                                            << WrongSignerPasswordText;
            QTest::newRow(qPrintable(k + "empty rights")) << kind << "E2" << "qd2" << int(SignerVerdict::LacksRight) << NoRight;
            // E3's password and right are both good, so the department alone refuses him, and he
            // gets the same verdict and text as for a wrong password.
            QTest::newRow(qPrintable(k + "other department")) << kind << "E3" << "qd3" << int(SignerVerdict::WrongPassword)
                                                              << WrongSignerPasswordText;
            // An empty password against a code without a row must not count as a match between two
            // empty values.
            QTest::newRow(qPrintable(k + "unknown code")) << kind << "E9" << "" << int(SignerVerdict::WrongPassword)
                                                          << WrongSignerPasswordText;
        }
    }
    void verifySigner()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(int, verdict);
        QFETCH(QString, text);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        const SignerVerdict signer = VerifySigner(set.connection(), code, Dept, password);
        QCOMPARE(int(signer.kind), verdict);
        QCOMPARE(signer.text, text);
        // The name is filled only when the verdict is Signs. Even E2, whose password is right,
        // comes back without one.
        QCOMPARE(signer.name, verdict == SignerVerdict::Signs ? QString("王店长") : QString());
    }

    // The manager found by part of his login name signs a 90% discount: the line recomputed in the
    // grid, his name in QDR and the lines stored, the header's totals left to the delivery.
    void signOff_data() { testing::addKindRows(); }
    void signOff()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // The old value returns when the scope ends, also when a failing check leaves the function
        // early, so later tests don't inherit 430.
        const QScopedValueRollback openedByHotKey(LastHotKeyAction, 430); // as the sale window's key leaves it
        std::unique_ptr<TFormXS_QDYH> window = openSignOff();
        QVERIFY(window);
        grid::DataGrid &grid = *window->DBGridEh1;
        QCOMPARE(window->windowTitle(), QString("店长签单优惠"));
        QCOMPARE(grid.currentIndex().column(), grid.columnOf("ZK"));
        for (const char *field : {"SPBM", "SPMC", "SL"})
            QVERIFY2(grid.isColumnReadOnly(grid.columnOf(field)), field);
        for (const char *field : {"YJ_HS", "DJ_HS", "SE", "HJ"})
            QVERIFY2(!grid.isColumnVisible(grid.columnOf(field)), field);
        QCOMPARE(grid.footerText(grid.columnOf("SPBM")), QString("合  计"));
        // The footer pads to 12 characters, so "400.00" has six spaces before it; the comparison
        // fails without them.
        QCOMPARE(grid.footerText(grid.columnOf("JE")), QString("400.00").rightJustified(12));

        // Clicked with no signer entered: the window asks for one, puts the focus back in that box
        // and stays open for the steps below.
        window->BitBtn1->click();
        QCOMPARE(set.ui().lastText(), QString("请先填写[签单人]！"));
        QVERIFY(window->Edit_UserCode->hasFocus());

        signAs(*window, "wang", "qd1");
        QCOMPARE(window->Edit_UserCode->text(), QString("E1"));
        QCOMPARE(window->Edit_UserName->text(), QString("王店长"));
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 90.0);
        QCOMPARE(window->SQL_MX["JE"].asFloat(), 180.0);
        QCOMPARE(grid.footerText(grid.columnOf("JE")), QString("380.00").rightJustified(12));
        QVERIFY(testing::SaveScreenshot(*window, "sign-off"));
        // Drops the message of the first click, so the check for no messages below covers the
        // signing click alone.
        set.ui().clear();
        window->BitBtn1->click();
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QVERIFY(set.ui().texts().isEmpty());
        QCOMPARE(set.scalar("select QDR from XSD_ZB where ID='S1'").toString(), QString("王店长"));
        QCOMPARE(stored(set, "select DJ from XSD_MX where ID='S1' and XH=1"), 90.0);
        QCOMPARE(stored(set, "select JE from XSD_MX where ID='S1' and XH=1"), 180.0);
        QCOMPARE(stored(set, "select SL from XSD_MX where ID='S1' and XH=1"), 2.0);
        // The stored lines now add up to 380 while the header still says 400. The two agree again
        // only after the delivery window recalculates, which deliveryHotKey checks.
        QCOMPARE(stored(set, "select ZJE from XSD_ZB where ID='S1'"), 400.0);
    }

    // A clerk without the right and a wrong password sign nothing; the third wrong password closes
    // the window, each one logged without the text typed.
    void refusedSigners_data() { testing::addKindRows(); }
    void refusedSigners()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        std::unique_ptr<TFormXS_QDYH> window = openSignOff();
        QVERIFY(window);
        signAs(*window, "E2", "qd2");
        window->BitBtn1->click();
        // Lacking the right is not counted as a wrong password: three more tries are still allowed
        // below. If it were counted, the window would already be closed at the start of the third
        // pass.
        QCOMPARE(set.ui().texts(), QStringList{NoRight});
        QVERIFY(window->isVisible());

        set.ui().clear();
        type(window->Edit_UserCode, "E1");
        for (const char *guess : {"x1", "secret-guess", "x3"}) {
            // Checked before each guess, so the window must survive the first and second wrong
            // password; only after the third is it expected to be gone.
            QVERIFY(window->isVisible());
            type(window->Edit_Password, guess);
            window->BitBtn1->click();
        }
        // Exactly three equal messages: closing the window adds no message of its own.
        QCOMPARE(set.ui().texts(), QStringList(3, WrongSignerPasswordText));
        QVERIFY(!window->isVisible());
        QCOMPARE(window->result(), int(QDialog::Rejected));
        // One log entry for each wrong password, found by the signer's code. The next query makes
        // sure the typed guess itself is not in any entry.
        QCOMPARE(stored(set, "select count(*) from GG_LOG where CONTENT like '%E1%'"), 3.0);
        QCOMPARE(stored(set, "select count(*) from GG_LOG where CONTENT like '%secret-guess%'"), 0.0);
        QVERIFY(set.scalar("select QDR from XSD_ZB where ID='S1'").toString().isEmpty());
        // The 90% typed at the start reached only the window's own rows; the stored price is still
        // 100.
        QCOMPARE(stored(set, "select DJ from XSD_MX where ID='S1' and XH=1"), 100.0);
    }

    // Another workstation approved the sale or changed a line after the window opened: nothing is
    // written, the reason shown, and the window kept for another try once the sale is back.
    void changedMeanwhile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("undo");
        QTest::addColumn<QString>("reason");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "postgres ";
            QTest::newRow(qPrintable(k + "approved")) << kind << "update XSD_ZB set SH='T' where ID='S1'"
                                                      << "update XSD_ZB set SH='F' where ID='S1'" << "该单已审核通过，不能修改！";
            // Only DJ changes, to 95, while the header stays open. The save must notice that the
            // line no longer matches what the window read.
            QTest::newRow(qPrintable(k + "line changed"))
                << kind << "update XSD_MX set DJ=95 where ID='S1' and XH=1" << "update XSD_MX set DJ=100 where ID='S1' and XH=1"
                << "记录已被其他用户修改或删除，请重新打开后再保存";
        }
    }
    void changedMeanwhile()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, change);
        QFETCH(QString, undo);
        QFETCH(QString, reason);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        std::unique_ptr<TFormXS_QDYH> window = openSignOff();
        QVERIFY(window);
        signAs(*window, "E1", "qd1");
        // Runs after the window has read the sale and the discount is typed, so the window holds
        // outdated rows when the button is clicked.
        QVERIFY(set.connection().exec(change));
        window->BitBtn1->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存失败！原因：" + reason});
        QVERIFY(window->isVisible());
        // Holds for the changed line too, where the header itself was free to be written: the
        // signer's name and the lines are stored together or not at all.
        QVERIFY(set.scalar("select QDR from XSD_ZB where ID='S1'").toString().isEmpty());
        QCOMPARE(stored(set, "select JE from XSD_MX where ID='S1' and XH=1"), 200.0);

        // Puts back exactly the values the window had read. The second click then succeeds without
        // retyping, which shows that the signer, the password and the discount were kept after the
        // failed save.
        QVERIFY(set.connection().exec(undo));
        window->BitBtn1->click();
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QCOMPARE(set.scalar("select QDR from XSD_ZB where ID='S1'").toString(), QString("王店长"));
        QCOMPARE(stored(set, "select JE from XSD_MX where ID='S1' and XH=1"), 180.0);
    }

    // 430 saves the delivery first, runs the sign-off on the stored sale and reads the sale again:
    // the signed lines shown and the totals recalculated. A sale approved meanwhile is not saved
    // and no sign-off opens.
    void deliveryHotKey_data() { testing::addKindRows(); }
    void deliveryHotKey()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "甲客户"}, {"DWLX", 4}, {"QY_FLAG", "T"}});
        DefaultSettlement = "01";
        QStringList opened;
        // Takes the place of the sign-off window, so the test sees what the key passes on and what
        // is stored at that moment. The note is read from the database, not from the window, so it
        // can only be there if the save came first.
        RegisterPicker(SignOffWindow, PickerKey<Confirmed, SignOffQuery>::Function([&](QWidget *, const SignOffQuery &query) {
                           opened << query.saleId + ":" + set.scalar("select BZ from XSD_ZB where ID='S1'").toString();
                           (void)set.connection().exec("update XSD_MX set ZK=90,DJ=90,DJ_HS=90,JE=180,HJ=180 where XH=1");
                           // Returning a value reports the sign-off as confirmed; an empty
                           // optional would mean it was not.
                           return std::optional<Confirmed>(Confirmed{});
                       }));
        QPointer<TFormXS_XSD> window = qobject_cast<TFormXS_XSD *>(ShowChildWindow("TFormXS_XSD"));
        QVERIFY(window);
        // Owns the window from here on and deletes it on every way out. Being declared after the
        // account set, it is destroyed first, while the database is still there.
        const std::unique_ptr<TFormXS_XSD> closer(window.data());
        windowtests::showActive(*window);
        // Typing the number and leaving the box opens the stored sale, which the next check
        // confirms.
        type(window->Edit_ID, "S1");
        QVERIFY(window->headerOpen());
        window->DBMemo_BZ->setFocus();
        window->DBMemo_BZ->insertPlainText("店长签单"); // unsaved until 430 saves it

        window->RunHotKey(430);
        QCOMPARE(opened, QStringList{"S1:店长签单"});
        QCOMPARE(window->SQL_MX["ID"].asString(), QString("S1"));
        QVERIFY(window->SQL_MX.locate("XH", {1}));
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 90.0);
        // The stored total was 400, so 380 can only come from adding up the lines again: 180 +
        // 200.
        QCOMPARE(window->SQL_ZB["ZJE"].asFloat(), 380.0);
        QCOMPARE(window->DBEdit_ZHJ->text(), QString("380.00"));

        // Approved behind the window's back, so the second 430 already fails at its save.
        QVERIFY(set.connection().exec("update XSD_ZB set SH='T' where ID='S1'"));
        set.ui().clear();
        window->RunHotKey(430);
        QCOMPARE(set.ui().texts(), QStringList{"保存失败！原因：该单已审核通过，不能修改！"});
        // Still one entry, from the first press: after a failed save the key stops before the
        // sign-off.
        QCOMPARE(opened.size(), 1);
        // The picker above refers to local variables of this test, so it is replaced with the real
        // function before they go out of scope.
        RegisterPicker(SignOffWindow, PickerKey<Confirmed, SignOffQuery>::Function(RunSignOff));
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestSignOff)
#include "tst_signoff.moc"
