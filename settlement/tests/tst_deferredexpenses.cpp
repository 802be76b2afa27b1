// Deferred expenses and their amortisation: the totals and checks of the deferred-expense
// document, the listing of a department's open lines, the locked posting of an amortisation with
// its refusals, the reversal rule between the two, the whole-path match and the history, on both
// database kinds; concurrent amortisations of one line on PostgreSQL.
#include "settlement/DeferredExpenses.h"
#include "settlement/forms/FormCX_TXLC.h"
#include "settlement/forms/FormJS_FSD.h"

#include "core/Numbering.h"
#include "core/Settings.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/AccountSet.h"
#include "testing/GridTexts.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <barrier>
#include <thread>

namespace {

// An invalid QTime beside a valid date gives midnight. The day is fixed because the history test
// compares dates counted from it.
const QDateTime Day = QDateTime(QDate(2026, 3, 2), QTime());

// A sub-account of the shipped 1801 (长期待摊费用) and a second department.
void fillMasterData(testing::AccountSet &set)
{
    // E1 is the code that startHeader writes to JBRBM of a new header.
    set.insert("BM_YG", {{"BM", "E1"}, {"MC", "李四"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
    // The ID spells the path from 1801 down to the account itself; wholePathAndHistory needs two
    // accounts that share the first step.
    set.insert("BM_KM", {{"ID", "1801,180101"}, {"BM", "180101"}, {"MC", "保险费"}, {"QC", "长期待摊费用-保险费"}, {"FL", "1801"},
                         {"CC", 1}, {"FX", "借"}, {"LX", "资产"}, {"QY_FLAG", "T"}});
    // The same code is passed to startNew and located by Deferred::make, so the three places
    // change together.
    DefaultSettlement = "01";
}

// A NULL converts to 0.0, so a comparison with zero cannot tell a NULL from a stored 0.
double number(testing::AccountSet &set, const QString &sql, const db::Params &params = {})
{
    return set.scalar(sql, params).toDouble();
}

// Pads to four digits, so 3 ends in "0003"; the history test cuts off exactly these last four
// characters.
QString serial(int n)
{
    return DocNumberPrefix() + QString("%1").arg(n, 4, 10, QChar('0'));
}

// A failing QVERIFY leaves just the function it stands in: the failure is recorded, but by default
// the calling test goes on with a half-prepared document.
void startHeader(SettlementDocument &document, const QString &id, const QString &dept)
{
    QVERIFY(document.openHeader(id));
    QVERIFY(document.openLines());
    // A settlement method code is passed only for kinds that carry a settlement line.
    document.startNew(document.kind().hasSettlementLine ? "01" : "");
    document.header.edit();
    document.header["RQ"].setValue(Day);
    document.header["BMBM"].setValue(dept);
    document.header["JBRBM"].setValue("E1");
    document.header.post();
}

// A saved deferred-expense document of department dept with lines (account code, DTX).
struct Deferred {
    // The document stays open for the life of the struct, so a test can approve it, reverse it and
    // go on using its line cursor.
    SettlementDocument document{DeferredExpenseKind()};

    // Builds the document line by line and leaves it saved but unapproved. Two lines on one
    // account pass through here; it is the posting that refuses them.
    void make(const QString &id, const QList<std::pair<QString, double>> &lines, const QString &dept = "01")
    {
        startHeader(document, id, dept);
        db::Dataset method(&document.connection());
        // setSettlementMethod is handed the whole dataset, so the cursor has to stand on the
        // wanted method first.
        QVERIFY(method.open(SettlementMethodsSql) && method.locate("BM", {"01"}));
        document.setSettlementMethod(method);
        const Result<QList<ListedAccount>> accounts = LoadDeferredAccounts(document.connection());
        QVERIFY(accounts);
        for (const auto &[code, amount] : lines) {
            QVERIFY(document.lines.append());
            // The account is taken from the list by code. A code that is not listed leaves
            // PutAccount uncalled, so callers must pass codes that LoadDeferredAccounts returns.
            for (const ListedAccount &account : accounts.value())
                if (account.code == code)
                    PutAccount(document.lines, QString(), account);
            document.lines["DTX"].setValue(amount);
            // Brings WTX in line with the new DTX. It changes the row being edited, so it comes
            // before the line is posted.
            DeferredAmountChanged(document.lines);
            QVERIFY(document.lines.post());
            // Run after each line, so the total grows with the lines: 1000, then 1500 for the pair
            // used in deferredDocument.
            RecomputeDeferredTotal(document, true);
        }
        // Besides the verdict, the check yields the summary text that is saved with the document;
        // deferredDocument reads it back from ZY.
        const ItemLinesCheck checked = CheckDeferredLines(document);
        QVERIFY2(checked.ok(), qPrintable(checked.message));
        QVERIFY(document.save(checked.summary, false));
    }
    // One apply function serves both directions, with forward telling approval from reversal.
    // Nothing is saved here, so a changed line must be saved before the call.
    Outcome post(bool approving)
    {
        return document.post(approving, [&](bool forward) { return ApplyDeferredExpense(document, forward); });
    }
};

// An amortisation of department dept: the open lines listed, the amounts given per account code.
struct Amortisation {
    // The default argument is evaluated at each construction, so the main connection has to be in
    // place by then.
    explicit Amortisation(db::Connection &connection = FormDM->MainConnection) : document(AmortisationKind(), connection) {}
    SettlementDocument document;
    // Filled by ApplyAmortisation through the pointer given in post; lines count from 1, and 0
    // means that none was reported.
    int failedLine = 0;

    // The open amounts are those at the moment of listing. A later posting by another document
    // does not reach these lines, which staleListing relies on.
    void list(const QString &id, const QString &dept = "01")
    {
        startHeader(document, id, dept);
        QVERIFY(ListOpenDeferredLines(document, dept));
    }
    void amortise(const QMap<QString, double> &amounts)
    {
        db::Dataset &lines = document.lines;
        for (bool more = lines.first(); more; more = lines.next()) {
            lines.edit();
            lines["XTX"].setValue(amounts.value(lines["KMBM"].asString()));
            lines.post();
        }
        RecomputeAmortisationTotal(document);
    }
    // Approval runs prepare, save, post, and a failure at one step returns before the next.
    // Reversal skips the first two, as it gives back what is already stored.
    Outcome post(bool approving)
    {
        if (approving) {
            // Works on the amounts as listed, so an amount that has since become too large passes
            // here and is caught by ApplyAmortisation.
            const ItemLinesCheck prepared = PrepareAmortisationLines(document);
            if (!prepared.ok())
                return Outcome::failure(prepared.message);
            if (const Outcome saved = document.save(prepared.summary, true); !saved)
                return saved;
        }
        return document.post(approving, [&](bool forward) { return ApplyAmortisation(document, forward, &failedLine); });
    }
};

// Returns ETX and WTX of one deferred line. The row is found by account code alone, so a test
// using this may hold only one deferred line per account. The two add up to DTX, as in 300 + 900 =
// 1200.
QPair<double, double> amortisedAndOpen(testing::AccountSet &set, const QString &code)
{
    return {number(set, "select ETX from FSD_MX where KMBM=:k", {{"k", code}}), number(set, "select WTX from FSD_MX where KMBM=:k", {{"k", code}})};
}

} // namespace

// Each test builds its own AccountSet, which lets document numbers start again at serial(1). The
// _data slots repeat a test for each database kind; the concurrent test has none and picks
// PostgreSQL itself.
class TestDeferredExpenses : public QObject {
    Q_OBJECT
private slots:
    // DTX 1000 + 500: the settlement amount and line; a changed DTX resets WTX, not ETX; one
    // account twice saves but is not approved.
    void deferredDocument_data() { testing::addKindRows(); }
    void deferredDocument()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        Deferred doc;
        doc.make(serial(1), {{"1801", 1000}, {"180101", 500}});
        QCOMPARE(number(set, "select ZJE from FSD_ZB"), 1500.0);
        QCOMPARE(number(set, "select JSJE from FSD_JS"), 1500.0);
        QCOMPARE(set.scalar("select ZY from FSD_ZB").toString(), QString("待摊费用发生[长期待摊费用]"));
        db::Dataset &lines = doc.document.lines;
        // Moves to the 180101 line. Raising it from 500 to 600 makes the settlement amount 1000 +
        // 600 = 1600.
        lines.last();
        // Read before the edit, so that the later comparison shows the amount change left ETX
        // alone.
        const QVariant amortised = lines["ETX"].value();
        lines.edit();
        lines["DTX"].setValue(600);
        DeferredAmountChanged(lines);
        lines.post();
        RecomputeDeferredTotal(doc.document, true);
        QCOMPARE(lines["WTX"].asFloat(), 600.0);
        QCOMPARE(lines["ETX"].value(), amortised);
        QCOMPARE(doc.document.settlement["JSJE"].asFloat(), 1600.0);
        QVERIFY(doc.document.save(QString(), false));
        QVERIFY2(doc.post(true), qPrintable(set.connection().lastError()));

        Deferred twice;
        // The asserts inside make show that the check and the save accept the duplicate; the
        // refusal comes from the approval, and SH stays F.
        twice.make(serial(2), {{"1801", 100}, {"1801", 200}});
        const Outcome refused = twice.post(true);
        QCOMPARE(refused.message(), QString("该单中有重复的[费用(科目)编码]！"));
        QCOMPARE(set.scalar("select SH from FSD_ZB where ID=:id", {{"id", serial(2)}}).toString(), QString("F"));
    }

    // 1200 open: 300 taken and given back; beyond the open amount, below 0 and exactly all of it.
    void amortisation_data() { testing::addKindRows(); }
    // Follows one line of 1200 through its states as ETX and WTX: 300 and 900 after approval, 0
    // and 1200 after reversal, 1200 and 0 when fully taken.
    void amortisation()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        Deferred deferred;
        deferred.make(serial(1), {{"1801", 1200}});
        QVERIFY(deferred.post(true));

        Amortisation part;
        part.list(serial(2));
        QCOMPARE(part.document.lines.recordCount(), 1);
        part.amortise({{"1801", 300}});
        QCOMPARE(part.document.header["ZJE"].asFloat(), 300.0);
        QVERIFY2(part.post(true), qPrintable(set.connection().lastError()));
        QCOMPARE(amortisedAndOpen(set, "1801"), qMakePair(300.0, 900.0));
        // A deferred document cannot be reversed while an approved amortisation draws on it. The
        // last line of this test repeats the call after the amortisations are given back, and it
        // succeeds.
        const Outcome blocked = deferred.post(false);
        QCOMPARE(blocked.message(), QString("该单已有其它相关摊销记录，不能取消审核！"));
        QVERIFY2(part.post(false), qPrintable(set.connection().lastError()));
        QCOMPARE(amortisedAndOpen(set, "1801"), qMakePair(0.0, 1200.0));

        // One message covers both ends of the range: 1300 exceeds the open 1200, and -50 lies
        // below zero. The cursor must rest on the offending line afterwards.
        for (double beyond : {1300.0, -50.0}) {
            Amortisation refused;
            refused.list(serial(beyond > 0 ? 3 : 4));
            refused.amortise({{"1801", beyond}});
            QCOMPARE(refused.post(true).message(), QString("当前行的[本次摊销金额]大于[未摊销金额]！"));
            QCOMPARE(refused.document.lines.recNo(), 1);
        }
        Amortisation all;
        all.list(serial(5));
        // The upper bound is inclusive: exactly 1200 of 1200 is accepted.
        all.amortise({{"1801", 1200}});
        QVERIFY(all.post(true));
        QCOMPARE(amortisedAndOpen(set, "1801"), qMakePair(1200.0, 0.0));
        Amortisation none;
        // With nothing left open, the deferred line is no longer listed at all.
        none.list(serial(6));
        QCOMPARE(none.document.lines.recordCount(), 0);
        QVERIFY(all.post(false));
        QVERIFY2(deferred.post(false), qPrintable(set.connection().lastError()));
    }

    // An amount raised past the open amount behind the listing's back (a second amortisation
    // listed before the first was approved) is refused by the posting's own check at that line.
    void staleListing_data() { testing::addKindRows(); }
    void staleListing()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        Deferred deferred;
        deferred.make(serial(1), {{"1801", 1000}, {"180101", 100}});
        QVERIFY(deferred.post(true));
        Amortisation first, second;
        // Both documents list before either is approved, so both hold 1000 as the open amount of
        // 1801.
        first.list(serial(2));
        second.list(serial(3));
        first.amortise({{"1801", 700}});
        second.amortise({{"180101", 50}, {"1801", 700}});
        QVERIFY(first.post(true));
        // Only 300 is left after the first approval, so 700 is refused although the listed open
        // amount would allow it.
        const Outcome refused = second.post(true);
        QCOMPARE(refused.message(), QString("当前行的[本次摊销金额]大于[未摊销金额]！"));
        QCOMPARE(second.failedLine, 1);
        QCOMPARE(amortisedAndOpen(set, "1801"), qMakePair(700.0, 300.0));
        QCOMPARE(amortisedAndOpen(set, "180101"), qMakePair(0.0, 100.0)); // nothing of the refused posting stays
    }

