// The cashier's shift lists driven offscreen through their controls: opened from the handover
// window's buttons, the document list opening each kind's window by a double click, the goods
// list's rows and the records' detail.
#include "checkout/forms/CheckoutModule.h"
#include "checkout/forms/FormXS201.h"
#include "checkout/forms/FormXS202.h"
#include "checkout/forms/FormXS_JBD.h"
#include "checkout/tests/ShiftFixture.h"
#include "core/CounterWindows.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "testing/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace shifttests;

namespace {

void press(QWidget &window, const char *name)
{
    auto *button = window.findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button && button->isVisible() && button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

void choose(QGroupBox *group, const QString &item)
{
    for (QRadioButton *button : group->findChildren<QRadioButton *>())
        if (button->text() == item) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    QFAIL(qPrintable(item));
}

// A person's double click (QTest's own sends only the second press of it); on an empty grid it
// falls on the top left corner.
void doubleClickFirstRow(grid::DataGrid *grid)
{
    const QModelIndex index = grid->model() ? grid->model()->index(0, 0) : QModelIndex();
    const QPoint point = index.isValid() ? grid->visualRect(index).center() : QPoint(5, 5);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, point);
}

QStringList valuesOf(db::Dataset &rows, const char *field)
{
    QStringList values;
    if (!rows.isActive())
        return values;
    for (bool more = rows.first(); more; more = rows.next())
        values << rows[QLatin1String(field)].asString();
    return values;
}

// Runs the check on every modal window of the class once it runs modally, then closes it.
template<class Window>
class WhenModal {
public:
    explicit WhenModal(std::function<void(Window &)> check)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, check] {
            auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
            if (!window || m_busy)
                return;
            m_busy = true;
            ++shown;
            check(*window);
            window->reject();
            m_busy = false;
        });
        m_timer.start(20);
    }
    int shown = 0;

private:
    QTimer m_timer;
    bool m_busy = false;
};

