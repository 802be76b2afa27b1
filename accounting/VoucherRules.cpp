/*
 * Turns one business document into the accounting vouchers that its kind calls for. A static table
 * gives, per document kind, the vouchers and their line rules; BuildDocumentVouchers finds the
 * kind's entry, has a LineWriter evaluate the rules against the document's header and rows, drops
 * vouchers without any amount and refuses those with a missing posting code or unequal sides.
 * VoucherColumnsRead walks the same table to name the columns the writer will read, so a column
 * newly read by a shape must be added in both places. Account codes are looked up by name
 * beforehand and passed in, and amounts are integers in AmountScale units, so that totals add up
 * exactly.
 */
#include "accounting/VoucherRules.h"

#include "core/Lookups.h"
#include "platform/text/Decimal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using enum NamedAccount;

// Indexed directly by the value of NamedAccount, both for names and for the code lookup, so the
// order must match the enum. A name put in the middle would shift the later accounts onto each
// other's codes, and one too few leaves a null pointer at the end.
const std::array<const char *, NamedAccountCount> Names = {
    "应收账款", "应付账款", "预收账款", "预付账款", "其它应付款", "组装费用", "主营业务收入",
    "商品销售收入", "商品调拨收入", "主营业务成本", "库存商品", "待处理财产损溢", "待处理流动资产损溢",
    "应交税金", "增值税", "进项税额", "销项税额", "财务费用", "现金折扣", "原材料", "生产成本",
};

enum class Side { Dr, Cr };
// Decides where a line's account codes and full name come from, and which LineRule fields count.
// The shapes fed by settlement lines, document lines or department sums write one line per row and
// ignore skipZero; the others write at most one line.
enum class Shape {
    Partner,           // account a + the partner
    Stock,             // "库存商品" + a department
    TwoLevel,          // a - b under a literal full name
    OneLevel,          // a
    Vat,               // "应交税金 - 增值税" - a
    SettlementRows,    // copied from each settlement line
    DocumentLines,     // copied from each document line
    HeaderAccount,     // copied from the header's columns (with a prefix)
    StockByDepartment, // a stock line per department sum
};

// A document-level condition on a header column.
struct Gate {
    // The three comparisons with zero go through AmountUnits, so an empty column counts as 0. The
    // two equality tests compare trimmed text, so an empty column passes NotEquals "T".
    enum Op { Always, NonZero, Positive, NotPositive, Equals, NotEquals } op = Always;
    const char *column = "";
    const char *value = "";
};

// A marker recognised by its text, not a column: the writer replaces it by openBase minus XJS.
const char *const OpenPart = "open"; // the amount still to settle

// The helpers below fill this with designated initializers, which must follow the declaration
// order, so moving a field breaks them.
struct LineRule {
    Side side;
    Shape shape;
    // Read by Partner, TwoLevel, OneLevel and Vat; b is read by TwoLevel alone. For the other
    // shapes the default has no effect.
    NamedAccount a = Receivable;
    NamedAccount b = Receivable;
    const char *fullName = "";  // literal KMQC of two- and one-level lines
    const char *amount = "";    // header column, OpenPart, "-ZJE", or the row column of copied lines
    bool skipZero = false;      // written only when the amount is not 0
    Gate gate = {};
    // For a Stock line this code is also appended to the stock account; for other shapes it
    // changes just the line's department.
    const char *deptCode = "";  // another department than the document's
    const char *deptName = "";
    const char *prefix = "";    // HeaderAccount: the columns' prefix
};

struct VoucherRule {
    // Appended to the stamp's number: with number 15, "-1" and "-2" give 15-1 and 15-2, and an
    // empty suffix keeps 15.
    const char *suffix; // "", "-1", "-2"
    // When closed, the whole voucher is left out; the gates of its lines are not looked at.
    Gate gate;
    std::vector<LineRule> lines;
};

struct KindRule {
    const char *kind;
    const char *word;
    // A further SQL condition that starts with " and", or empty for no restriction.
    const char *selection;
    const char *openBase; // minuend of the open part ("YJS", or "ZJE"); XJS is subtracted
    std::vector<VoucherRule> vouchers;
};