    // Lines on 1801 and on its sub-account: amortising the upper line moves only its row; the
    // history of each line lists its own approved amortisations, oldest first.
    void wholePathAndHistory_data() { testing::addKindRows(); }
    void wholePathAndHistory()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        Deferred deferred;
        deferred.make(serial(1), {{"1801", 1000}, {"180101", 500}});
        QVERIFY(deferred.post(true));
        for (int n : {2, 3, 4}) {
            Amortisation amortisation;
            amortisation.list(serial(n));
            amortisation.document.header.edit();
            // Documents 2, 3 and 4 fall on 5, 4 and 3 March, so sorting by number and sorting by
            // date give different results.
            amortisation.document.header["RQ"].setValue(Day.addDays(5 - n)); // the later number the earlier day
            amortisation.amortise({{"1801", 100.0 * n}});
            if (n == 4) {
                QVERIFY(amortisation.document.save({}, false)); // saved, not approved
                continue;
            }
            QVERIFY(amortisation.post(true));
        }
        // 200 + 300 = 500; the 400 of document 4 does not count because it was never approved.
        QCOMPARE(amortisedAndOpen(set, "1801"), qMakePair(500.0, 500.0));
        QCOMPARE(amortisedAndOpen(set, "180101"), qMakePair(0.0, 500.0));
        db::Dataset history(&set.connection());
        // The codes after the document number spell the account path. The second call below, with
        // 180101 added, finds nothing, as the amortisations went to 1801 itself.
        QVERIFY(OpenAmortisationHistory(history, serial(1), "1801", "", ""));
        QStringList rows;
        for (bool more = history.first(); more; more = history.next())
            rows << history["ID"].asString().right(4) + ":" + QString::number(history["XTX"].asFloat());
        // Document 3 comes first by its earlier date. Document 4 has the earliest date of the
        // three but is missing, being unapproved.
        QCOMPARE(rows, (QStringList{"0003:300", "0002:200"}));
        QVERIFY(OpenAmortisationHistory(history, serial(1), "1801", "180101", ""));
        QCOMPARE(history.recordCount(), 0);

