/*
 * Lists repair orders for three views and moves a single order through its repair, factory and
 * pick-up states. One static table says from which states an action is allowed and which columns
 * it writes; the functions that change an order look their action up there and hand the writes to
 * moveRow, which updates the row only while it still holds the expected states. Cancelling a
 * repair, collecting an item and undoing a collection add stock, payment or receivable work to the
 * same transaction, after moveRow has succeeded. A failing step returns before the commit is
 * reached.
 */
#include "sales/RepairBoard.h"

#include "core/DataModule.h"
#include "core/PartnerBalances.h"
#include "core/Rights.h"
#include "core/StockPosting.h"
#include "platform/db/SqlText.h"
#include "sales/RepairOrders.h"

#include <array>

namespace {

const QString HandedOut = QStringLiteral("T"); // SH once the item left the counter

bool waiting(const RepairStates &s) { return s.repair == RepairWaiting; }
bool underway(const RepairStates &s) { return s.repair == RepairUnderway; }
// A waiting order may go whatever its FCZT says, one underway only while FCZT is still 未返厂. An
// order underway that has come back (已返回) therefore cannot be sent again; Redo does not change
// that, as it leaves FCZT alone, while CancelRepair resets it.
bool toFactory(const RepairStates &s) { return waiting(s) || (underway(s) && s.factory == FactoryNotSent); }
bool atFactory(const RepairStates &s) { return underway(s) && s.factory == FactorySent; }
bool open(const RepairStates &s) { return waiting(s) || underway(s); }
bool awaitingPickup(const RepairStates &s) { return s.repair == RepairDone && s.pickup == PickupWaiting; }
// Tests QJZT alone; the repair state plays no part in undoing a collection.
bool collected(const RepairStates &s) { return s.pickup == PickedUp; }

// One row for each RepairAction. TransitionOf relies on that, so a new action needs its row here
// and a larger array size.
const std::array<RepairTransition, 12> &transitions()
{
    // Built at the first call, so HandedOut and the state strings from the headers exist by then,
    // as long as no static initialiser calls this.
    static const std::array<RepairTransition, 12> table{{
        {RepairAction::StartRepair, waiting, {}, true, {{QStringLiteral("WXZT"), RepairUnderway}}},
        {RepairAction::ToFactory, toFactory, QStringLiteral("您确信要返厂维修吗?"), true,
         {{QStringLiteral("WXZT"), RepairUnderway}, {QStringLiteral("FCZT"), FactorySent}}},
        {RepairAction::BackFromFactory, atFactory, QStringLiteral("您确信已经返回了吗?"), true, {{QStringLiteral("FCZT"), FactoryBack}}},
        {RepairAction::Parts, underway, {}, true, {}},
        {RepairAction::Finish, underway, QStringLiteral("您确信已经完成维修工作了吗?"), true, {{QStringLiteral("WXZT"), RepairDone}}},
        {RepairAction::CancelRepair, underway, QStringLiteral("您确信要取消维修吗?"), false,
         {{QStringLiteral("WXZT"), RepairWaiting}, {QStringLiteral("FCZT"), FactoryNotSent}}},
        {RepairAction::Delete, waiting, QStringLiteral("您确信要删除当前行维修单吗?"), false, {}},
        {RepairAction::PrintOrder, open, {}, true, {}},
        {RepairAction::Measures, open, {}, true, {}},
        {RepairAction::Redo, awaitingPickup, QStringLiteral("您确信要重新修理吗?"), false, {{QStringLiteral("WXZT"), RepairUnderway}}},
        {RepairAction::Collect, awaitingPickup, QStringLiteral("您确信要欠款取件吗?"), false,
         {{QStringLiteral("QJZT"), PickedUp}, {QStringLiteral("SH"), HandedOut}}},
        {RepairAction::CancelCollection, collected, QStringLiteral("您确信要取消取件(即恢复至未取件状态)吗?"), false,
         {{QStringLiteral("QJZT"), PickupWaiting}, {QStringLiteral("SH"), QStringLiteral("F")}, {QStringLiteral("SHR"), QString()}}},
    }};
    return table;
}

// "update WXD_ZB set …" of the columns (names from this unit), on the row still in the states seen.
Outcome moveRow(db::Connection &connection, const QString &id, const RepairStates &seen, const QVariantMap &values)
{
    QStringList sets;
    // The seen states get parameter names of their own because the same column can stand in both
    // the set list and the where clause. Redo sets WXZT=:WXZT (维修中) where WXZT=:seenRepair (已完工);
    // under one shared name the new value would be compared with the old row.
    db::Params params{{QStringLiteral("ID"), id},
                      {QStringLiteral("seenRepair"), seen.repair},
                      {QStringLiteral("seenFactory"), seen.factory},
                      {QStringLiteral("seenPickup"), seen.pickup}};
    // Keys become SQL text and only the values are bound, so keys must be column names fixed in
    // code. At least one entry is needed, or nothing follows "set". The map iterates in key order:
    // WXZT and FCZT give "FCZT=:FCZT,WXZT=:WXZT".
    for (auto value = values.begin(); value != values.end(); ++value) {
        sets << value.key() + QStringLiteral("=:") + value.key();
        params.insert(value.key(), value.value());
    }
    if (!connection.exec(QStringLiteral("update WXD_ZB set ") + sets.join(QLatin1Char(',')) +
                             QStringLiteral(" where ID=:ID and WXZT=:seenRepair and FCZT=:seenFactory and QJZT=:seenPickup"),
                         params))
        return Outcome::failure(connection.lastError());
    // The statement ran, but no row had this ID with all three states. A state column that is null
    // counts as changed too, since null equals nothing in SQL.
    if (connection.lastRowsAffected() != 1)
        return Outcome::failure(StateChangedText);
    return {};
}

// The order's open amount moved on its customer's receivable inside the caller's transaction.
Outcome bookReceivable(db::Connection &connection, const QString &id, bool add)
{
    QString customer;
    double open = 0;
    // Runs after moveRow in the same transaction, so WJS is the amount just stored, not the one
    // the board showed.
    if (!connection.forEachRow(QStringLiteral("select DWBM,WJS from WXD_ZB where ID=:ID"), {{QStringLiteral("ID"), id}},
                               [&](const db::Row &row) {
                                   customer = row.value(0).toString();
                                   open = row.value(1).toDouble();
                               }))
        return Outcome::failure(connection.lastError());
    // Nothing to book is a success: an order without a customer code has no partner row to charge.
    // A missing order row ends here as well, with both variables at their defaults.
    if (customer.isEmpty() || open == 0)
        return {};
    db::Dataset partner(&connection);
    if (!partner.open(QStringLiteral("select * from BM_WLDW where BM=:BM"), {{QStringLiteral("BM"), customer}}))
        return Outcome::failure(partner.lastError());
    if (!UpdatePartnerBalance(partner, QStringLiteral("YINSYE"), add, false, open) || !WriteBatch(partner))
        return Outcome::failure(connection.lastError());
    return {};
}

Outcome committed(db::Connection &connection, db::Transaction &transaction)
{
    return transaction.commit() ? Outcome() : Outcome::failure(connection.lastError());
}

} // namespace

