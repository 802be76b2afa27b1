/*
 * Collects unsaved member and card rows in datasets and writes them to BM_WLDW and HY_CARD in one
 * transaction. For the issue window, the Open functions fill the datasets, the Append functions
 * start new rows without posting them, and SaveCardIssue posts, checks and writes. For the card
 * list, LoadCardListPage reads one page of the joined tables and SaveCardList splits the edited
 * rows between them again. Both saves hold a BatchGuard and dismiss it only after the commit, so a
 * failed save leaves the edits pending.
 */
#include "members/CardIssue.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/Paging.h"
#include "core/Settings.h"
#include "masterdata/PartnerRules.h"
#include "members/MemberCards.h"
#include "platform/db/BatchGuard.h"
#include "platform/settings/IniFile.h"

#include <QSqlQuery>

namespace {

const QString IssueSection = QStringLiteral("HY");
const QString ValidityKey = QStringLiteral("YXQX");
constexpr int DefaultValidityDays = 365;
// An index into PageSizes, not a number of rows.
constexpr int CardListPageSizeOption = 5;

// CardListColumns and the callers' conditions rely on the aliases C and B. The inner join leaves
// out cards whose member no longer exists.
const QString CardListTables = QStringLiteral("HY_CARD C inner join BM_WLDW B on C.KHBM=B.BM");
// The member columns the list edits; BM keys them, the others are the card's or not edited.
const QStringList ListedMemberColumns = {"MC", "DZ", "DH", "SJ", "CZ", "XB", "SR", "XQAH", "DWZY", "JP"};

bool editing(const db::Dataset &dataset)
{
    return dataset.state() == db::DatasetState::Edit || dataset.state() == db::DatasetState::Insert;
}

// Gives true when nothing is being edited, so false means that a post failed and the dataset's
// lastError tells why.
bool postPending(db::Dataset &dataset)
{
    return !editing(dataset) || dataset.post();
}

// The card numbers the rows take anew: inserted rows and rows whose number changed.
QStringList newlyTakenNumbers(db::Dataset &cards)
{
    QStringList numbers;
    for (int row = 1; row <= cards.recordCount(); ++row) {
        cards.setRecNo(row);
        const db::Field number = cards[QStringLiteral("CARD")];
        // A row changed from "1001" to "1002" yields "1002"; a row with other edits but the same
        // number yields nothing. The loop moves the dataset's current row.
        if (cards.rowState() == db::RowState::Inserted || number.asString() != number.oldValue().toString())
            numbers << number.asString();
    }
    return numbers;
}

// Drops the rows without a number and gives the others the member's code and name.
void assignCardsToMember(db::Dataset &cards, const QString &code, const QString &name)
{
    // Runs backwards because a removal shifts the later rows up: counting forwards, removing row 2
    // would make the old row 3 the new row 2 and skip it.
    for (int row = cards.recordCount(); row >= 1; --row) {
        cards.setRecNo(row);
        if (cards[QStringLiteral("CARD")].asString().trimmed().isEmpty()) {
            cards.remove();
            continue;
        }
        // Rows that already carry the code and name are not edited, so they are not marked as
        // changed for the batch.
        if (cards[QStringLiteral("KHBM")].asString() == code && cards[QStringLiteral("KHMC")].asString() == name)
            continue;
        cards.edit();
        cards[QStringLiteral("KHBM")].setValue(code);
        cards[QStringLiteral("KHMC")].setValue(name);
        cards.post();
    }
}

Outcome writeIssue(db::Connection &connection, db::Dataset &member, db::Dataset &cards, const QStringList &numbers)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    // CARD is the table's key, so an orphan has to go before the new card with its number is
    // written. The statement itself tests again for a member: a card that gained one since the
    // number was checked stays, and the write then fails on the key.
    for (const QString &number : numbers)
        if (!connection.exec(QStringLiteral("delete from HY_CARD where CARD=:card and not exists "
                                            "(select 1 from BM_WLDW B where B.BM=HY_CARD.KHBM)"),
                             {{QStringLiteral("card"), number}}))
            return Outcome::failure(connection.lastError());
    if (!cards.updateBatch())
        return Outcome::failure(cards.lastError());
    if (!member.updateBatch())
        return Outcome::failure(member.lastError());
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}

// After a failed write: a number that another member's card holds now names that member.
std::optional<QString> takenMeanwhile(db::Connection &connection, const QStringList &numbers, const QString &memberCode)
{
    for (const QString &number : numbers) {
        const Result<CardNumberHolder> holder = FindCardNumberHolder(connection, number);
        // A lookup that fails is passed over and the member's own cards do not count, so the
        // caller can fall back to the first error.
        if (holder && holder->kind == CardNumberHolder::Member && holder->memberCode != memberCode)
            return CardTakenText(holder->memberCode, holder->memberName);
    }
    return std::nullopt;
}