LineRule partner(Side side, NamedAccount account, const char *amount, bool skipZero, Gate gate = {})
{
    return {.side = side, .shape = Shape::Partner, .a = account, .amount = amount, .skipZero = skipZero, .gate = gate};
}
LineRule stock(Side side, const char *amount, bool skipZero, const char *deptCode = "", const char *deptName = "",
               Gate gate = {})
{
    return {.side = side, .shape = Shape::Stock, .amount = amount, .skipZero = skipZero, .gate = gate,
            .deptCode = deptCode, .deptName = deptName};
}
LineRule twoLevel(Side side, NamedAccount a, NamedAccount b, const char *fullName, const char *amount, bool skipZero,
                  Gate gate = {}, const char *deptCode = "")
{
    return {.side = side, .shape = Shape::TwoLevel, .a = a, .b = b, .fullName = fullName, .amount = amount,
            .skipZero = skipZero, .gate = gate, .deptCode = deptCode};
}
LineRule oneLevel(Side side, NamedAccount a, const char *fullName, const char *amount)
{
    return {.side = side, .shape = Shape::OneLevel, .a = a, .fullName = fullName, .amount = amount};
}
LineRule vat(Side side, NamedAccount third, const char *amount)
{
    return {.side = side, .shape = Shape::Vat, .a = third, .amount = amount, .skipZero = true};
}
// The amount is JSJE of each settlement row, not a header column, so a header total that must
// balance against it has to equal the sum of the rows.
LineRule settlementRows(Side side, Gate gate = {})
{
    return {.side = side, .shape = Shape::SettlementRows, .amount = "JSJE", .gate = gate};
}
LineRule documentLines(Side side, const char *amount)
{
    return {.side = side, .shape = Shape::DocumentLines, .amount = amount};
}
LineRule headerAccount(Side side, const char *prefix, const char *amount)
{
    return {.side = side, .shape = Shape::HeaderAccount, .amount = amount, .prefix = prefix};
}

constexpr Side Dr = Side::Dr;
constexpr Side Cr = Side::Cr;
// Goes with OpenPart: the open line carries the base minus XJS and the settlement rows the XJS
// part. With a base of 1000 and 300 settled, 700 stays on the partner and the rows bring 300.
const Gate SettledNow{Gate::NonZero, "XJS"};
const Gate Advance{Gate::Equals, "BJ", "T"};
// The exact complement of Advance, so one of the two passes for any header; an empty BJ lands
// here.
const Gate NoAdvance{Gate::NotEquals, "BJ", "T"};
const char *const Discount = "财务费用 - 现金折扣";
const char *const SalesRevenueName = "主营业务收入 - 商品销售收入";
const char *const TransferRevenueName = "主营业务收入 - 商品调拨收入";
const char *const PendingLossName = "待处理财产损溢 - 待处理流动资产损溢";

LineRule discount(Side side, const char *amount = "TJE")
{
    return twoLevel(side, FinanceCost, CashDiscount, Discount, amount, true);
}
LineRule salesRevenue(Side side, bool skipZero)
{
    return twoLevel(side, MainRevenue, SalesRevenue, SalesRevenueName, "ZJE", skipZero);
}
LineRule pendingLoss(Side side, Gate gate = {}, const char *amount = "ZJE")
{
    return twoLevel(side, PendingLoss, PendingCurrentLoss, PendingLossName, amount, false, gate);
}