Outcome OpenRepairList(db::Dataset &list, const RepairListQuery &query)
{
    // The item numbers of RepairListQuery are positions in these lists counted from 1, so their
    // order must not change.
    static const QStringList repairStates{RepairWaiting, RepairUnderway, RepairDone};
    static const QStringList factoryStates{FactoryNotSent, FactorySent, FactoryBack};
    static const QStringList pickupStates{PickupWaiting, PickedUp};
    QString sql = QStringLiteral("select * from WXD_ZB where ");
    db::Params params;
    // Adds one state condition. Item 0 or a number past the list adds none; repairState 2 adds "
    // and WXZT=:WXZT" bound to 维修中.
    const auto require = [&](const QString &column, const QStringList &states, int item) {
        if (item < 1 || item > states.size())
            return;
        sql += QStringLiteral(" and ") + column + QStringLiteral("=:") + column;
        params.insert(column, states.at(item - 1));
    };
    // Each page writes its first condition directly after "where ". It has to come before the
    // calls of require, which start with " and ".
    switch (query.page) {
    case RepairPage::Repair:
        sql += QStringLiteral("WXZT<>:done");
        params.insert(QStringLiteral("done"), RepairDone);
        require(QStringLiteral("WXZT"), repairStates, query.repairState);
        require(QStringLiteral("FCZT"), factoryStates, query.factoryState);
        sql += QStringLiteral(" order by RQ desc,ID desc");
        break;
    case RepairPage::Pickup:
        sql += QStringLiteral("WXZT=:done and QJZT=:waiting order by RQ,ID");
        params.insert(QStringLiteral("done"), RepairDone);
        params.insert(QStringLiteral("waiting"), PickupWaiting);
        break;
    case RepairPage::Query:
        sql += QStringLiteral("RQ between :rq1 and :rq2");
        params.insert(QStringLiteral("rq1"), QDateTime(query.from, QTime(0, 0)));
        // "between" includes both ends, so equal from and to dates cover that one day from
        // 00:00:00 to 23:59:59.
        params.insert(QStringLiteral("rq2"), QDateTime(query.to, QTime(23, 59, 59)));
        if (query.dept.isEmpty()) {
            sql += DeptScopeFilter(QStringLiteral("BMBM"), QStringLiteral("and"));
        } else {
            // A prefix match on the department code takes in the sub-departments: "01" finds "01"
            // and "0102".
            sql += QStringLiteral(" and BMBM like :dept") + db::likeEscapeSql();
            params.insert(QStringLiteral("dept"), QString(db::likeText(query.dept, false) + QLatin1Char('%')));
        }
        require(QStringLiteral("WXZT"), repairStates, query.repairState);
        require(QStringLiteral("FCZT"), factoryStates, query.factoryState);
        require(QStringLiteral("QJZT"), pickupStates, query.pickupState);
        sql += QStringLiteral(" order by RQ,ID");
        break;
    }
    if (!list.open(sql, params))
        return Outcome::failure(list.lastError());
    return {};
}

