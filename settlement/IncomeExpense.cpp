/*
 * Drives two mirrored documents, other income and other expense, through one set of functions that
 * take the differences from an IncomeExpenseSide. A changed line amount runs through
 * RecomputeIncomeExpense into the header's total, from there into the paid and open parts and on
 * to the settlement line. Typing a paid amount enters the same chain at PaidNowChanged.
 * CheckItemLines and CheckPaidNow test the document in memory, while ApplyIncomeExpense works from
 * the stored header to move the partner's balance.
 */
#include "settlement/IncomeExpense.h"

#include "core/PartnerBalances.h"
#include "core/Rounding.h"
#include "settlement/Settling.h"

namespace {

SettlementKind kindOf(const char *code, const char *caption)
{
    // The caption holds Chinese text and is read as UTF-8; Latin-1 would turn each of its bytes
    // into a character of its own.
    SettlementKind kind{QString::fromLatin1(code), QString::fromUtf8(caption), QStringLiteral("XJS"), QStringLiteral("JE")};
    kind.dropsZeroLines = false; // a line without amount stops the save instead
    return kind;
}

// Sets a field only when its value differs, so that an unchanged document stays unchanged.
void setIfDifferent(db::Dataset &dataset, const QString &field, const QVariant &value)
{
    if (db::sameValue(dataset[field].value(), value))
        return;
    // The row stays in edit state, so a caller can set several fields and post once.
    dataset.edit();
    dataset[field].setValue(value);
}

double money(db::Dataset &dataset, const char *field)
{
    return dataset[QLatin1String(field)].asFloat();
}

// WJS and EJS from ZJE and XJS.
void putOpenPart(db::Dataset &header)
{
    const double paid = money(header, "XJS");
    // With ZJE 500 and XJS 200 this gives WJS 300 and EJS 200.
    setIfDifferent(header, QStringLiteral("WJS"), RoundStored(money(header, "ZJE") - paid));
    setIfDifferent(header, QStringLiteral("EJS"), paid);
    header.post();
}

} // namespace

const IncomeExpenseSide &IncomeSide()
{
    // The values fill IncomeExpenseSide by position, so a new member there must be placed here and
    // in ExpenseSide too.
    static const IncomeExpenseSide side{kindOf("SRD", "收入单"),
                                        {QStringLiteral("营业收入"), QStringLiteral("其它收益")},
                                        QStringLiteral("收入项目"),
                                        QStringLiteral("应收金额"),
                                        QStringLiteral("本次现收"),
                                        321,
                                        QStringLiteral("KH"),
                                        QStringLiteral("YINSYE"),
                                        QStringLiteral("还没有填写收入明细呢！")};
    return side;
}

const IncomeExpenseSide &ExpenseSide()
{
    static const IncomeExpenseSide side{kindOf("ZCD", "支出单"),
                                        {QStringLiteral("期间费用"), QStringLiteral("其它损失")},
                                        QStringLiteral("支出项目"),
                                        QStringLiteral("应付金额"),
                                        QStringLiteral("本次现付"),
                                        322,
                                        QStringLiteral("GHS"),
                                        QStringLiteral("YINFYE"),
                                        QStringLiteral("还没有填写费用明细呢！")};
    return side;
}

Result<QList<ListedAccount>> LoadItemList(db::Connection &connection, const IncomeExpenseSide &side)
{
    QStringList roots;
    if (!connection.forEachRow(QStringLiteral("select BM from BM_KM where (LX=:first or LX=:second) and QY_FLAG='T' order by ID"),
                               {{QStringLiteral("first"), side.itemClasses.value(0)}, {QStringLiteral("second"), side.itemClasses.value(1)}},
                               [&](const db::Row &row) { roots << row.value(0).toString(); }))
        return Outcome::failure(connection.lastError());
    return LoadAccountSubtrees(connection, roots);
}

void RecomputeIncomeExpense(SettlementDocument &document, const IncomeExpenseSide &side, bool resetPaid)
{
    db::Dataset &lines = document.lines;
    db::Dataset &header = document.header;
    if (!document.isOpen() || !lines.isActive())
        return;
    const double total = RoundMoney(side.totalLabel, SumLineField(lines, QStringLiteral("JE")));
    // Compared before ZJE is written, since afterwards the two would be equal.
    const bool totalChanged = !db::sameValue(header[QStringLiteral("ZJE")].value(), total);
    setIfDifferent(header, QStringLiteral("ZJE"), total);
    header.post();
    // Once approved, a receipt or payment may have raised EJS; deriving it from XJS again would
    // wipe that.
    if (document.isApproved())
        return;
    // A changed total counts as paid in full until the operator types another amount: a total
    // going from 300 to 450 gives XJS 450 and WJS 0.
    if (resetPaid) {
        setIfDifferent(header, QStringLiteral("XJS"), total);
        header.post();
        PaidNowChanged(document);
    } else if (totalChanged) {
        putOpenPart(header);
    }
}