// The revenue and cost vouchers of the sales-type kinds.
std::vector<VoucherRule> salesVouchers(bool isReturn, bool withTax)
{
    std::vector<LineRule> revenue;
    std::vector<LineRule> cost;
    // A sale with YJS 1000, XJS 400, TJE 20, ZJE 900 and ZSE 120 debits 600 + 400 + 20 and credits
    // 900 + 120, 1020 on both sides.
    if (!isReturn) {
        revenue = {partner(Dr, Receivable, OpenPart, true), settlementRows(Dr, SettledNow), discount(Dr),
                   salesRevenue(Cr, true)};
        // The return branch does not look at withTax; its tax line drops out when ZSE is 0.
        if (withTax)
            revenue.push_back(vat(Cr, OutputVat, "ZSE"));
        cost = {oneLevel(Dr, CostOfSales, "主营业务成本", "ZCB"), stock(Cr, "ZCB", false)};
    } else {
        // Mirrors the sale with the sides swapped, except that the open part goes to the payable
        // account instead of the receivable one.
        revenue = {salesRevenue(Dr, true), vat(Dr, OutputVat, "ZSE"), partner(Cr, Payable, OpenPart, true),
                   settlementRows(Cr, SettledNow), discount(Cr)};
        cost = {stock(Dr, "ZCB", false), oneLevel(Cr, CostOfSales, "主营业务成本", "ZCB")};
    }
    // Each voucher has to balance by itself, which is why both cost lines take ZCB. Without a cost
    // only the "-1" voucher is written, still with its suffix.
    return {{"-1", {}, revenue}, {"-2", {Gate::NonZero, "ZCB"}, cost}};
}

// The receivable still open and the part settled at once.
std::vector<LineRule> openReceivable()
{
    return {partner(Dr, Receivable, OpenPart, true), settlementRows(Dr, SettledNow)};
}

// Revenue taken back against the receivable and what was paid out at once.
std::vector<LineRule> revenueRefund()
{
    return {salesRevenue(Dr, false), partner(Cr, Receivable, OpenPart, true), settlementRows(Cr, SettledNow)};
}

