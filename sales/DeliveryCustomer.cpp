/*
 * Carries a customer and a payment into a sales header, its goods lines and its settlement lines,
 * all held in datasets the caller owns. A search leaves a partner row current; PutCustomerDefaults
 * and ChoosePriceColumn read that row. When the header's ZHJ or TJE changes, the installed handler
 * recomputes the amount due and resets what was tendered. DistributeTendered then derives the
 * header's payment fields from YJS and SK and puts the payment on the first settlement line, so
 * BuildSettlementLines should have made the lines before an amount is tendered.
 */
#include "sales/DeliveryCustomer.h"

#include "core/DataModule.h"
#include "core/LineArithmetic.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "platform/db/SqlText.h"
#include "sales/Payment.h"

namespace {

const QString Enabled = QStringLiteral("T");

// Amounts of the payment fields, free of binary noise at the columns' four decimals.
double amount(double value)
{
    // For example 0.1 + 0.2 becomes 0.3 again, which lets FollowAmountDue compare the stored
    // amount with a computed one.
    return RoundValue(4, QString(), value);
}

void setField(db::Dataset &dataset, const QString &field, const QVariant &value)
{
    dataset[field].setValue(value);
}

QString employeeName(const QString &code)
{
    return FormDM->MainConnection.scalar(QStringLiteral("select MC from BM_YG where BM=:bm"), {{QStringLiteral("bm"), code}}).toString();
}

// Finding no customer is a success with an empty dataset, so callers must test isEmpty as well as
// the outcome.
Outcome openFirstOrdinaryCustomer(db::Dataset &partners)
{
    db::Connection &connection = *partners.connection();
    const QString sql = connection.limitSql(QStringLiteral("select * from BM_WLDW where DWLX=:dwlx order by BM"), 1);
    if (!partners.open(sql, {{QStringLiteral("dwlx"), OrdinaryCustomerKind}}))
        return Outcome::failure(partners.lastError());
    return {};
}

} // namespace

// With typed false only the exact code matches. The pattern is bound only when the statement names
// it.
Outcome FindCustomers(db::Dataset &partners, const QString &text, bool typed)
{
    QString sql = QStringLiteral("select * from BM_WLDW where (BM=:bm");
    db::Params params{{QStringLiteral("bm"), text}, {QStringLiteral("qy"), Enabled}};
    if (typed) {
        const QString like = QStringLiteral(" like :pattern") + db::likeEscapeSql();
        sql += QStringLiteral(" or JP") + like + QStringLiteral(" or DH") + like + QStringLiteral(" or SJ") + like;
        params.insert(QStringLiteral("pattern"), QString(QLatin1Char('%') + db::likeText(text, false) + QLatin1Char('%')));
    }
    // The parenthesis closes the whole "or" group. Since "and" binds tighter, without it the
    // enabled flag would apply to the last alternative only and disabled partners would be found
    // by code.
    sql += QStringLiteral(") and QY_FLAG=:qy order by BM");
    if (!partners.open(sql, params))
        return Outcome::failure(partners.lastError());
    return {};
}

Outcome OpenWalkInCustomer(db::Dataset &partners)
{
    // Returns on an error and also when a customer was found; only a successful but empty search
    // goes on to the insert.
    if (const Outcome opened = openFirstOrdinaryCustomer(partners); !opened || !partners.isEmpty())
        return opened;
    db::Connection &connection = *partners.connection();
    // Another workstation may make the row at the same moment: its row is as good as ours.
    const bool inserted = connection.tryExec(
        QStringLiteral("insert into BM_WLDW (BM,MC,JP,DWLX,QY_FLAG) values (:bm,:mc,:jp,:dwlx,:qy)"),
        {{QStringLiteral("bm"), WalkInCustomerCode},
         {QStringLiteral("mc"), QStringLiteral("零散客户")},
         {QStringLiteral("jp"), QStringLiteral("LSKH")},
         {QStringLiteral("dwlx"), OrdinaryCustomerKind},
         {QStringLiteral("qy"), Enabled}});
    // Kept now, because the next query runs on the same connection and could replace the error.
    const QString insertError = inserted ? QString() : connection.lastError();
    if (const Outcome opened = openFirstOrdinaryCustomer(partners); !opened)
        return opened;
    // Only now is a failed insert a real failure: no row exists, neither ours nor another
    // workstation's.
    if (partners.isEmpty())
        return Outcome::failure(insertError);
    return {};
}