// The member columns of the current list row that differ from the row as read.
db::Params changedMemberColumns(db::Dataset &list)
{
    db::Params changed;
    for (const QString &column : ListedMemberColumns) {
        const db::Field field = list[column];
        if (field.value() != field.oldValue())
            changed.insert(column, field.value());
    }
    return changed;
}

// The list's update table is HY_CARD, so edits in the B columns need their own updates here. The
// row states and old values must still describe the unsaved edits, so this runs before the list's
// updateBatch.
Outcome writeListedMembers(db::Connection &connection, db::Dataset &list)
{
    for (int row = 1; row <= list.recordCount(); ++row) {
        list.setRecNo(row);
        if (list.rowState() != db::RowState::Modified)
            continue;
        // A member with two cards fills two rows. Writing just the columns changed in a row keeps
        // the untouched row from putting old values back.
        db::Params values = changedMemberColumns(list);
        if (values.isEmpty())
            continue;
        QStringList assignments;
        for (auto column = values.cbegin(); column != values.cend(); ++column)
            assignments << column.key() + QStringLiteral("=:") + column.key(); // names of ListedMemberColumns
        // Added after the assignments are built, or it would become a column in the set clause
        // itself. The old value is the code under which the row was read.
        values.insert(QStringLiteral("member_code"), list[QStringLiteral("BM")].oldValue());
        if (!connection.exec(QStringLiteral("update BM_WLDW set ") + assignments.join(QLatin1Char(',')) +
                                 QStringLiteral(" where BM=:member_code"),
                             values))
            return Outcome::failure(connection.lastError());
    }
    return {};
}

} // namespace

int CardValidityDays()
{
    // Without an ini file the default applies, and StoreCardValidityDays then does nothing.
    return DefaultIni ? DefaultIni->readInteger(IssueSection, ValidityKey, DefaultValidityDays) : DefaultValidityDays;
}

void StoreCardValidityDays(int days)
{
    if (DefaultIni)
        DefaultIni->writeInteger(IssueSection, ValidityKey, days);
}

// The reverse of the date sum in AppendNewCard: 1 March to 11 March gives 10. An end before the
// issue date gives a negative number, an invalid date gives 0.
int ValidityDaysBetween(const QDate &issued, const QDate &validTo)
{
    return issued.isValid() && validTo.isValid() ? int(issued.daysTo(validTo)) : 0;
}

bool OpenIssueMember(db::Dataset &member, const QString &code)
{
    member.setUpdateTable(QStringLiteral("BM_WLDW"), {QStringLiteral("BM")});
    return member.open(QStringLiteral("select * from BM_WLDW where BM=:bm"), {{QStringLiteral("bm"), code}});
}

bool OpenMemberCardRows(db::Dataset &cards, const QString &memberCode)
{
    cards.setUpdateTable(CardTable, {QStringLiteral("CARD")});
    return cards.open(QStringLiteral("select * from HY_CARD where KHBM=:khbm order by CARD"),
                      {{QStringLiteral("khbm"), memberCode}});
}

// Leaves the new row in insert state for SaveCardIssue to post. MC is not set, so the save is
// refused until a name is entered. An empty category or level is stored as null.
void AppendNewMember(db::Dataset &member, const NewMemberValues &values)
{
    member.append();
    auto set = [&member](const char *field, const QVariant &value) { member[QLatin1String(field)].setValue(value); };
    set("BM", values.code);
    set("LB", values.category.isEmpty() ? QVariant() : QVariant(values.category));
    set("DH", QString());
    set("SJ", QString());
    set("DWLX", QString::number(MemberType));
    set("HYJB", values.level.isEmpty() ? QVariant() : QVariant(values.level));
    set("DJRQ", ServerToday);
    set("XYTS", 360);
    set("SJ_FLAG", QStringLiteral("T"));
    set("QY_FLAG", QStringLiteral("T"));
}

QString NextMemberCode(const QString &category)
{
    return NextCode(QString(), category, QStringLiteral("0001"), QStringLiteral("lb"), QStringLiteral("BM_WLDW"));
}

// The row is not posted, and KHBM and KHMC stay unset: SaveCardIssue fills them once the member's
// code is final. A row still without a number is dropped there.
void AppendNewCard(db::Dataset &cards, const QString &number, const NewCardValues &values)
{
    cards.append();
    cards[QStringLiteral("CARD")].setValue(number.isEmpty() ? QVariant() : QVariant(number));
    cards[QStringLiteral("FKRQ")].setValue(values.today);
    // Issued on 1 March 2024 with 365 days, the card gets 1 March 2025.
    cards[QStringLiteral("YXQZ")].setValue(values.today.addDays(values.validityDays));
    cards[QStringLiteral("STATE")].setValue(CardInUse);
    cards[QStringLiteral("CZY")].setValue(values.issuer);
}

