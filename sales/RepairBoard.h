#pragma once
// The repair board's rules: its three lists, the state machine of a repair order as one table of
// transitions with their checks, cancelling a repair, collecting an item with payment or on credit
// and cancelling a collection. Every state change is one transaction on the stored row in the
// states the board saw: another workstation that moved the order first leaves nothing to change.
// None of these shows a box.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

inline const QString FactorySent = QStringLiteral("返厂中");
inline const QString FactoryBack = QStringLiteral("已返回");
inline const QString PickedUp = QStringLiteral("已取件");
inline const QString StateChangedText = QStringLiteral("该单的状态已被其它操作改变，请刷新！");
inline const QString ArrearsRight = QStringLiteral("POS_AllowArrears");
inline const QString ArrearsRefusedText = QStringLiteral("有欠款，不能取件！");

// --- lists --------------------------------------------------------------------------------------
enum class RepairPage { Repair, Pickup, Query };
struct RepairListQuery {
    RepairPage page = RepairPage::Repair;
    int repairState = 0;  // Repair: 0 全部, 1 待维修, 2 维修中; Query: 0 all, 1-3 待维修/维修中/已完工
    int factoryState = 0; // 0 all, 1-3 未返厂/返厂中/已返回
    int pickupState = 0;  // Query: 0 all, 1-2 未取件/已取件
    QDate from, to;       // Query: whole days
    QString dept;         // Query: the department with its sub-departments; empty: the operator's scope
};
// Page 1: not finished, newest first; page 2: finished and not collected, oldest first; page 3:
// registered in the period, oldest first. Every value bound.
Outcome OpenRepairList(db::Dataset &list, const RepairListQuery &query);

// --- the state machine ----------------------------------------------------------------------------
struct RepairStates {
    QString repair;  // WXZT
    QString factory; // FCZT
    QString pickup;  // QJZT
};
RepairStates StatesOf(db::Dataset &order);

enum class RepairAction {
    StartRepair,     // 派工(开始维修)
    ToFactory,       // 返厂维修
    BackFromFactory, // 返厂返回
    Parts,           // 维修领料
    Finish,          // 维修完成
    CancelRepair,    // 取消维修
    Delete,          // 删除单据
    PrintOrder,      // 打印单据
    Measures,        // the repair measures typed or chosen
    Redo,            // 重新修理
    Collect,         // 收款取件, 欠款取件
    CancelCollection // 取消取件
};
struct RepairTransition {
    RepairAction action;
    bool (*allowed)(const RepairStates &);
    QString question;   // the confirmation, empty for none
    bool defaultYes;    // the preselected answer
    QVariantMap writes; // the state columns the transition writes
};
const RepairTransition &TransitionOf(RepairAction action);
bool RepairActionAllowed(RepairAction action, const RepairStates &states);

// The refusal of 维修完成 on the order as the board shows it; empty when it may finish.
QString FinishRefusal(const QString &measures, const RepairStates &states);

// In one transaction: the stored row moved from the states seen by the transition's writes and
// the extra columns (the repair person, a date, the repair measures); StateChangedText when the
// stored row is in other states. A transition not allowed from the states seen is refused as well.
Outcome ApplyRepairTransition(db::Connection &connection, const QString &id, RepairAction action, const RepairStates &seen,
                              const QVariantMap &extra = {});

// 取消维修 in one transaction: the states moved back to "待维修"/"未返厂", the parts of the stored
// lines returned to the stock of the order's department, the lines deleted and the totals cleared.
Outcome CancelRepair(db::Connection &connection, const QString &id, const RepairStates &seen);

// --- collection ---------------------------------------------------------------------------------
// The settlement methods a collection is paid by: the enabled ones, by code, without stored value,
// vouchers and points (kinds 2, 4 and 8), which nothing at a collection would take off.
Outcome OpenPickupMethods(db::Dataset &methods);
// The collection's stamp on the order: SH "T", SHR the operator, QJRQ the day, QJZT "已取件", SKQZ
// the day + SKQX. With payment the header's SK, ZL, XJS, EJS, WJS, JSFSBM and JSFSMC the payment
// dialog left and its lines are written too; either way the order's open amount WJS is booked to the
// customer's receivable YINSYE (WLYE recomputed). One transaction; StateChangedText when the stored
// row is no longer in the states seen (finished, waiting for pick-up).
struct Collection {
    QDate day;
    db::Dataset *paidHeader = nullptr; // with payment: the order's row as the dialog left it
    db::Dataset *paymentLines = nullptr;
};
Outcome CollectRepair(db::Connection &connection, const QString &id, const RepairStates &seen, const Collection &collection);
// 取消取件 in one transaction: refused "该单已有其它相关结算记录，不能取消取件！" when EJS ≠ XJS on
// the stored row; else SH "F", SHR empty, QJZT "未取件" and the order's WJS taken off the receivable.
Outcome CancelCollection(db::Connection &connection, const QString &id);
