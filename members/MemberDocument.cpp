/*
 * Keeps one member document in three datasets (header, settlement line, member row) and carries it
 * through loading, editing, saving, deleting and posting. Opening takes the number, and a number
 * that is not stored can then be started as a new document; posting needs a saved document and a
 * loaded member row. Edits stay in the datasets until save or post writes them. Inner steps report
 * failure as false with the reason left in the connection, and the public methods turn that into
 * an outcome. Decisions on approval are made on the stored row inside the transaction, because the
 * loaded header may be out of date.
 */
#include "members/MemberDocument.h"

#include "core/Numbering.h"
#include "core/PartnerBalances.h"
#include "core/Rounding.h"
#include "core/StockPosting.h"
#include "platform/db/BatchGuard.h"
#include "platform/db/TypedLookup.h"

namespace {

const QString Approved = QStringLiteral("T");

// Puts a reason of our own where database errors are kept, so the caller reads both from
// lastError().
bool fail(db::Connection &connection, const QString &reason)
{
    connection.setLastError(reason);
    return false;
}

} // namespace

// Changes the dataset row without writing it to the database; inside a posting, WriteBatch does
// that after the effects. A negative amount subtracts.
void AddToColumn(db::Dataset &row, const QString &column, double amount)
{
    row.edit();
    row[column].setValue(RoundStored(row[column].asFloat() + amount));
    row.post();
}

MemberDocument::MemberDocument(const MemberDocKind &kind, db::Connection &connection)
    : header(&connection), settlement(&connection), member(&connection), m_kind(kind), m_connection(connection)
{
}

// Looks at the loaded header, not at the stored row; saving, deleting and posting check the stored
// state themselves.
bool MemberDocument::isApproved()
{
    return isOpen() && header[QStringLiteral("SH")].asString() == Approved;
}

// The number in m_storedId is kept; open replaces it.
void MemberDocument::close()
{
    header.close();
    settlement.close();
    member.close();
    m_isNew = false;
}

Result<bool> MemberDocument::open(const QString &id)
{
    close();
    // Taken before the read, so that startNew finds the number when no such document is stored.
    m_storedId = id;
    const db::Params params{{QStringLiteral("ID"), id}};
    if (!header.open(QStringLiteral("select * from ") + m_kind.headerTable() + QStringLiteral(" where ID=:ID"), params))
        return Outcome::failure(header.lastError());
    // For a kind without a settlement line the dataset stays closed, and writeHeader tells from
    // that there is nothing to write.
    if (m_kind.hasSettlementLine
        && !settlement.open(QStringLiteral("select * from ") + m_kind.settlementTable() + QStringLiteral(" where ID=:ID order by XH"),
                            params))
        return Outcome::failure(settlement.lastError());
    // False is no failure: the query ran and found no document of that number.
    return !header.isEmpty();
}

