#pragma once
// What each business document books: the rule table of the 27 document kinds and the one builder
// that reads it. The builder is pure: a document's snapshot, the account codes and the voucher
// number in; the document's vouchers, or the reason there are none, out.
#include "platform/Outcome.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>

// The accounts the rules name; each is mapped to a code through GG_KM.
enum class NamedAccount {
    Receivable, Payable, AdvanceReceived, Prepayment, OtherPayable, AssemblyFee, MainRevenue, SalesRevenue,
    TransferRevenue, CostOfSales, Stock, PendingLoss, PendingCurrentLoss, TaxPayable, Vat, InputVat, OutputVat,
    FinanceCost, CashDiscount, RawMaterials, ProductionCost,
};
inline constexpr int NamedAccountCount = int(NamedAccount::ProductionCost) + 1;

// The name each account is looked up by ("应收账款" ...).
QString NamedAccountName(NamedAccount account);

// The codes of the named accounts; an unmapped name has an empty code.
struct VoucherAccountCodes {
    std::array<QString, NamedAccountCount> codes;
    const QString &operator[](NamedAccount account) const { return codes[size_t(account)]; }
};
// Looks every name up once (SubjectCodeByName).
VoucherAccountCodes LookUpVoucherAccountCodes();

// The 27 document kinds that have rules, in the order of the rule table.
const QStringList &VoucherKinds();
// The kind's voucher word ("收", "付", "转" or "记帐"); empty for a kind without rules.
QString VoucherWordOf(const QString &kind);
// The condition the run adds to its selection of the kind's documents (" and QR='T'"), or empty.
QString VoucherSelectionOf(const QString &kind);
// The columns the kind's rules read of its header, settlement lines and document lines (ID first;
// empty lists for tables they do not read). GBD's lines are read summed by department instead.
struct ColumnsRead {
    QStringList header, settlement, lines;
};
ColumnsRead VoucherColumnsRead(const QString &kind);

// One document as its rules read it.
struct DocumentSnapshot {
    QString kind;                      // "XSD"
    QVariantMap header;                // the header row
    QList<QVariantMap> settlement;     // settlement lines (those with JSJE 0 give no line)
    QList<QVariantMap> lines;          // document lines
    QList<QVariantMap> departmentSums; // GBD: BMBM, BMMC, ZJE (the lines' JE summed)
};

// Amounts are held exactly, in ten-thousandths (the stored scale of the voucher columns).
inline constexpr qint64 AmountScale = 10000;
qint64 AmountUnits(const QVariant &value);

struct VoucherLine {
    int xh = 0;
    QString zy;
    QString km1, km2, km3, kmbm, kmqc;
    qint64 debit = 0, credit = 0; // one of them, in ten-thousandths
    bool debitSide = true;
    QString dwbm, bmbm;
};

struct Voucher {
    QString id;  // the number, "-1"/"-2" appended for the sales-type kinds
    QString pzh; // the number
    QDate date;
    QString word;
    QString origin;       // DJLX: the kind
    QString documentId;   // DJID
    QString documentName; // DJMC
    QString maker;        // ZDR and SHR
    QList<VoucherLine> lines;
};

struct VoucherStamp {
    QString number;
    QDate date;
    QString documentName;
    QString maker;
};

// The document's vouchers by its kind's rule. Refused, naming the document: a kind without rules;
// a line without posting code (an unmapped name or a copied row without KMBM); a voucher whose
// debits and credits differ by a cent or more. A voucher whose lines are all 0 is left out, so a
// document may have none.
Result<QList<Voucher>> BuildDocumentVouchers(const DocumentSnapshot &document, const VoucherAccountCodes &codes,
                                             const VoucherStamp &stamp);
