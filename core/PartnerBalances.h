#pragma once
// The rules every approving document follows for its partner (BM_WLDW): the four balances and their
// net, a member's spending, points, stored value and level; the refusal to reverse a document booked
// to a voucher; and the date from which open amounts and stock movements count.
//
// The balance and member rules edit the partner dataset that the document window keeps open, inside
// the approval's transaction; the caller writes it (WriteBatch) before the commit. Read the row
// afresh with UpdatePartnerBalance (keepOpen false) or RefreshPartnerRow before the first change of
// an approval: that read locks the row, so concurrent approvals on the same partner wait for each
// other instead of losing a change or passing a balance check on stale values. Sums are
// decimal-exact (RoundStored). Routines that can fail return false with the reason in the partner
// dataset's connection's lastError().
#include "core/DataModule.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>

class QWidget;

// The net WLYE = YINSYE - YUSYE - YINFYE + YUFYE of the current row, from its four balances: every
// change of a balance ends with it.
void RecomputePartnerNet(db::Dataset &partner);
// The net of the four balances, for rules that move them outside a dataset.
double PartnerNet(double receivable, double advanceReceived, double payable, double prepaid);

// Reads the partner row again (by its BM), locked until the transaction ends.
bool RefreshPartnerRow(db::Dataset &partner);

// Moves one balance, "YINSYE" (receivable), "YUSYE" (advance received), "YINFYE" (payable) or
// "YUFYE" (prepaid), by amount (added, or subtracted unless add) and recomputes the net
// (RecomputePartnerNet). Unless keepOpen, the row is read afresh first. An amount of
// 0 or a partner without a row changes nothing.
bool UpdatePartnerBalance(db::Dataset &partner, const QString &column, bool add, bool keepOpen, double amount);

// How a sale or return moves a member's counters: Add approves a sale, Subtract reverses one (or
// approves a return), AddWithoutCardCheck applies a sale received from another store.
enum class MemberDirection { Subtract = 0, Add = 1, AddWithoutCardCheck = 2 };

// For a member (DWLX 3) and a document header with YJS (amount), BCJF (points earned), DXJF (points
// cashed) and CZJE (paid from the stored-value card): LJXF, LJJF, DXJF move by the header's values,
// adding sets ZJXFRQ := ServerToday, SYJF := LJJF - DXJF at PointsDecimals; a level that follows the
// points (SJ_FLAG) is looked up in BM_HYJB (the band of the highest SX that holds LJJF); a card
// payment moves CARD_XF, CARD_YE and YUSYE and the net WLYE. Refused, after editing the row, with
// name + "(" + code + ")没有足够的[剩余积分]兑现！" when points were cashed and SYJF fell below 0,
// and with name + "(" + code + ")的卡中没有足够的金额支付！" when Add left CARD_YE below 0.
bool UpdateMemberAccount(db::Dataset &partner, db::Dataset &header, MemberDirection direction);

// The reversal check of every vouchered document kind, after its "Not OK" right: true (the reversal
// is refused) after "该单已记帐，取消审核前，请先反记帐(编制)！" when the header's PZH is filled.
bool CheckNotVouchered(QWidget *window, db::Dataset &header);

// The first day from which open amounts (Partners: approved opening balances QCWLD_ZB) or stock
// movements (Stock: approved opening stock QCKCD_ZB) count for the reference date: 1 January of its
// year when such an opening document is dated in that year, else 1 January 1899. Invalid on a
// database error.
enum class OpeningSide { Partners, Stock };
QDate OpeningStartDate(const QDate &reference, OpeningSide side, db::Connection &connection = FormDM->MainConnection);