// The header must have been opened, and found empty, by open. Nothing reaches the database before
// save.
void MemberDocument::startNew()
{
    m_isNew = true;
    header.append();
    header[QStringLiteral("ID")].setValue(m_storedId);
    header[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    header[QStringLiteral("BMBM")].setValue(CurrentOperatorDept);
    // A failed or empty lookup leaves the name empty and does not stop the new document.
    header[QStringLiteral("BMMC")].setValue(nameOf(QStringLiteral("BM_BM"), CurrentOperatorDept));
    header[QStringLiteral("JBRBM")].setValue(CurrentOperatorCode);
    header[QStringLiteral("JBRMC")].setValue(nameOf(QStringLiteral("BM_YG"), CurrentOperatorCode));
    header[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    header.post();
}

// The table name goes into the SQL as it is, so it must come from the code; the code value is
// bound.
QString MemberDocument::nameOf(const QString &table, const QString &code)
{
    return m_connection.scalar(QStringLiteral("select MC from ") + table + QStringLiteral(" where BM=:BM"), {{QStringLiteral("BM"), code}})
        .toString();
}

Outcome MemberDocument::findMembers(const QString &codeOrInitials, bool typed)
{
    // The bracket opened here is closed after the optional initials test, so the member type
    // applies to both alternatives.
    QString sql = QStringLiteral("select * from BM_WLDW where DWLX=:DWLX and (BM=:BM");
    db::Params params{{QStringLiteral("BM"), codeOrInitials}, {QStringLiteral("DWLX"), MemberPartnerType}};
    if (typed) {
        sql += QStringLiteral(" or ") + db::containsSql(QStringLiteral("JP"), QStringLiteral("JP"));
        params.insert(QStringLiteral("JP"), db::containsPattern(codeOrInitials, 50));
    }
    if (!member.open(sql + QStringLiteral(") order by BM"), params))
        return Outcome::failure(member.lastError());
    return {};
}

Outcome MemberDocument::openMember()
{
    if (!member.open(QStringLiteral("select * from BM_WLDW where BM=:BM"), {{QStringLiteral("BM"), header[QStringLiteral("DWBM")].value()}}))
        return Outcome::failure(member.lastError());
    return {};
}

void MemberDocument::putMember()
{
    // Without a member row both columns are set to null, so the name never remains beside an
    // emptied code.
    const bool found = member.isActive() && !member.isEmpty();
    header.edit();
    header[QStringLiteral("DWBM")].setValue(found ? member[QStringLiteral("BM")].value() : QVariant());
    header[QStringLiteral("DWMC")].setValue(found ? member[QStringLiteral("MC")].value() : QVariant());
    header.post();
}

void MemberDocument::setDepartment(const QString &code, const QString &plainName)
{
    header.edit();
    header[QStringLiteral("BMBM")].setValue(code);
    header[QStringLiteral("BMMC")].setValue(plainName);
    header[QStringLiteral("JBRBM")].clear();
    header[QStringLiteral("JBRMC")].clear();
    header.post();
}

void MemberDocument::setHandler(const QString &code, const QString &name)
{
    header.edit();
    header[QStringLiteral("JBRBM")].setValue(code);
    header[QStringLiteral("JBRMC")].setValue(name);
    header.post();
}

// Runs inside the transaction of save. False leaves the reason in the connection, and save rolls
// back.
bool MemberDocument::writeHeader()
{
    if (!m_isNew) {
        // The stored flag is read, not the header's, because another workstation may have approved
        // the document since it was loaded.
        const Result<QString> stored = LockedApprovalFlag(m_connection, m_kind.headerTable(), m_storedId);
        if (!stored)
            return fail(m_connection, stored.message());
        if (stored.value() == Approved)
            return m_connection.exec(QStringLiteral("update ") + m_kind.headerTable() + QStringLiteral(" set BZ=:BZ where ID=:ID"),
                                     {{QStringLiteral("BZ"), header[QStringLiteral("BZ")].value()}, {QStringLiteral("ID"), m_storedId}});
    } else {
        // The proposed number may have been taken in the meantime, so the claim can return another
        // one. Header and settlement line must both receive it before the write, or the line would
        // no longer belong to its header.
        const QString claimed = ClaimDocNumber(m_connection, m_kind.code, m_storedId, {m_kind.headerTable()});
        if (claimed.isEmpty())
            return false;
        if (claimed != m_storedId) {
            m_storedId = claimed;
            SetDocumentId(header, claimed);
            if (settlement.isActive())
                SetDocumentId(settlement, claimed);
        }
    }
    return PostAndWriteBatch(header) && (!settlement.isActive() || PostAndWriteBatch(settlement));
}

Outcome MemberDocument::save()
{
    if (!isOpen())
        return Outcome::failure(QStringLiteral("该单还没有打开！"));
    SetDocSummary(m_kind.code, header, header[QStringLiteral("DWMC")].asString());
    // writeHeader may replace the number by the claimed one; a failed save puts the proposed
    // number back, since the claim was not committed.
    const QString proposed = m_storedId;
    // Declared outside the inner block, so the transaction has ended before the guard acts. It is
    // dismissed after a successful commit.
    db::BatchGuard guard({&header, &settlement});
    {
        db::Transaction transaction(m_connection);
        if (!transaction.active() || !writeHeader() || !transaction.commit()) {
            // Copied while the transaction still exists, because its end may change the
            // connection's last error.
            const QString reason = m_connection.lastError();
            m_storedId = proposed;
            return Outcome::failure(reason);
        }
    }
    guard.dismiss();
    if (isApproved()) // only the remark was written: the rest shows as stored
        (void)header.requery();
    m_isNew = false;
    return {};
}

Outcome MemberDocument::remove()
{
    // A new document has no stored row, so there is nothing to delete.
    if (m_isNew)
        return {};
    db::Transaction transaction(m_connection);
    if (const Outcome unapproved = LockUnapproved(m_connection, transaction, m_kind.headerTable(), m_storedId,
                                                  QStringLiteral("该单已审核通过，不能删除！"));
        !unapproved)
        return unapproved;
    const db::Params params{{QStringLiteral("ID"), m_storedId}};
    // The settlement lines go before their header, and either failing ends the transaction without
    // a commit.
    if ((m_kind.hasSettlementLine
         && !m_connection.exec(QStringLiteral("delete from ") + m_kind.settlementTable() + QStringLiteral(" where ID=:ID"), params))
        || !m_connection.exec(QStringLiteral("delete from ") + m_kind.headerTable() + QStringLiteral(" where ID=:ID"), params)
        || !transaction.commit())
        return Outcome::failure(m_connection.lastError());
    return {};
}

Outcome MemberDocument::post(bool approving, const Effects &effects)
{
    if (!isOpen() || m_isNew)
        return Outcome::failure(QStringLiteral("该单还没有保存！"));
    if (!member.isActive() || member.isEmpty())
        return Outcome::failure(QStringLiteral("没有找到该单的会员！"));
    const bool posted = RunPosting(
        [&] {
            // Moving the state comes first, so a document already moved elsewhere stops here
            // before the counters change. The last argument is true for an approval; for a
            // reversal the kind decides: true for the recharge, false for the redemption.
            if (!MoveApprovalState(m_connection, m_kind.headerTable(), m_storedId, approving,
                                   approving || m_kind.approverOnReversal))
                return false;
            // The effects must add to the current counters. If the window loaded 100 and another
            // workstation has since stored 150, adding 20 has to give 170, not 120.
            if (!RefreshPartnerRow(member))
                return fail(m_connection, member.connection()->lastError());
            // The member may have been deleted since the row was loaded.
            if (member.isEmpty())
                return fail(m_connection, QStringLiteral("没有找到该单的会员！"));
            // When the effects return false, the member row is not written.
            return effects(member, header, approving) && WriteBatch(member);
        },
        {&header, &member}, m_connection);
    if (!posted)
        return Outcome::failure(m_connection.lastError());
    (void)header.requery();
    return {};
}
