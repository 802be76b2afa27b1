#pragma once
// The opening partner balances (QCWLD): what each partner and member owed or was owed when the
// books started, one line per partner and balance kind. Approval adds each line's amounts to the
// partner's columns of its kind (the reversal takes them off again); the receivable and payable
// lines then stand as open items that receipts, payments and write-offs settle by their key
// (QCID, QCXH).
#include "settlement/SettlementDocument.h"

#include <QList>
#include <QString>
#include <functional>

// Which of a line's three amounts a partner column moves by.
enum class OpeningAmount {
    Due,     // YJS
    Settled, // EJS
    Open,    // WJS
};

struct OpeningBalanceKind {
    QString name;                                    // KXLX, as the grid's pick list shows it
    QList<std::pair<QString, OpeningAmount>> moves;  // partner column, the amount it moves by
    bool dueDate = false;                            // JSQZ starts at the business date
};

// The seven balance kinds in the pick list's order.
const QList<OpeningBalanceKind> &OpeningBalanceKinds();
// The kind of that name, or null.
const OpeningBalanceKind *OpeningBalanceKindOf(const QString &name);

const SettlementKind &OpeningBalancesDocumentKind();
// DJLX of the lines typed in the window (carried-over lines name their source kind).
inline const QString TypedOpeningLine = QStringLiteral("期初往来余额单");

// The kind a line takes with its partner: "应付账款" for a supplier (DWLX 1), else "应收账款".
QString OpeningKindForPartner(int partnerType);
// The due date a line takes when its kind is chosen: the business date for receivables and
// payables, none for every other kind.
QVariant OpeningDueDate(const QString &kind, const QDate &businessDate);

// The saving check of the lines: a line without partner is deleted; a line without handler,
// department or kind stops at that line with "当前行的[" + the last missing of "经办人", "部门",
// "款项类型" + "]还没有填写呢！"; the others get the number and XH by position, and line 1's partner
// name gives the header's ZY "期初往来余额[" + DWMC + "]". No line left: "还没有填写往来余额明细呢！".
// An empty message passes; line (1-based) says where.
struct OpeningLinesFault {
    QString message;
    int line = 0;
};
OpeningLinesFault CheckOpeningLines(db::Dataset &header, db::Dataset &lines, const QString &id);

// The saving walk every opening document's lines take: the line being edited posted; a line
// without keyField deleted; the first message of lineFault (empty passes) stops the walk at that
// line; the others get ID and XH by position, and line 1 gives the header's ZY summaryPrefix + "[" +
// its summaryField + "]". No line left: emptyText.
struct OpeningLinesWalk {
    QString keyField;
    std::function<QString(db::Dataset &lines)> lineFault;
    QString summaryPrefix, summaryField, emptyText;
};
OpeningLinesFault WalkOpeningLines(db::Dataset &header, db::Dataset &lines, const QString &id, const OpeningLinesWalk &walk);

// The refusal of an approval when two typed lines name one partner and kind, or empty:
// "[" + DWMC + "]的[" + KXLX + "]在本单中有[" + n + "]条记录!" ... Grouped by partner code, name and
// kind, so two partners of one name are not taken for one. Empty with the connection's error set
// when the query failed.
QString DuplicateOpeningLinesText(db::Connection &connection, const QString &id);

// The approval or reversal effects inside the posting transaction, from the lines as stored: each
// partner row read with a lock in code order, the lines' kinds applied and the net WLYE recomputed;
// a partner that no longer exists is passed over. A reversal is refused with AdvanceSettledText
// while an approved receipt, payment or write-off settles one of the document's lines.
bool ApplyOpeningBalances(SettlementDocument &document, bool approving);