Result<CardNumberHolder> FindCardNumberHolder(db::Connection &connection, const QString &number)
{
    QSqlQuery query(connection.database());
    // The left join returns the card even when its member is gone; a null B.BM then marks the
    // orphan, while no row at all means that nobody holds the number.
    if (!connection.run(query,
                        QStringLiteral("select C.KHBM, B.BM, B.MC from HY_CARD C left join BM_WLDW B on B.BM=C.KHBM "
                                       "where C.CARD=:card"),
                        {{QStringLiteral("card"), number}}))
        return Outcome::failure(connection.lastError());
    if (!query.next())
        return CardNumberHolder{};
    if (query.value(1).isNull())
        return CardNumberHolder{CardNumberHolder::Orphan, query.value(0).toString(), {}};
    return CardNumberHolder{CardNumberHolder::Member, query.value(1).toString(), query.value(2).toString()};
}

QString CardTakenText(const QString &memberCode, const QString &memberName)
{
    return QStringLiteral("该卡号已被[") + memberCode + QLatin1Char('-') + memberName + QStringLiteral("]使用!");
}

std::optional<MissingMemberField> FindMissingMemberField(db::Dataset &member)
{
    static const std::pair<const char *, const char *> required[] = {{"LB", "会员类别"}, {"BM", "会员编码"}, {"MC", "会员名称"}};
    // Looks at the current row only, and a text of blanks counts as empty.
    for (const auto &[field, label] : required)
        if (member[QLatin1String(field)].asString().trimmed().isEmpty())
            return MissingMemberField{QLatin1String(field),
                                      QStringLiteral("当前行的[") + QString::fromUtf8(label) + QStringLiteral("]还没有填写呢！")};
    return std::nullopt;
}

Outcome SaveCardIssue(db::Connection &connection, db::Dataset &member, db::Dataset &cards)
{
    // Fails with an empty message: there is no member to save and no reason text to show.
    if (!member.isActive() || member.isEmpty())
        return Outcome::failure(QString());
    if (!postPending(member))
        return Outcome::failure(member.lastError());
    // Checked after posting, so values just typed count. A refusal here leaves the row posted in
    // the dataset but not written to the database.
    if (const std::optional<MissingMemberField> missing = FindMissingMemberField(member))
        return Outcome::failure(missing->message);
    if (!postPending(cards))
        return Outcome::failure(cards.lastError());
    const QString code = member[QStringLiteral("BM")].asString();
    assignCardsToMember(cards, code, member[QStringLiteral("MC")].asString());
    // Taken after the rows without a number are gone and before the write, while the row states
    // still show which cards are new.
    const QStringList numbers = newlyTakenNumbers(cards);
    // Must exist before the batches are written, because it covers both datasets if any step of
    // writeIssue fails.
    db::BatchGuard guard({&member, &cards});
    const Outcome written = writeIssue(connection, member, cards, numbers);
    if (written) {
        guard.dismiss();
        return {};
    }
    // The lookup waits until writeIssue has returned and its transaction object is gone, since
    // PostgreSQL refuses further statements inside a failed transaction. If no other member holds
    // a number, the write's own error is returned.
    if (const std::optional<QString> taken = takenMeanwhile(connection, numbers, code))
        return Outcome::failure(*taken);
    return written;
}

int CardListPageSize()
{
    return PickerPageSize(CardListForm, PageSizes[CardListPageSizeOption]);
}

void StoreCardListPageSize(int pageSize)
{
    StorePickerPageSize(CardListForm, pageSize);
}

bool LoadCardListPage(db::Dataset &list, PageState &paging, const CardListFilter &filter)
{
    QStringList conditions;
    // Each part gets its own brackets, because an "or" inside one would otherwise bind wrongly: "a
    // or b and c" means "a or (b and c)". With both parts empty the joined condition is empty.
    if (const QString typed = PartnerSearchFilter(filter.choice, filter.text, {}, 1); !typed.isEmpty())
        conditions << QLatin1Char('(') + typed + QLatin1Char(')');
    if (!filter.condition.trimmed().isEmpty())
        conditions << QLatin1Char('(') + filter.condition + QLatin1Char(')');
    list.setUpdateTable(CardTable, {QStringLiteral("CARD")});
    // The join's key is aliased, which the page cursor cannot follow: each page is read by the key
    // of the pages before it.
    return PagedSelect(list, CardListTables, QStringLiteral("C.CARD"), paging.rowTotal, paging.pageCount, paging.page,
                       paging.pageSize, conditions.join(QStringLiteral(" and ")), CardListColumns, nullptr,
                       filter.params);
}

Outcome SaveCardList(db::Connection &connection, db::Dataset &list)
{
    if (!list.isActive())
        return {};
    if (!postPending(list))
        return Outcome::failure(list.lastError());
    // Declared before the transaction and so destroyed after it: on an early return the
    // transaction ends first, then the guard acts on the list.
    db::BatchGuard guard({&list});
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    if (const Outcome members = writeListedMembers(connection, list); !members)
        return members;
    if (!list.updateBatch())
        return Outcome::failure(list.lastError());
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    // Waits for the commit, because updateBatch can succeed and the commit still fail.
    guard.dismiss();
    return {};
}
