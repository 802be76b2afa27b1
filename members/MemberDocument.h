#pragma once
// One member document, the recharge (CZD: header CZD_ZB and its one settlement line CZD_JS) or the
// points redemption (DFD: header DFD_ZB only), with the member's partner row: loaded or started by
// its number, saved, deleted, approved and reversed, each step in one transaction of the
// connection. Nothing here shows a box.
//
// A document is posted exactly once: the posting begins by moving the stored SH from the state the
// window saw to the new one on exactly one row, then reads the member row again with a lock before
// the kind's effects change it, so two workstations never post one document twice nor lose each
// other's change of the member's counters.
#include "core/DataModule.h"
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <functional>

struct MemberDocKind {
    QString code;              // "CZD": tables, rights, numbering, hot keys, print format
    QString caption;           // "充值单"
    bool hasSettlementLine = false;
    bool approverOnReversal = true; // the reversal writes SHR as well

    QString headerTable() const { return code + QStringLiteral("_ZB"); }
    QString settlementTable() const { return code + QStringLiteral("_JS"); }
};

inline const MemberDocKind RechargeKind{QStringLiteral("CZD"), QStringLiteral("充值单"), true, true};
inline const MemberDocKind RedemptionKind{QStringLiteral("DFD"), QStringLiteral("兑现积分单"), false, false};

inline constexpr int MemberPartnerType = 3; // DWLX of a member

class MemberDocument {
public:
    explicit MemberDocument(const MemberDocKind &kind, db::Connection &connection = FormDM->MainConnection);

    const MemberDocKind &kind() const { return m_kind; }
    db::Connection &connection() { return m_connection; }

    db::Dataset header;     // SQL_ZB
    db::Dataset settlement; // SQL_JS (recharge only)
    db::Dataset member;     // SQL_BM_WLDW: the header member's row

    QString storedId() const { return m_storedId; }
    bool isNew() const { return m_isNew; }
    bool isOpen() const { return header.isActive() && !header.isEmpty(); }
    bool isApproved();
    void close();

    // Takes the number and opens the header (and the settlement line): true when stored.
    Result<bool> open(const QString &id);
    // Appends the unsaved header of a new document under the number taken by open: made by the
    // operator, in his department and by him as handler, "SH" = "F".
    void startNew();

    // The member's row (DWLX 3) by code; typed text also matches the pinyin initials (JP) it
    // contains. Other partners are not offered: stored value and points belong to members.
    Outcome findMembers(const QString &codeOrInitials, bool typed);
    // The row of the header's member (DWBM), whatever its type.
    Outcome openMember();
    // The current member row (none when closed or empty) into DWBM and DWMC.
    void putMember();
    // A new department empties the handler.
    void setDepartment(const QString &code, const QString &plainName);
    void setHandler(const QString &code, const QString &name);

    // ZY := the kind's summary with the member's name; then, in one transaction, an unapproved
    // document's header (and settlement line) written, a new one under its claimed number
    // (ClaimDocNumber); of a document stored as approved only the remark BZ is written. On a
    // failure nothing is written and the datasets keep their unsaved changes.
    Outcome save();
    // Deletes the stored document; refused when stored as approved ("该单已审核通过，不能删除！").
    Outcome remove();

    // The kind's change of the member row (read again and locked) inside the posting; false with
    // the reason in the connection's lastError().
    using Effects = std::function<bool(db::Dataset &member, db::Dataset &header, bool approving)>;
    // Approves or reverses the saved document in one transaction (RunPosting): the state moved on
    // one row, the member row locked, the effects, the member row written. Shows nothing. On a
    // failure everything is rolled back and the header and member row are read again.
    Outcome post(bool approving, const Effects &effects);

private:
    bool writeHeader();
    QString nameOf(const QString &table, const QString &code); // MC of the row with BM = code

    MemberDocKind m_kind;
    db::Connection &m_connection;
    QString m_storedId;
    bool m_isNew = false;
};

// Adds amount to a numeric column of the current row, decimal-exact (RoundStored).
void AddToColumn(db::Dataset &row, const QString &column, double amount);