// 甲's shift of the fixture with goods lines, a handover J1 of his department today without
// settlement lines; 甲 may see the lists and the records but not the stock.
void prepareLists(testing::AccountSet &set, const QString &otherRights = "'POS_SEE_JJBJL'")
{
    prepareShift(set);
    set.loginEmployee("E1", "甲", "0001", "'QT_XSMX'", {}, "'D1'", otherRights);
    set.insert("BM_SP", {{"BM", "G1"}, {"MC", "品一"}, {"JLDW", "个"}});
    set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 10}, {"JE", 1000}, {"XSCB", 700}, {"XSML", 300}});
    set.insert("XTD_MX", {{"ID", "T1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 2}, {"JE", 200}, {"XSCB", 140}, {"XSML", 60}});
    set.insert("KC_KCDTB", {{"BMBM", "D1"}, {"CKBM", "D101"}, {"SPBM", "G1"}, {"KCSL", 6}});
    set.insert("JBD_ZB", {{"ID", "J1"}, {"RQ", ServerToday}, {"BMBM", "D1"}, {"JBR", "甲"}, {"XJ1", 500}, {"SH", "T"}});
}

} // namespace

class TestShiftListWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterCheckout(); }

    // The handover window's three buttons open the lists on 甲's shift.
    void openedFromTheHandover()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        prepareLists(set);
        std::unique_ptr<TFormXS_JBD> handover(TFormXS_JBD::CreateForRole(nullptr, "前台"));
        windowtests::showActive(*handover);

        QStringList owing, recharges, today;
        bool checkBoxForRecharges = true;
        WhenModal<TFormXS202> documents([&](TFormXS202 &list) {
            QCOMPARE(list.windowTitle(), QString("单据明细表-甲"));
            press(list, "tbHZ");
            QCOMPARE(valuesOf(list.SQL_XSD, "ID"), QStringList{"S1"});
            QTest::mouseClick(list.CheckBox1, Qt::LeftButton);
            choose(list.RadioGroup2, "销售退货单");
            press(list, "tbHZ");
            owing = valuesOf(list.SQL_XTD, "ID");
            choose(list.RadioGroup2, "会员充值单");
            checkBoxForRecharges = list.CheckBox1->isVisible();
            press(list, "tbHZ");
            recharges = valuesOf(list.SQL_CZD, "ID");
            choose(list.RadioGroup2, "销售出库单");
            QTest::mouseClick(list.CheckBox1, Qt::LeftButton); // 欠帐 off again
            choose(list.RadioGroup1, "今日单据");
            press(list, "tbHZ");
            today = valuesOf(list.SQL_XSD, "ID");
        });
        press(*handover, "btDJMX");
        QCOMPARE(documents.shown, 1);
        QCOMPARE(owing, QStringList()); // T1 is settled
        QVERIFY(!checkBoxForRecharges);
        QCOMPARE(recharges, QStringList{"C1"});
        QCOMPARE(today, QStringList({"S0", "S1"})); // S0 handed over earlier today, S1 owing

        QStringList goods, rates, stock;
        bool stockShown = true;
        WhenModal<TFormXS203> goodsList([&](TFormXS203 &list) {
            QCOMPARE(list.windowTitle(), QString("商品明细表-甲"));
            windowtests::showActive(list);
            press(list, "tbHZ");
            goods = valuesOf(list.ClientDataSet1, "SPMC");
            rates = valuesOf(list.ClientDataSet1, "XSMLL");
            stock = valuesOf(list.ClientDataSet1, "KCSL");
            stockShown = list.DBGridEh1->isColumnVisible(list.DBGridEh1->columnOf("KCSL"));
            QVERIFY(testing::SaveScreenshot(list, "shift-goods-list"));
        });
        press(*handover, "btSPMX");
        QCOMPARE(goodsList.shown, 1);
        QCOMPARE(goods, QStringList({"品一", "合  计"}));
        QCOMPARE(rates, QStringList({"30", "30"}));
        QCOMPARE(stock, QStringList({"6", ""}));
        QVERIFY(!stockShown);

        QStringList records, detailLines;
        QString detailCaption;
        WhenModal<TFormXS204> detail([&](TFormXS204 &window) {
            detailCaption = window.windowTitle();
            detailLines = valuesOf(window.SQL_JBD_MX, "BM");
        });
        WhenModal<TFormXS201> recordsList([&](TFormXS201 &list) {
            records = valuesOf(list.SQL_JBD, "ID");
            press(list, "tbOpen");
        });
        press(*handover, "btJBJL");
        QCOMPARE(recordsList.shown, 1);
        QCOMPARE(records, QStringList{"J1"});
        QCOMPARE(detail.shown, 1);
        QCOMPARE(detailCaption, QString("交(接)班单结算情况  单号：J1"));
        QCOMPARE(detailLines, QStringList()); // the shift used no settlement method
    }

    // A double click opens the chosen kind's document of that number in its own window.
    void documentOpensInItsWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("opened");
        QTest::newRow("sale") << "销售出库单" << "TFormXS_XSD_POS.CreateForDoc S1";
        QTest::newRow("return") << "销售退货单" << "TFormXS_THD_POS.CreateForDoc T1";
        QTest::newRow("recharge") << "会员充值单" << "CZD_ZB C1";
    }
    void documentOpensInItsWindow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, opened);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        prepareLists(set);
        QStringList calls;
        for (const CounterWindowKey *key : {&CounterSaleDocument, &CounterReturnDocument})
            RegisterPicker(*key, [&calls, key](QWidget *, const QVariantMap &arguments) -> std::optional<QVariantMap> {
                calls << QLatin1String(key->name) + " " + arguments.value("id").toString();
                return QVariantMap();
            });
        RegisterDocumentKind("CZD_ZB", [&calls](const QString &id) { calls << "CZD_ZB " + id; });
        TFormXS202 list(nullptr);
        windowtests::showActive(list);
        doubleClickFirstRow(list.DBGridEh1); // nothing shown yet: nothing opens
        choose(list.RadioGroup2, kind);
        press(list, "tbHZ");
        doubleClickFirstRow(list.DBGridEh1);
        QCOMPARE(calls, QStringList{opened});
        RegisterDocumentKind("CZD_ZB", {});
        RegisterCheckout();
    }

    // A double click on a handover opens its detail; without departments 全部 lists none, and
    // 打开 or a double click on the empty grid opens nothing.
    void recordsOpenTheDetail_data()
    {
        QTest::addColumn<QString>("deptRights");
        QTest::addColumn<int>("details");
        QTest::newRow("own department") << "'D1'" << 1;
        QTest::newRow("no departments") << "" << 0;
    }
    void recordsOpenTheDetail()
    {
        QFETCH(QString, deptRights);
        QFETCH(int, details);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        prepareLists(set);
        DeptRights = deptRights;
        QString caption;
        WhenModal<TFormXS204> detail([&](TFormXS204 &window) { caption = window.windowTitle(); });
        TFormXS201 records(nullptr);
        windowtests::showActive(records);
        QCOMPARE(valuesOf(records.SQL_JBD, "ID").size(), details);
        doubleClickFirstRow(records.DBGridEh1);
        QTRY_COMPARE(detail.shown, details);
        if (details)
            QCOMPARE(caption, QString("交(接)班单结算情况  单号：J1"));
        press(records, "tbOpen");
        QTest::qWait(60);
        QCOMPARE(detail.shown, 2 * details);
    }

    // 库存数量 only for an operator with POS_SEE_KCSL.
    void stockColumnByRight_data()
    {
        QTest::addColumn<QString>("otherRights");
        QTest::addColumn<bool>("shown");
        QTest::newRow("with POS_SEE_KCSL") << "'POS_SEE_KCSL'" << true;
        QTest::newRow("without") << "" << false;
    }
    void stockColumnByRight()
    {
        QFETCH(QString, otherRights);
        QFETCH(bool, shown);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        prepareLists(set, otherRights);
        TFormXS203 list(nullptr);
        windowtests::showActive(list);
        press(list, "tbHZ");
        QCOMPARE(list.DBGridEh1->isColumnVisible(list.DBGridEh1->columnOf("KCSL")), shown);
    }

    // A query that fails shows its reason and leaves the grid empty.
    void failedQueryLeavesTheGridEmpty()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        prepareLists(set);
        TFormXS202 list(nullptr);
        windowtests::showActive(list);
        press(list, "tbHZ");
        QCOMPARE(list.DBGridEh1->model()->rowCount(), 1);
        QVERIFY(set.connection().exec("drop table XTD_ZB"));
        choose(list.RadioGroup2, "销售退货单");
        press(list, "tbHZ");
        QCOMPARE(set.ui().lastText(), QString("读取数据失败！原因：no such table: XTD_ZB"));
        QVERIFY(!list.SQL_XTD.isActive());
        QVERIFY(!list.DBGridEh1->model() || list.DBGridEh1->model()->rowCount() == 0);
    }
};

QTEST_MAIN(TestShiftListWindows)
#include "tst_shiftlistwindows.moc"