        // The window is created from the current row, so the cursor must stand on the 1801 line
        // first.
        QVERIFY(deferred.document.lines.locate("KMBM", {"1801"}));
        // Created without a parent, so the unique_ptr is what deletes it.
        std::unique_ptr<TFormCX_TXLC> window(TFormCX_TXLC::CreateForLine(nullptr, deferred.document.lines));
        window->show();
        QCOMPARE(window->windowTitle(), QString("摊销历程"));
        QCOMPARE(testing::GridColumnTexts(*window->DBGridEh1, "ID"), (QStringList{serial(3), serial(2)}));
        QCOMPARE(testing::GridColumnTexts(*window->DBGridEh1, "XTX"), (QStringList{"300.00", "200.00"}));
        QCOMPARE(testing::GridColumnTexts(*window->DBGridEh1, "RQ"), (QStringList{"2026-03-04", "2026-03-05"})); // "/": the date separator
        QVERIFY(testing::SaveScreenshot(*window, "FormCX_TXLC"));
    }

    // A department without open lines: an empty amortisation saves and approves; choosing another
    // department replaces every line.
    void departments_data() { testing::addKindRows(); }
    void departments()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        Deferred deferred;
        deferred.make(serial(1), {{"1801", 1000}, {"180101", 500}}, "0101");
        QVERIFY(deferred.post(true));
        Amortisation empty;
        empty.list(serial(2), "0102");
        QCOMPARE(empty.document.lines.recordCount(), 0);
        // An approval needs no lines: the empty document goes through prepare, save and post and
        // ends with SH at T.
        QVERIFY2(empty.post(true), qPrintable(set.connection().lastError()));
        QCOMPARE(set.scalar("select SH from TXD_ZB").toString(), QString("T"));

        Amortisation relisted;
        relisted.list(serial(3), "0101");
        QCOMPARE(relisted.document.lines.recordCount(), 2);
        // An amount is entered before relisting, to show that lines already worked on are replaced
        // as well.
        relisted.amortise({{"1801", 10}});
        QVERIFY(ListOpenDeferredLines(relisted.document, "0102"));
        QCOMPARE(relisted.document.lines.recordCount(), 0);
    }

    // The deferred-expense window: lines added in the grid on accounts of the list, the settlement
    // amount following, approval, and the history button on an approved document.
    void deferredWindow_data() { testing::addKindRows(); }
    void deferredWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        // Set before the window is used, because a new document takes its department from here.
        CurrentOperatorDept = "01";
        TFormJS_FSD window;
        windowtests::showActive(window);
        window.tbADD->click();
        QCOMPARE(window.DBLookupComboboxEh_BM->currentData().toString(), QString("01")); // the operator's
        for (auto [code, amount] : {std::pair{"1801", "1000"}, std::pair{"180101", "500"}}) {
            window.navInsert->click();
            QString entry;
            // The cell takes the text of a list entry, code and name with a space between, so that
            // text is put together from the window's own account list.
            for (const ListedAccount &account : window.lineAccounts())
                if (account.code == code)
                    entry = account.code + ' ' + account.name;
            windowtests::typeIntoCell(window.DBGridEh1, "KMBM", entry);
            windowtests::typeIntoCell(window.DBGridEh1, "DTX", amount);
            QCOMPARE(window.document.lines["WTX"].asFloat(), QString(amount).toDouble());
        }
        QCOMPARE(window.DBEdit_ZJE->text(), QString("1500.00"));
        QCOMPARE(window.document.lines["KMQC"].asString(), QString("长期待摊费用-保险费"));
        QString shown;
        // Opening the history blocks the click until the window closes. The zero timer is
        // therefore set beforehand and fires inside the modal loop, where it notes the title and
        // closes the window. With no modal window it does nothing and shown stays empty.
        const auto closeHistory = [&] {
            QTimer::singleShot(0, [&] {
                if (QWidget *history = QApplication::activeModalWidget()) {
                    shown = history->windowTitle();
                    history->close();
                }
            });
        };
        closeHistory();
        window.btTXLC->click(); // nothing while not approved
        // Lets the pending timer run now; left over, it could close a window opened by a later
        // step.
        QCoreApplication::processEvents();
        QVERIFY(shown.isEmpty());
        window.btOK->click();
        QVERIFY2(set.ui().texts().contains("审核通过成功！"), qPrintable(set.ui().texts().join("|")));
        QCOMPARE(number(set, "select sum(WTX) from FSD_MX"), 1500.0);
        QCOMPARE(number(set, "select JSJE from FSD_JS"), 1500.0);
        closeHistory();
        window.btTXLC->click();
        QCOMPARE(shown, QString("摊销历程"));
        QVERIFY(testing::SaveScreenshot(window, "FormJS_FSD"));
    }

    // The amortisation window: the operator's department listed at once, the account required,
    // an amount beyond the open one stopping at its line, the untouched line dropped at approval.
    void amortisationWindow_data() { testing::addKindRows(); }
    void amortisationWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        fillMasterData(set);
        CurrentOperatorDept = "01"; // a new amortisation lists the operator's department
        Deferred deferred;
        deferred.make(serial(1), {{"1801", 1000}, {"180101", 500}}, CurrentOperatorDept);
        QVERIFY(deferred.post(true));
        TFormJS_TXD window;
        windowtests::showActive(window);
        window.tbADD->click();
        QCOMPARE(window.document.lines.recordCount(), 2);
        // Cleared so that the next comparison can demand exactly one message.
        set.ui().clear();
        window.tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"请先填写[摊销帐户]！"});
        // The chosen account belongs to the header and is read back from TXD_ZB at the end; the
        // lines keep the accounts of the deferred document.
        windowtests::chooseByKeys(window.DBLookupComboboxEh_KM, "5602");
        QCOMPARE(window.DBEdit_KMQC->text(), QString("管理费用"));
        // Typing goes into the current row, here the 1801 line with 1000 open, so 1300 is too
        // much.
        window.document.lines.first();
        windowtests::typeIntoCell(window.DBGridEh1, "XTX", "1300");
        set.ui().clear();
        window.btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"当前行的[本次摊销金额]大于[未摊销金额]！"});
        QCOMPARE(window.document.lines.recNo(), 1);
        // The refused approval left the cursor on the same line, so the amount is corrected
        // without moving.
        windowtests::typeIntoCell(window.DBGridEh1, "XTX", "300");
        QCOMPARE(window.DBGridEh1->footerText(window.DBGridEh1->columnOf("XTX")).trimmed(), QString("300.00"));
        window.btOK->click();
        QVERIFY2(set.ui().texts().contains("审核通过成功！"), qPrintable(set.ui().texts().join("|")));
        // Two lines were listed, but 180101 was left without an amount and is dropped, so one is
        // stored.
        QCOMPARE(set.scalar("select count(*) from TXD_MX").toInt(), 1);
        QCOMPARE(number(set, "select ZJE from TXD_ZB"), 300.0);
        QCOMPARE(set.scalar("select KMBM from TXD_ZB").toString(), QString("5602"));
        QCOMPARE(amortisedAndOpen(set, "1801"), qMakePair(300.0, 700.0));
        QVERIFY(testing::SaveScreenshot(window, "FormJS_TXD"));
    }

    // Two workstations amortising 700 each of one line of 1000: one succeeds, 300 stays open.
    void concurrentAmortisations()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL, testing::BaseData::Formal);
        fillMasterData(set);
        Deferred deferred;
        deferred.make(serial(1), {{"1801", 1000}});
        QVERIFY(deferred.post(true));
        QStringList ids;
        // Both documents are prepared and saved one after the other while 1000 is still open. Only
        // the approval runs in parallel.
        for (int n : {2, 3}) {
            Amortisation amortisation;
            amortisation.list(serial(n));
            amortisation.amortise({{"1801", 700}});
            const ItemLinesCheck prepared = PrepareAmortisationLines(amortisation.document);
            QVERIFY(prepared.ok());
            QVERIFY(amortisation.document.save(prepared.summary, true));
            ids << amortisation.document.storedId();
        }
        const db::ConnectionParams params = set.database().params();
        // Holds both threads until each has finished opening its document, so the approvals start
        // close together.
        std::barrier start(2);
        // 1 means approved, -1 refused, 0 not ready. Each thread writes its own element, so no
        // lock is needed, and the results are compared on the main thread after the joins.
        int outcome[2] = {0, 0};
        const auto workstation = [&](int n) {
            // Each thread opens a connection of its own, as a separate workstation would. It is
            // declared before the document, so it is destroyed after it.
            db::Connection connection;
            const bool opened = connection.open(params);
            SettlementDocument document(AmortisationKind(), connection);
            const bool ready = opened && document.openHeader(ids[n]) && document.openLines();
            // Reached even when opening failed; otherwise the other thread would wait here for
            // ever.
            start.arrive_and_wait();
            if (ready)
                outcome[n] = document.post(true, [&](bool forward) { return ApplyAmortisation(document, forward); }) ? 1 : -1;
        };
        std::thread first(workstation, 0), second(workstation, 1);
        first.join();
        second.join();
        // One success and one refusal give 1 - 1 = 0. Two threads that were not ready would also
        // give 0, which the next comparison rules out by requiring 700 and 300.
        QCOMPARE(outcome[0] + outcome[1], 0);
        QCOMPARE(amortisedAndOpen(set, "1801"), qMakePair(700.0, 300.0));
    }
};

// With Qt Widgets in use this creates a QApplication, which the window tests need. The moc include
// below is there because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDeferredExpenses)
#include "tst_deferredexpenses.moc"