RepairStates StatesOf(db::Dataset &order)
{
    // Without a current row all three states are empty strings. No check in the table accepts
    // those, so every action is refused.
    if (!order.isActive() || order.isEmpty())
        return {};
    return {order[QStringLiteral("WXZT")].asString(), order[QStringLiteral("FCZT")].asString(), order[QStringLiteral("QJZT")].asString()};
}

const RepairTransition &TransitionOf(RepairAction action)
{
    // The reference points into the static table and stays valid after the call. An action without
    // a row would run into Q_UNREACHABLE, which is undefined behaviour.
    for (const RepairTransition &transition : transitions()) {
        if (transition.action == action)
            return transition;
    }
    Q_UNREACHABLE();
}

bool RepairActionAllowed(RepairAction action, const RepairStates &states)
{
    return TransitionOf(action).allowed(states);
}

QString FinishRefusal(const QString &measures, const RepairStates &states)
{
    if (measures.trimmed().isEmpty())
        return QStringLiteral("还没有填写[维修措施]呢！");
    // The table lets Finish through for any order underway, even one at the factory, and
    // ApplyRepairTransition does not call this function. The caller has to ask here first.
    if (states.factory == FactorySent)
        return QStringLiteral("该商品还在返厂维修过程中呢！");
    return {};
}

Outcome ApplyRepairTransition(db::Connection &connection, const QString &id, RepairAction action, const RepairStates &seen,
                              const QVariantMap &extra)
{
    const RepairTransition &transition = TransitionOf(action);
    if (!transition.allowed(seen))
        return Outcome::failure(StateChangedText);
    // The entries of extra go in second and replace a state column of the same name. Parts,
    // Delete, PrintOrder and Measures have no writes of their own, so for them extra must supply
    // the columns.
    QVariantMap values = transition.writes;
    values.insert(extra);
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    if (const Outcome moved = moveRow(connection, id, seen, values); !moved)
        return moved;
    return committed(connection, transaction);
}

Outcome CancelRepair(db::Connection &connection, const QString &id, const RepairStates &seen)
{
    if (!RepairActionAllowed(RepairAction::CancelRepair, seen))
        return Outcome::failure(StateChangedText);
    QVariantMap values = TransitionOf(RepairAction::CancelRepair).writes;
    // The totals are cleared in the same update as the states, because the lines they sum up are
    // deleted below.
    for (const char *total : {"ZSL", "ZJE", "ZCB", "ZML", "ZHJ", "YJS", "WJS"})
        values.insert(QString::fromLatin1(total), 0);
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    // Moving the row comes before touching stock. A second cancel of the same order finds WXZT
    // already at 待维修 and stops here, so the parts are not returned twice.
    if (const Outcome moved = moveRow(connection, id, seen, values); !moved)
        return moved;
    const db::Params params{{QStringLiteral("ID"), id}};
    const QString dept = connection.scalar(QStringLiteral("select BMBM from WXD_ZB where ID=:ID"), params).toString();
    db::Dataset lines(&connection);
    // The lines are loaded before the delete, since ApplyStockLines needs them to return the
    // parts.
    if (!lines.open(QStringLiteral("select * from WXD_MX where ID=:ID order by XH"), params))
        return Outcome::failure(lines.lastError());
    if (!ApplyStockLines(dept, QString(), lines, false, connection) ||
        !connection.exec(QStringLiteral("delete from WXD_MX where ID=:ID"), params))
        return Outcome::failure(connection.lastError());
    return committed(connection, transaction);
}