void PutCustomerDefaults(db::Dataset &header, db::Dataset &partner, bool withDeptAndHandler, const PaymentTerm &term)
{
    const bool found = partner.isActive() && !partner.isEmpty();
    const auto partnerText = [&](const char *field) {
        return found ? partner[QString::fromLatin1(field)].asString() : QString();
    };
    // All partner texts are empty without a current row, so the fallbacks below also cover the
    // case of no customer.
    const QString dept = partnerText("LLBM"), handler = partnerText("LLR");
    const QString handlerCode = handler.isEmpty() ? CurrentOperatorCode : handler;
    header.edit();
    setField(header, QStringLiteral("DWBM"), partnerText("BM"));
    setField(header, QStringLiteral("DWMC"), partnerText("MC"));
    if (withDeptAndHandler) {
        setField(header, QStringLiteral("BMBM"), dept.isEmpty() ? CurrentOperatorDept : dept);
        setField(header, QStringLiteral("JBRBM"), handlerCode);
        // The operator's name is already known; a handler taken from the partner is looked up by
        // code.
        setField(header, QStringLiteral("JBRMC"), handler.isEmpty() && handlerCode == CurrentOperatorCode ? CurrentOperatorName
                                                                                                         : employeeName(handlerCode));
    }
    // Days given in the term win even when they are 0; the partner's credit days count only when
    // none are given.
    const int creditDays = found ? partner[QStringLiteral("XYTS")].asInteger() : 0;
    if (!term.field.isEmpty())
        setField(header, term.field, term.days.value_or(creditDays));
    header.post();
}

// For a member the sale type and the discount passed in are both replaced by the member's own.
// With a store rate of 90, a member's SYZK of 0 becomes 100 and then 90, while a SYZK of 85 stays
// 85: the lower percentage wins, the two are not multiplied.
PriceChoice ChoosePriceColumn(db::Dataset &partner, const QString &saleType, double headerDiscount, double storeDiscountRate)
{
    PriceChoice choice{saleType == WholesaleSale ? QStringLiteral("PFJ") : QStringLiteral("LSJ"), headerDiscount};
    if (partner.isActive() && !partner.isEmpty() && partner[QStringLiteral("DWLX")].asInteger() == MemberKind) {
        const double discount = partner[QStringLiteral("SYZK")].asFloat();
        choice.headerDiscount = discount == 0 ? 100 : discount;
        choice.priceColumn = PriceFieldOfName(partner[QStringLiteral("SYJG")].asString(), QString());
    }
    if (storeDiscountRate < 100 && storeDiscountRate < choice.headerDiscount)
        choice.headerDiscount = storeDiscountRate;
    return choice;
}

// Reads by row index, so the cursor of the method list stays where it is. The first match in list
// order counts.
QString StoredValueMethod(db::Dataset &methods)
{
    const int kind = methods.fieldIndex(QStringLiteral("LX")), code = methods.fieldIndex(QStringLiteral("BM"));
    for (int row = 0; row < methods.recordCount(); ++row)
        if (methods.valueAt(row, kind).toInt() == MethodKind::StoredValue)
            return methods.valueAt(row, code).toString();
    return {};
}

// Walks the lines with the dataset's own cursor and puts it back afterwards. Record numbers start
// at 1 here, unlike the row indexes of valueAt.
void ApplyHeaderDiscount(db::Dataset &lines, DeliveryState &state)
{
    if (!lines.isActive() || lines.isEmpty())
        return;
    const int current = lines.recNo();
    state.linesLive = false;
    for (int row = 1; row <= lines.recordCount(); ++row) {
        lines.setRecNo(row);
        lines.edit();
        // Lines whose DZ is not "T" keep their own ZK but are still recomputed and posted with it.
        if (lines[QStringLiteral("DZ")].asString() == QLatin1String("T"))
            setField(lines, QStringLiteral("ZK"), state.headerDiscount);
        ApplyPriceRule(QStringLiteral("ZK_XS"), lines, false, 0, 0);
        lines.post();
    }
    lines.setRecNo(current);
    state.linesLive = true;
}

int MethodKindOf(db::Dataset &methods, const QString &code)
{
    const int kind = methods.fieldIndex(QStringLiteral("LX")), bm = methods.fieldIndex(QStringLiteral("BM"));
    for (int row = 0; row < methods.recordCount(); ++row)
        if (methods.valueAt(row, bm).toString() == code)
            return methods.valueAt(row, kind).toInt();
    return -1;
}

void BuildSettlementLines(db::Dataset &settlement, db::Dataset &methods, const QString &id, const QString &methodCode)
{
    if (SettlementLinesLocked(settlement))
        return;
    // Comes after the lock check, since removing the lines would discard the split the payment
    // dialog is working on.
    RemoveAllLines(settlement);
    if (MethodKindOf(methods, methodCode) == MethodKind::MultiAccount) {
        // This kind stands for several methods at once, so it has no line of its own; the lines
        // come from the other methods of the list.
        AppendMethodLines(methods, settlement, id, true);
    } else if (methods.locate(QStringLiteral("BM"), {methodCode})) {
        // locate has moved the method list to the chosen row, and the fields below are copied from
        // there. An unknown code gets no line, and the settlement stays empty.
        settlement.append();
        setField(settlement, QStringLiteral("ID"), id);
        setField(settlement, QStringLiteral("XH"), 1);
        for (const char *field : {"BM", "MC", "KM1BM", "KM2BM", "KM3BM", "KMBM", "KMQC", "LX"})
            setField(settlement, QString::fromLatin1(field), methods[QString::fromLatin1(field)].value());
        settlement.post();
    }
    settlement.first();
}

