#pragma once
// Cash vouchers: batches (DJQ_ZB) of numbered vouchers (DJQ_MX, ZT "0" free, "1" used by the sale
// in ID). A voucher number stands on one row across all batches (index INDEX_DJQ_MX_HM); the
// sale's posting takes its vouchers through RedeemVouchers and its reversal gives them back
// through ReleaseVouchers, the only writers of ZT.
#include "masterdata/PickerRules.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

inline const QString VoucherFree = QStringLiteral("0");
inline const QString VoucherUsed = QStringLiteral("1");
// The most vouchers one batch holds: a batch is written in one transaction.
inline constexpr int MaxVouchersPerBatch = 100000;

// --- numbering of a batch -------------------------------------------------------------------------

// The last number of a batch of `count` vouchers from `first` (digits only), in its shortest
// decimal form: "[起止号码]必须为数字！" for any other text or a number past 20 digits,
// "[发行数量]不能为零！" for no vouchers, "[发行数量]不能大于100000！" past MaxVouchersPerBatch.
Result<QString> LastVoucherNumber(int count, const QString &first);
// The i-th number (from 0) of the batch, with leading zeros to the width of the last number.
QString VoucherNumberAt(const QString &first, const QString &last, int i);

// --- batches --------------------------------------------------------------------------------------

struct VoucherBatch {
    QString code;   // PH
    QString name;   // MC
    QDate issued;   // RQ
    int count = 0;  // SL
    double faceValue = 0; // MZ
    QString first;  // QH
    QString last;   // ZH
    QDate validFrom, validTo; // QQ, ZQ
    QString operatorName;     // CZY
    QString remark;           // BZ
};

// A non-empty code another batch already has: "该批号已经使用！".
Outcome BatchCodeFree(db::Connection &connection, const QString &code);
// A new batch with all its numbers free, in one transaction (nested in the caller's when it has
// one): the code required and free, the numbers taken by no other batch ("代金券编号(n)已在批次
// [PH]中使用！"), then every voucher and the batch row. The batch's last number is recomputed.
Outcome CreateVoucherBatch(db::Connection &connection, const VoucherBatch &batch);
// A saved batch's descriptive data: name, face value, dates, operator and remark; its code,
// count and numbers stay as they are.
Outcome UpdateVoucherBatch(db::Connection &connection, const VoucherBatch &batch);
// The batch and its vouchers in one transaction, only while none is used, also by a sale posted
// meanwhile: "该代金券已有使用记录，不能删除！" and nothing deleted.
Outcome DeleteVoucherBatch(db::Connection &connection, const QString &code);

// "( 共" n " 张 ; 面值 " n × face value " )": the vouchers listed of a batch.
QString VoucherListSummary(int listed, double faceValue);

// One page of the batch's vouchers (HM, ID by number): every one, or those in the state (ZT).
// The cursor belongs to one batch and state: reset it when either changes. Gives the number
// of vouchers listed over all pages.
Result<int> LoadVoucherPage(db::Dataset &vouchers, PageState &paging, const QString &batch, const QString &state = {});

// --- promotion rules ------------------------------------------------------------------------------

// The voucher promotion of the counter's payment dialog, columns DJQ_* of the GG_XTBL row.
struct VoucherPromotion {
    bool on = false;                // DJQ_QY 启用代金券促销
    bool excludeNoDiscount = false; // DJQ_DZ 特价(不打折)商品除外
    bool membersOnly = false;       // DJQ_HY 仅适用于会员
    bool earnsPoints = false;       // DJQ_JF 允许积分
    bool ignoreNumbers = false;     // DJQ_BH 忽略代金券编号
    double threshold = 0;           // DJQ_MZJE 消费金额满
    double deduction = 0;           // DJQ_DKJE 抵扣金额
    bool operator==(const VoucherPromotion &) const = default;
};
Result<VoucherPromotion> LoadVoucherPromotion(db::Connection &connection);
Outcome SaveVoucherPromotion(db::Connection &connection, const VoucherPromotion &promotion);

// --- redemption -----------------------------------------------------------------------------------

// The face value of the free voucher of that number valid on the day (both end days valid; a batch
// without a date is open on that side), else "代金券编号(n)不存在！" (also for a voucher without its batch), "…已使用！", "…尚未到使用期！"
// or "…已过期！".
Result<double> FreeVoucherFaceValue(db::Connection &connection, const QString &number, const QDate &today);
// Takes each voucher for the document: one free row valid today moves to ZT "1", ID := document,
// in a single statement, so two sales cannot both take it; otherwise the refusal of
// FreeVoucherFaceValue ("…在多个批次中重复！" where numbers stored twice kept the unique index from
// being made). The caller's transaction rolls back what was taken before a refusal.
Outcome RedeemVouchers(db::Connection &connection, const QString &document, const QStringList &numbers, const QDate &today);
// Frees the vouchers of those numbers that this document took; others stay as they are.
Outcome ReleaseVouchers(db::Connection &connection, const QString &document, const QStringList &numbers);