Outcome OpenPickupMethods(db::Dataset &methods)
{
    // A method whose LX is null is left out too, because "not in" is not true for null.
    if (!methods.open(QStringLiteral("select * from BM_JSFS where QY_FLAG=:enabled and LX not in (2,4,8) order by BM"),
                      {{QStringLiteral("enabled"), QStringLiteral("T")}}))
        return Outcome::failure(methods.lastError());
    return {};
}

Outcome CollectRepair(db::Connection &connection, const QString &id, const RepairStates &seen, const Collection &collection)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    const db::Params params{{QStringLiteral("ID"), id}};
    // Credit days come from the stored row; a null SKQX counts as 0 and makes SKQZ the collection
    // day itself. With day 28 January and SKQX 7, SKQZ becomes 4 February.
    const int creditDays = connection.scalar(QStringLiteral("select SKQX from WXD_ZB where ID=:ID"), params).toInt();
    QVariantMap values = TransitionOf(RepairAction::Collect).writes;
    values.insert(QStringLiteral("SHR"), CurrentOperatorName);
    values.insert(QStringLiteral("QJRQ"), collection.day.startOfDay());
    values.insert(QStringLiteral("SKQZ"), collection.day.addDays(creditDays).startOfDay());
    // Without a paid header these columns keep their stored values, so the whole WJS of the order
    // goes to the receivable.
    if (db::Dataset *paid = collection.paidHeader) {
        for (const char *field : {"SK", "ZL", "XJS", "EJS", "WJS", "JSFSBM", "JSFSMC"})
            values.insert(QString::fromLatin1(field), (*paid)[QString::fromLatin1(field)].value());
    }
    if (!RepairActionAllowed(RepairAction::Collect, seen))
        return Outcome::failure(StateChangedText);
    // The guarded update runs before the payment lines are written, so an order moved by another
    // workstation gets neither payment lines nor a booking.
    if (const Outcome moved = moveRow(connection, id, seen, values); !moved)
        return moved;
    if (collection.paymentLines && !PostAndWriteBatch(*collection.paymentLines))
        return Outcome::failure(connection.lastError());
    // Has to follow moveRow, which stores the WJS left after payment. If an order of 300 is paid
    // with 200 and the header carries WJS 100, the receivable rises by 100.
    if (const Outcome booked = bookReceivable(connection, id, true); !booked)
        return booked;
    return committed(connection, transaction);
}

Outcome CancelCollection(db::Connection &connection, const QString &id)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    // There is no seen parameter here: the states are read from the stored row and then serve as
    // the expected states for moveRow.
    RepairStates stored;
    double paid = 0, settled = 0;
    bool found = false;
    // The row is locked on reading, where the database supports it, so that EJS and XJS still hold
    // when the row is written below.
    if (!connection.forEachRow(QStringLiteral("select WXZT,FCZT,QJZT,XJS,EJS from WXD_ZB where ID=:ID") + connection.forUpdateSql(),
                               {{QStringLiteral("ID"), id}}, [&](const db::Row &row) {
                                   stored = {row.value(0).toString(), row.value(1).toString(), row.value(2).toString()};
                                   paid = row.value(3).toDouble();
                                   settled = row.value(4).toDouble();
                                   found = true;
                               }))
        return Outcome::failure(connection.lastError());
    if (!found || !collected(stored))
        return Outcome::failure(StateChangedText);
    // Amounts are doubles, so they count as equal within MoneyEpsilon. XJS 200 with EJS 250 means
    // 50 was settled elsewhere and the undo is refused; 200 with 200 goes on.
    if (qAbs(settled - paid) > db::MoneyEpsilon)
        return Outcome::failure(QStringLiteral("该单已有其它相关结算记录，不能取消取件！"));
    if (const Outcome moved = moveRow(connection, id, stored, TransitionOf(RepairAction::CancelCollection).writes); !moved)
        return moved;
    // The transition's writes do not include WJS, so the amount taken off is the one standing in
    // the row.
    if (const Outcome booked = bookReceivable(connection, id, false); !booked)
        return booked;
    return committed(connection, transaction);
}
