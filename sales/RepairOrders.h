#pragma once
// After-sales repair orders 售后维修单 (WXD_ZB, one row per item brought in): registration at the
// counter, the phrase fields, save and delete. The order's parts are sales/RepairParts.h. None of
// these shows a box.
#include "core/Pickers.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <optional>

inline const QString RepairKind = QStringLiteral("WXD");
inline const QString RepairHeaderTable = QStringLiteral("WXD_ZB");
inline const QString RepairLineTable = QStringLiteral("WXD_MX");
inline const QString RepairTitle = QStringLiteral("维修单");

// The repair states WXZT, factory states FCZT and pick-up states QJZT.
inline const QString RepairWaiting = QStringLiteral("待维修");
inline const QString RepairUnderway = QStringLiteral("维修中");
inline const QString RepairDone = QStringLiteral("已完工");
inline const QString FactoryNotSent = QStringLiteral("未返厂");
inline const QString PickupWaiting = QStringLiteral("未取件");

// The registration window: the order of that number, or a new order when it is empty. Confirmed
// once it was closed (the caller refreshes its lists).
struct RepairOrderQuery {
    QString orderId;
};
inline const PickerKey<Confirmed, RepairOrderQuery> RepairOrderWindow{"TFormSH_InputWXD"};

// The parts window on an open WXD_ZB dataset standing on the order (its ID and BMBM are read);
// read-only unless editable. Confirmed once the parts were saved.
struct RepairPartsQuery {
    db::Dataset *orderRow = nullptr;
    bool editable = false;
};
inline const PickerKey<Confirmed, RepairPartsQuery> RepairPartsWindow{"TFormSH_GetGoods"};

// The order's header and its lines in line order; a failure gives the reason.
Outcome OpenRepairOrder(db::Connection &connection, const QString &id, db::Dataset &header, db::Dataset &lines);
// A new order appended to the open (empty) header: registered by the operator in his department,
// waiting for repair, not sent to the factory, not picked up, out of warranty.
void StartRepairOrder(db::Dataset &header, const QString &id);
// Only an order waiting for repair is edited at the counter.
bool RepairOrderEditable(db::Dataset &header);

// The phrase fields: a typed text is looked up by code, name or initials in the member's table.
struct PhraseMember {
    QString field;
    QString table;
    QString title;
    bool typedKept; // no match: the typed text stays (else the chooser opens)
};
extern const PhraseMember StatementPhrase; // KHSM, BM_KHSM
extern const PhraseMember FaultPhrase;     // GZMS, BM_GZMS
extern const PhraseMember UnitPhrase;      // JLDW, BM_JLDW
extern const PhraseMember MeasurePhrase;   // WXCS, BM_WXCS

// What a typed text becomes: the text to take, or nothing when the chooser has to be asked
// (filtered by the typed text). An empty text empties the field.
Result<std::optional<QString>> MatchPhrase(db::Connection &connection, const PhraseMember &member, const QString &typed);

// Partners whose code is the text, or (typed) whose initials contain it.
Outcome FindRepairCustomers(db::Dataset &partners, const QString &text, bool typed);
// DWBM, DWMC, DWDZ, LXDH, SKQX from the partner row the list stands on; all empty (SKQX 0) without one.
void PutRepairCustomer(db::Dataset &header, db::Dataset &partner);
// Enabled goods whose code is the text, or (typed) whose initials contain it, by category and code.
Outcome FindRepairItems(db::Dataset &goods, const QString &text, bool typed);
// The goods as the item under repair: code, name, attributes and unit, one piece.
void PutRepairItem(db::Dataset &header, db::Dataset &goods);

// The first required header field left empty, as {field, label}, in the order 部门, 客户, 电话,
// 商品名称, 故障描述.
struct RequiredField {
    QString field;
    QString label;
};
std::optional<RequiredField> MissingRepairField(db::Dataset &header);

// In one transaction: the summary "维修[" + item + "]", a new order's number claimed and the header
// written. The number stored, or the reason (nothing stored, the dataset keeps its changes).
Result<QString> SaveRepairOrder(db::Connection &connection, db::Dataset &header, bool isNew);

// The refusal of a delete in that repair state; empty when the order may go.
QString RepairDeleteRefusal(const QString &repairState);
// In one transaction, the stored row locked: refused by its stored state, else deleted.
Outcome DeleteRepairOrder(db::Connection &connection, const QString &id);