Outcome TenderedTypingAllowed(int methodKind)
{
    if (methodKind == MethodKind::MultiAccount)
        return Outcome::failure(QStringLiteral("使用当前结算方式时,不能直接输入[收款金额],应在[结算金额分配]中操作！"));
    return {};
}

Outcome TenderedAmountAllowed(double tendered, int methodKind, double due)
{
    // Only cash can give change: with 80 due, 100 is accepted in cash and refused otherwise.
    // Exactly the amount due passes with every method.
    if (methodKind != MethodKind::Cash && tendered > due)
        return Outcome::failure(QStringLiteral("使用当前结算方式时,[收款金额]不能大于[应收金额]！"));
    return {};
}

// With 80 due and 100 tendered the header gets 80 paid, 0 open and 20 change; with 50 tendered it
// gets 50 paid, 30 open and no change. The header is posted first and is complete even when there
// are no settlement lines.
void DistributeTendered(db::Dataset &header, db::Dataset &settlement)
{
    if (SettlementLinesLocked(settlement))
        return; // the payment dialog keeps the header's figures itself
    const double due = header[QStringLiteral("YJS")].asFloat(), tendered = header[QStringLiteral("SK")].asFloat();
    const double change = std::max(amount(tendered - due), 0.0);
    // Requires money to have been tendered: with a negative amount due and SK 0 the difference is
    // positive, yet the header keeps the negative amount as open instead of showing change.
    const bool overpaid = tendered > 0 && change > 0;
    const double paid = overpaid ? due : tendered;
    header.edit();
    setField(header, QStringLiteral("XJS"), paid);
    setField(header, QStringLiteral("EJS"), paid);
    setField(header, QStringLiteral("WJS"), overpaid ? 0.0 : amount(due - tendered));
    setField(header, QStringLiteral("ZL"), overpaid ? change : 0.0);
    header.post();
    if (!settlement.isActive() || settlement.isEmpty())
        return;
    // Every line is cleared first, so that amounts left from an earlier split do not add to the
    // new payment on the first line.
    for (int row = settlement.recordCount(); row >= 1; --row) {
        settlement.setRecNo(row);
        settlement.edit();
        setField(settlement, QStringLiteral("PH"), QString());
        for (const char *field : {"SK", "ZL", "JSJE", "DXJF"})
            setField(settlement, QString::fromLatin1(field), 0.0);
        settlement.post();
    }
    settlement.first();
    settlement.edit();
    setField(settlement, QStringLiteral("SK"), tendered);
    setField(settlement, QStringLiteral("ZL"), change);
    // What the method really settles: 100 tendered less 20 change is 80, the same as the header's
    // paid amount.
    setField(settlement, QStringLiteral("JSJE"), amount(tendered - change));
    settlement.post();
}

// SK is posted before the distribution, which reads it back from the header.
void SetTendered(db::Dataset &header, db::Dataset &settlement, double tendered)
{
    header.edit();
    setField(header, QStringLiteral("SK"), tendered);
    header.post();
    DistributeTendered(header, settlement);
}

void FollowAmountDue(db::Dataset &header, db::Dataset &settlement)
{
    const double due = amount(header[QStringLiteral("ZHJ")].asFloat() - header[QStringLiteral("TJE")].asFloat());
    // Skips the write when nothing changed, so an equal amount does not touch the field again.
    if (header[QStringLiteral("YJS")].asFloat() != due) {
        header.edit();
        setField(header, QStringLiteral("YJS"), due);
        header.post();
    }
    // An amount tendered against the old total no longer fits the new one. Resetting it to 0 goes
    // through the distribution, which also clears the settlement lines; the code after the return
    // handles a header where nothing was tendered.
    if (header[QStringLiteral("SK")].asFloat() != 0) {
        SetTendered(header, settlement, 0);
        return;
    }
    header.edit();
    setField(header, QStringLiteral("XJS"), 0.0);
    setField(header, QStringLiteral("EJS"), 0.0);
    setField(header, QStringLiteral("WJS"), due);
    header.post();
}

// The flag is captured by reference, so the handler sees its value at the time of the change, not
// at installation. The rule should not write ZHJ or TJE itself, or it would set off the handler
// again; FollowAmountDue writes neither.
void FollowHeaderAmountsOnChange(db::Dataset &header, const bool &opening, std::function<void()> rule)
{
    const auto follow = [&header, &opening, rule = std::move(rule)](db::Field &) {
        if (!opening && HeaderOpen(header) && !DeliveryApproved(header))
            rule();
    };
    // Assigning onChange replaces the handler a field had, so a second call for the same header
    // displaces the first rule.
    for (const char *field : {"ZHJ", "TJE"})
        header[QString::fromLatin1(field)].info().onChange = follow;
}

// The extra callback runs after the payment fields are posted, so it sees the new amounts; it may
// be empty.
void FollowAmountDueOnChange(db::Dataset &header, db::Dataset &settlement, const bool &opening, std::function<void()> followed)
{
    FollowHeaderAmountsOnChange(header, opening, [&header, &settlement, followed = std::move(followed)] {
        FollowAmountDue(header, settlement);
        if (followed)
            followed();
    });
}