void PaidNowChanged(SettlementDocument &document)
{
    putOpenPart(document.header);
    db::Dataset &settlement = document.settlement;
    if (!settlement.isActive() || settlement.isEmpty())
        return;
    // Clears all settlement lines from the last to the first, so that afterwards the first alone
    // carries XJS. With 100 and 50 on two lines and XJS 120, the result is 120 and empty.
    for (bool more = settlement.last(); more; more = settlement.prior()) {
        setIfDifferent(settlement, QStringLiteral("JSJE"), QVariant());
        setIfDifferent(settlement, QStringLiteral("PH"), QVariant());
        settlement.post();
    }
    settlement.first();
    setIfDifferent(settlement, QStringLiteral("JSJE"), document.header[QStringLiteral("XJS")].value());
    settlement.post();
}

QString CheckPaidNow(db::Dataset &header, const IncomeExpenseSide &side)
{
    // Reads WJS as putOpenPart left it, so that must have run after the last change. The tolerance
    // keeps a rounding residue just below 0 from being refused.
    return money(header, "WJS") < -db::MoneyEpsilon ? side.paidBeyondTotalText() : QString();
}

ItemLinesCheck CheckEnteredLines(SettlementDocument &document, const EnteredLines &rule)
{
    db::Dataset &lines = document.lines;
    bool droppedAmount = false;
    for (int row = 1; row <= lines.recordCount();) {
        lines.setRecNo(row);
        // Read before the line may be removed, while its amount can still be asked for.
        const bool noAmount = qAbs(lines[rule.amountField].asFloat()) < db::MoneyEpsilon;
        if (lines[QStringLiteral("KMBM")].asString().trimmed().isEmpty()) {
            droppedAmount = droppedAmount || !noAmount;
            lines.remove();
            continue;
        }
        // The earlier lines are already numbered, and droppedAmount goes along so that the caller
        // can still correct the total.
        if (noAmount)
            return {QStringLiteral("当前行的[") + rule.amountLabel + QStringLiteral("]还没有填写呢！"), row, {}, droppedAmount};
        setIfDifferent(lines, QStringLiteral("XH"), row);
        setIfDifferent(lines, QStringLiteral("ID"), document.storedId());
        lines.post();
        ++row;
    }
    if (lines.isEmpty())
        return {rule.noLinesText, 0, {}, droppedAmount};
    lines.first();
    return {{}, 0, lines[QStringLiteral("KMQC")].asString(), droppedAmount};
}

ItemLinesCheck CheckItemLines(SettlementDocument &document, const IncomeExpenseSide &side)
{
    const ItemLinesCheck checked = CheckEnteredLines(document, {QStringLiteral("JE"), QStringLiteral("金额"), side.noLinesText});
    // resetPaid is set, so an XJS typed before falls back to the new total.
    if (checked.droppedAmount)
        RecomputeIncomeExpense(document, side, true);
    return checked;
}

bool ApplyIncomeExpense(SettlementDocument &document, const IncomeExpenseSide &side, bool approving)
{
    db::Connection &connection = document.connection();
    QString partner;
    double paid = 0, settled = 0, open = 0;
    if (!connection.forEachRow(QStringLiteral("select DWBM, XJS, EJS, WJS from ") + side.kind.headerTable() + QStringLiteral(" where ID=:ID"),
                               {{QStringLiteral("ID"), document.storedId()}}, [&](const db::Row &row) {
                                   partner = row.value(0).toString();
                                   paid = row.value(1).toDouble();
                                   settled = row.value(2).toDouble();
                                   open = row.value(3).toDouble();
                               }))
        return false;
    if (!approving && qAbs(settled - paid) > db::MoneyEpsilon) {
        connection.setLastError(AdvanceSettledText);
        return false;
    }
    if (partner.isEmpty())
        return true;
    db::Dataset &partnerRow = document.partner;
    // Opens the partner only when the document does not already hold this one, so a matching row
    // is used as it stands.
    if (!partnerRow.isActive() || partnerRow.isEmpty() || partnerRow[QStringLiteral("BM")].asString() != partner) {
        if (const Outcome opened = document.openPartner(partner); !opened) {
            connection.setLastError(opened.message());
            return false;
        }
    }
    return UpdatePartnerBalance(partnerRow, side.balance, approving, false, RoundStored(open));
}