// Takes the first list by value so that it can be extended and returned; this lets a shared group
// of lines be combined with lines of one kind inside the table.
std::vector<LineRule> concat(std::vector<LineRule> first, const std::vector<LineRule> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Built on the first call and unchanged afterwards, so pointers from RuleOf stay valid. The order
// of lines here becomes their numbering. Gated lines come in alternatives: PDD with ZJE -50 opens
// the NotPositive gates and credits stock 50 against a pending loss debit of 50, and HXD picks one
// pair of lines by LX 0, 1 or 2.
const std::vector<KindRule> &Rules()
{
    static const std::vector<KindRule> rules = {
        {"DHD", "收", "", "YJS", {{"", {}, {partner(Dr, Prepayment, "YJS", false), settlementRows(Cr)}}}},
        {"RKD", "记帐", "", "YJS",
         {{"", {}, {stock(Dr, "ZJE", true), vat(Dr, InputVat, "ZSE"), partner(Cr, Payable, OpenPart, true),
                    settlementRows(Cr, SettledNow), discount(Cr)}}}},
        {"THD", "记帐", "", "YJS",
         {{"", {}, {partner(Dr, Receivable, OpenPart, true), settlementRows(Dr, SettledNow), discount(Dr),
                    stock(Cr, "ZJE", true), vat(Cr, InputVat, "ZSE")}}}},
        {"XDD", "收", "", "YJS", {{"", {}, {settlementRows(Dr), partner(Cr, AdvanceReceived, "YJS", false)}}}},
        {"XSD", "记帐", "", "YJS", salesVouchers(false, true)},
        {"XTD", "记帐", "", "YJS", salesVouchers(true, true)},
        {"WXD", "记帐", "", "YJS", salesVouchers(false, false)},
        {"DBD", "记帐", " and QR='T'", "YJS",
         {{"", {}, {stock(Dr, "ZJE", true, "DRBMBM", "DRBMMC"), stock(Cr, "ZCB", true, "DCBMBM", "DCBMMC"),
                    twoLevel(Cr, MainRevenue, TransferRevenue, TransferRevenueName, "ZCE", true, {}, "DCBMBM")}}}},
        {"BSD", "记帐", "", "YJS", {{"", {}, {pendingLoss(Dr), stock(Cr, "ZJE", false)}}}},
        {"BYD", "记帐", "", "YJS", {{"", {}, {stock(Dr, "ZJE", false), pendingLoss(Cr)}}}},
        {"LLD", "记帐", "", "YJS",
         {{"", {}, {oneLevel(Dr, ProductionCost, "生产成本", "ZJE"), oneLevel(Cr, RawMaterials, "原材料", "ZJE")}}}},
        {"PDD", "记帐", "", "YJS",
         {{"", {}, {stock(Dr, "ZJE", false, "", "", {Gate::Positive, "ZJE"}),
                    stock(Cr, "-ZJE", false, "", "", {Gate::NotPositive, "ZJE"}),
                    pendingLoss(Cr, {Gate::Positive, "ZJE"}), pendingLoss(Dr, {Gate::NotPositive, "ZJE"}, "-ZJE")}}}},
        {"TZD", "记帐", "", "YJS", {{"", {}, {oneLevel(Dr, CostOfSales, "主营业务成本", "ZJE"), stock(Cr, "ZJE", false)}}}},
        {"ASS", "记帐", "", "YJS",
         {{"", {}, {twoLevel(Cr, OtherPayable, AssemblyFee, "其它应付款－组装费用", "FY", false), stock(Dr, "FY", false)}}}},
        {"SKD", "收", "", "YJS",
         {{"", {}, {settlementRows(Dr), discount(Dr), partner(Cr, AdvanceReceived, "ZJE", false, Advance),
                    partner(Cr, Receivable, "YSE", true, NoAdvance), partner(Cr, Prepayment, "YFE", true, NoAdvance)}}}},
        {"FKD", "付", "", "YJS",
         {{"", {}, {partner(Dr, Prepayment, "ZJE", false, Advance), partner(Dr, Payable, "YFE", true, NoAdvance),
                    partner(Dr, AdvanceReceived, "YSE", true, NoAdvance), settlementRows(Cr), discount(Cr)}}}},
        {"HXD", "转", " and LX<3", "YJS",
         {{"", {}, {partner(Dr, AdvanceReceived, "ZJE", false, {Gate::Equals, "LX", "0"}),
                    partner(Cr, Receivable, "ZJE", false, {Gate::Equals, "LX", "0"}),
                    partner(Cr, Prepayment, "ZJE", false, {Gate::Equals, "LX", "1"}),
                    partner(Dr, Payable, "ZJE", false, {Gate::Equals, "LX", "1"}),
                    partner(Cr, Receivable, "ZJE", false, {Gate::Equals, "LX", "2"}),
                    partner(Dr, Payable, "ZJE", false, {Gate::Equals, "LX", "2"})}}}},
        {"CZD", "收", "", "YJS",
         {{"", {}, {settlementRows(Dr), discount(Dr, "ZS"), partner(Cr, AdvanceReceived, "HJ", false)}}}},
        {"SRD", "收", "", "ZJE", {{"", {}, concat(openReceivable(), {documentLines(Cr, "JE")})}}},
        {"ZCD", "付", "", "ZJE",
         {{"", {}, {documentLines(Dr, "JE"), partner(Cr, Payable, OpenPart, true), settlementRows(Cr, SettledNow)}}}},
        {"ZZD", "转", "", "YJS", {{"", {}, {headerAccount(Dr, "ZR_", "JE"), headerAccount(Cr, "ZC_", "JE")}}}},
        {"FSD", "付", "", "YJS", {{"", {}, {documentLines(Dr, "DTX"), settlementRows(Cr)}}}},
        {"TXD", "记帐", "", "YJS", {{"", {}, {headerAccount(Dr, "", "ZJE"), documentLines(Cr, "XTX")}}}},
        {"GBD", "收", "", "ZJE",
         {{"", {}, concat(openReceivable(), {{.side = Cr, .shape = Shape::StockByDepartment, .amount = "ZJE"}})}}},
        {"GFD", "收", "", "ZJE", {{"", {}, concat(openReceivable(), {salesRevenue(Cr, false)})}}},
        {"KBD", "付", "", "ZJE", {{"", {}, revenueRefund()}}},
        {"KFD", "付", "", "ZJE", {{"", {}, revenueRefund()}}},
    };
    return rules;
}

// Exact, case-sensitive match; the result is null for a kind without rules, which every caller has
// to handle.
const KindRule *RuleOf(const QString &kind)
{
    for (const KindRule &rule : Rules())
        if (kind == QLatin1String(rule.kind))
            return &rule;
    return nullptr;
}

// A missing column reads as empty text, just like a null one, so a column left out of
// VoucherColumnsRead shows up as blank text or a zero amount rather than as an error.
QString columnText(const QVariantMap &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

bool passes(const Gate &gate, const QVariantMap &header)
{
    const QVariant value = header.value(QLatin1String(gate.column));
    switch (gate.op) {
    case Gate::Always: return true;
    case Gate::NonZero: return AmountUnits(value) != 0;
    case Gate::Positive: return AmountUnits(value) > 0;
    // Includes 0, so that Positive and NotPositive split all amounts between them without overlap.
    case Gate::NotPositive: return AmountUnits(value) <= 0;
    // Trimmed because a fixed-width character column may arrive padded with blanks.
    case Gate::Equals: return value.toString().trimmed() == QLatin1String(gate.value);
    case Gate::NotEquals: return value.toString().trimmed() != QLatin1String(gate.value);
    }
    return false;
}

// Builds the lines of one voucher, in rule order.
class LineWriter {
public:
    // Keeps references only: the rule, the document and the codes must outlive the writer.
    LineWriter(const KindRule &kind, const DocumentSnapshot &document, const VoucherAccountCodes &codes)
        : m_kind(kind), m_document(document), m_header(document.header), m_codes(codes)
    {
    }

    QList<VoucherLine> write(const std::vector<LineRule> &rules)
    {
        // One writer serves all vouchers of a document; clearing restarts the line numbers at 1
        // for the next one.
        m_lines.clear();
        for (const LineRule &rule : rules)
            if (passes(rule.gate, m_header))
                writeRule(rule);
        return m_lines;
    }

private:
    qint64 headerAmount(const char *amount) const
    {
        // Both amounts are converted to units before subtracting. If XJS exceeds the base, the
        // result is negative and the line is still written, as skipZero drops nothing but 0.
        if (qstrcmp(amount, OpenPart) == 0)
            return AmountUnits(m_header.value(QLatin1String(m_kind.openBase))) - AmountUnits(m_header.value(QStringLiteral("XJS")));
        // Turns a negative column into a positive amount for the opposite side: "-ZJE" with ZJE
        // -50 gives 50.
        if (amount[0] == '-')
            return -AmountUnits(m_header.value(QLatin1String(amount + 1)));
        return AmountUnits(m_header.value(QLatin1String(amount)));
    }

    // Fills what the shapes have in common: summary, department, side and amount. The account
    // fields stay empty for the caller to set.
    VoucherLine base(const LineRule &rule, qint64 amount) const
    {
        VoucherLine line;
        line.zy = columnText(m_header, "ZY");
        line.bmbm = *rule.deptCode ? columnText(m_header, rule.deptCode) : columnText(m_header, "BMBM");
        // Stored separately because a zero amount leaves debit and credit both 0, and the side
        // could not be told from them.
        line.debitSide = rule.side == Side::Dr;
        (line.debitSide ? line.debit : line.credit) = amount;
        return line;
    }

    // An unmapped account stays without posting code, whatever item follows it.
    static QString withItem(const QString &accountCode, const QString &itemCode)
    {
        // Account 113 and item 07 give 11307. Without the test an unmapped account would give 07,
        // which is not empty and would get past the missing-code check in CheckVoucher.
        return accountCode.isEmpty() ? QString() : accountCode + itemCode;
    }

    void add(VoucherLine line)
    {
        line.xh = int(m_lines.size()) + 1;
        m_lines.append(line);
    }

    // Shared by the Stock shape, with a department from the header, and StockByDepartment, with
    // one from each sum row. It adds the line itself.
    void stockLine(const LineRule &rule, qint64 amount, const QString &deptCode, const QString &deptName)
    {
        VoucherLine line = base(rule, amount);
        // Replaces the header's department set by base, which would be wrong for a line made from
        // a department sum.
        line.bmbm = deptCode;
        // This Stock is the NamedAccount enumerator brought in by using enum, not Shape::Stock.
        line.km1 = m_codes[Stock];
        line.km2 = line.kmbm = withItem(m_codes[Stock], deptCode);
        line.kmqc = QStringLiteral("库存商品 - ") + deptName + u'(' + deptCode + u')';
        add(line);
    }

    void copiedLine(const LineRule &rule, const QVariantMap &row, const QString &prefix, qint64 amount)
    {
        VoucherLine line = base(rule, amount);
        // The prefix selects one of several account groups in the same row: "ZR_" reads ZR_KMBM,
        // an empty prefix reads KMBM.
        const auto column = [&](const char *name) { return row.value(prefix + QLatin1String(name)).toString(); };
        line.km1 = column("KM1BM");
        line.km2 = column("KM2BM");
        line.km3 = column("KM3BM");
        line.kmbm = column("KMBM");
        line.kmqc = column("KMQC");
        add(line);
    }

    void writeRule(const LineRule &rule)
    {
        // The shapes fed by rows must be finished before headerAmount is called, because their
        // rule.amount names a column of the row, not of the header.
        switch (rule.shape) {
        case Shape::SettlementRows:
        case Shape::DocumentLines:
            for (const QVariantMap &row : rule.shape == Shape::SettlementRows ? m_document.settlement : m_document.lines) {
                const qint64 amount = AmountUnits(row.value(QLatin1String(rule.amount)));
                if (amount != 0 || rule.shape == Shape::DocumentLines) // settlement lines of 0 are no lines
                    copiedLine(rule, row, {}, amount);
            }
            return;
        case Shape::StockByDepartment:
            // Reads ZJE of the sum row whatever rule.amount says, and writes a line even for a sum
            // of 0.
            for (const QVariantMap &sum : m_document.departmentSums)
                stockLine(rule, AmountUnits(sum.value(QStringLiteral("ZJE"))), columnText(sum, "BMBM"), columnText(sum, "BMMC"));
            return;
        default:
            break;
        }
        const qint64 amount = headerAmount(rule.amount);
        if (rule.skipZero && amount == 0)
            return;
        VoucherLine line = base(rule, amount);
        switch (rule.shape) {
        case Shape::Partner: {
            const QString partner = columnText(m_header, "DWBM");
            line.km1 = m_codes[rule.a];
            // The partner's code is part of the posting code, so every partner posts to an account
            // of its own below the named one.
            line.km2 = line.kmbm = withItem(m_codes[rule.a], partner);
            line.kmqc = NamedAccountName(rule.a) + QStringLiteral(" - ") + columnText(m_header, "DWMC") + u'(' + partner + u')';
            line.dwbm = partner;
            break;
        }
        case Shape::Stock:
            // Returns instead of breaking because stockLine builds and adds its own line; the add
            // at the end would append a second one.
            stockLine(rule, amount, *rule.deptCode ? columnText(m_header, rule.deptCode) : columnText(m_header, "BMBM"),
                      columnText(m_header, *rule.deptName ? rule.deptName : "BMMC"));
            return;
        case Shape::TwoLevel:
            // Posting goes to the second account; the first is recorded as the upper level only.
            // If the second is unmapped, the voucher is refused even when the first has a code.
            line.km1 = m_codes[rule.a];
            line.km2 = line.kmbm = m_codes[rule.b];
            line.kmqc = QString::fromUtf8(rule.fullName);
            break;
        case Shape::OneLevel:
            line.km1 = line.kmbm = m_codes[rule.a];
            line.kmqc = QString::fromUtf8(rule.fullName);
            break;
        case Shape::Vat:
            line.km1 = m_codes[TaxPayable];
            line.km2 = m_codes[Vat];
            // Without a code for the third level the line posts to the second-level account and
            // its name is shortened to match. If that code is empty too, CheckVoucher refuses the
            // voucher.
            if (!m_codes[rule.a].isEmpty()) {
                line.km3 = line.kmbm = m_codes[rule.a];
                line.kmqc = QStringLiteral("应交税金 - 增值税 - ") + NamedAccountName(rule.a);
            } else {
                line.kmbm = m_codes[Vat];
                line.kmqc = QStringLiteral("应交税金 - 增值税");
            }
            break;
        case Shape::HeaderAccount:
            copiedLine(rule, m_header, QLatin1String(rule.prefix), amount);
            return;
        default:
            return;
        }
        add(line);
    }

    const KindRule &m_kind;
    const DocumentSnapshot &m_document;
    const QVariantMap &m_header;
    const VoucherAccountCodes &m_codes;
    QList<VoucherLine> m_lines;
};

QString amountText(qint64 units)
{
    return QString::number(double(units) / AmountScale, 'f', 2);
}

// Also true for a voucher without any line, for instance when every line gate was closed, so such
// a voucher is skipped and not checked.
bool onlyZeroLines(const Voucher &voucher)
{
    return std::all_of(voucher.lines.cbegin(), voucher.lines.cend(),
                       [](const VoucherLine &line) { return line.debit == 0 && line.credit == 0; });
}

// Stops at the first line without posting code and names it by its number and full name; the
// balance is judged only once every line has a code.
Outcome CheckVoucher(const Voucher &voucher, const QString &document)
{
    qint64 debits = 0, credits = 0;
    for (const VoucherLine &line : voucher.lines) {
        if (line.kmbm.isEmpty())
            return Outcome::failure(QStringLiteral("单据[") + document + QStringLiteral("]的凭证第") + QString::number(line.xh)
                                    + QStringLiteral("行[") + line.kmqc + QStringLiteral("]没有对应的科目编码！"));
        debits += line.debit;
        credits += line.credit;
    }
    // The threshold is 0.01 in units: a difference of 0.009 passes as rounding, one of exactly
    // 0.01 is refused in either direction.
    if (std::llabs(debits - credits) >= AmountScale / 100)
        return Outcome::failure(QStringLiteral("单据[") + document + QStringLiteral("]的凭证借贷不平衡：借方") + amountText(debits)
                                + QStringLiteral("，贷方") + amountText(credits) + QStringLiteral("，差额")
                                + amountText(debits - credits) + QStringLiteral("！"));
    return {};
}

} // namespace

QString NamedAccountName(NamedAccount account)
{
    return QString::fromUtf8(Names[size_t(account)]);
}

// Done apart from building, so that one result can serve many documents; BuildDocumentVouchers
// makes no lookups of its own.
VoucherAccountCodes LookUpVoucherAccountCodes()
{
    VoucherAccountCodes codes;
    for (int i = 0; i < NamedAccountCount; ++i)
        codes.codes[size_t(i)] = SubjectCodeByName(QString::fromUtf8(Names[size_t(i)]));
    return codes;
}

// Derived from the rule table, in its order, so a kind added there appears here by itself.
const QStringList &VoucherKinds()
{
    static const QStringList kinds = [] {
        QStringList list;
        for (const KindRule &rule : Rules())
            list.append(QLatin1String(rule.kind));
        return list;
    }();
    return kinds;
}

QString VoucherWordOf(const QString &kind)
{
    const KindRule *rule = RuleOf(kind);
    return rule ? QString::fromUtf8(rule->word) : QString();
}

QString VoucherSelectionOf(const QString &kind)
{
    const KindRule *rule = RuleOf(kind);
    // An unknown kind and a kind without restriction both give empty text, so this result cannot
    // tell whether a kind has rules.
    return rule ? QString::fromLatin1(rule->selection) : QString();
}

// Follows the writer's reads rule by rule, but ignores what the gates would decide, since no
// document is at hand yet. An unknown kind gives empty lists.
ColumnsRead VoucherColumnsRead(const QString &kind)
{
    ColumnsRead read;
    const KindRule *rule = RuleOf(kind);
    if (!rule)
        return read;
    QStringList header{QStringLiteral("ID"), QStringLiteral("ZY")};
    const QStringList accountColumns{QStringLiteral("KM1BM"), QStringLiteral("KM2BM"), QStringLiteral("KM3BM"),
                                     QStringLiteral("KMBM"), QStringLiteral("KMQC")};
    const auto add = [](QStringList &columns, const QString &column) {
        // Skips the empty column name of gates that are always open, and columns that an earlier
        // rule has already added.
        if (!column.isEmpty() && !columns.contains(column))
            columns.append(column);
    };
    const auto rowColumns = [&](QStringList &columns, const char *amount) {
        // The first rule on these rows adds the ID and the account columns that copiedLine reads.
        // A list left empty means that the kind does not use such rows.
        if (columns.isEmpty())
            columns = QStringList{QStringLiteral("ID")} + accountColumns;
        add(columns, QLatin1String(amount));
    };
    for (const VoucherRule &voucher : rule->vouchers) {
        add(header, QLatin1String(voucher.gate.column));
        for (const LineRule &line : voucher.lines) {
            add(header, QLatin1String(line.gate.column));
            // Added for every shape, as the writer's base reads the department for row lines too.
            add(header, *line.deptCode ? QLatin1String(line.deptCode) : QLatin1String("BMBM"));
            switch (line.shape) {
            // The continue goes on to the next line rule and skips the header amount below,
            // because this amount is a column of the row.
            case Shape::SettlementRows: rowColumns(read.settlement, line.amount); continue;
            case Shape::DocumentLines: rowColumns(read.lines, line.amount); continue;
            // The department sums have no column list here; their rows must bring ZJE, BMBM and
            // BMMC.
            case Shape::StockByDepartment: continue;
            case Shape::HeaderAccount:
                for (const QString &column : accountColumns)
                    add(header, QLatin1String(line.prefix) + column);
                break;
            case Shape::Partner:
                add(header, QStringLiteral("DWBM"));
                add(header, QStringLiteral("DWMC"));
                break;
            case Shape::Stock: add(header, *line.deptName ? QLatin1String(line.deptName) : QLatin1String("BMMC")); break;
            default: break;
            }
            // The marker stands for two columns, and both have to be fetched for the subtraction.
            if (qstrcmp(line.amount, OpenPart) == 0) {
                add(header, QLatin1String(rule->openBase));
                add(header, QStringLiteral("XJS"));
            } else {
                // Drops the minus sign, which is an instruction to the writer and not part of the
                // column name.
                add(header, QLatin1String(line.amount[0] == '-' ? line.amount + 1 : line.amount));
            }
        }
    }
    header.removeAll(QString());
    read.header = header;
    return read;
}

// Rounds to four decimals before scaling to an integer. Text that is no number, a null and a value
// that is not finite all count as 0.
qint64 AmountUnits(const QVariant &value)
{
    const double number = value.toDouble();
    return std::isfinite(number) ? std::llround(text::roundDecimal(number, 4) * AmountScale) : 0;
}

// All or nothing: the first voucher that fails its check fails the whole document, including
// vouchers already built. An empty list is a success and means that there is nothing to book.
Result<QList<Voucher>> BuildDocumentVouchers(const DocumentSnapshot &document, const VoucherAccountCodes &codes,
                                             const VoucherStamp &stamp)
{
    const QString documentId = columnText(document.header, "ID");
    const KindRule *rule = RuleOf(document.kind);
    if (!rule)
        return Outcome::failure(QStringLiteral("单据类型[") + document.kind + QStringLiteral("]没有记帐凭证规则！"));
    LineWriter writer(*rule, document, codes);
    QList<Voucher> vouchers;
    for (const VoucherRule &voucherRule : rule->vouchers) {
        if (!passes(voucherRule.gate, document.header))
            continue;
        // Positional initialization, so the order must match the fields of Voucher: first the
        // number with the suffix, then the plain number that the vouchers of this document share.
        Voucher voucher{stamp.number + QLatin1String(voucherRule.suffix), stamp.number, stamp.date,
                        QString::fromUtf8(rule->word), document.kind, documentId, stamp.documentName, stamp.maker,
                        writer.write(voucherRule.lines)};
        // Comes before the check, so an unmapped account does not refuse a document that has no
        // amounts to post.
        if (onlyZeroLines(voucher))
            continue; // nothing to book, such as an order without prepayment
        if (const Outcome checked = CheckVoucher(voucher, documentId); !checked)
            return checked;
        vouchers.append(voucher);
    }
    return vouchers;
}
