#pragma once
// Issuing member cards and keeping the card list: the member and card rows of the issue window,
// the defaults of a new card, the check of a typed card number, the save of member and cards in
// one transaction, and the paged list of every card joined with its member.
//
// A card number is unique (HY_CARD's key). A number held by a card whose member no longer exists
// (an orphan) may be issued again: the orphan is deleted by the save that writes the new card, in
// its transaction, and only while it is still an orphan then.
#include "masterdata/PickerRules.h"
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>
#include <optional>

// --- the issue window's rows -----------------------------------------------------------------

// The validity of a new card in days: "Default.ini" [HY] YXQX, default 365; written back when
// the issue window closes.
int CardValidityDays();
void StoreCardValidityDays(int days);
// The whole days between issue and valid-to date.
int ValidityDaysBetween(const QDate &issued, const QDate &validTo);

// Opens the member row (every column) of the code, written back to BM_WLDW by BM.
bool OpenIssueMember(db::Dataset &member, const QString &code);
// Opens the member's cards by number, written back to HY_CARD by CARD.
bool OpenMemberCardRows(db::Dataset &cards, const QString &memberCode);

struct NewMemberValues {
    QString code;
    QString category; // the category last chosen for a new member
    QString level;    // DefaultMemberLevel
};
// Appends the member row of a code that has none: DWLX 3, DJRQ today, XYTS 360, upgrading and
// enabled, no telephone numbers.
void AppendNewMember(db::Dataset &member, const NewMemberValues &values);
// The code of a new member of the category: the next free code under it ("0001" first).
QString NextMemberCode(const QString &category);

struct NewCardValues {
    QDate today;
    int validityDays = 365;
    QString issuer;
};
// Appends a card row: the number, issued today, valid for the days, "在用", the issuer.
void AppendNewCard(db::Dataset &cards, const QString &number, const NewCardValues &values);

// Who holds a typed card number.
struct CardNumberHolder {
    enum Kind { Nobody, Member, Orphan } kind = Nobody;
    QString memberCode;
    QString memberName;
};
Result<CardNumberHolder> FindCardNumberHolder(db::Connection &connection, const QString &number);
// "该卡号已被[" + code + "-" + name + "]使用!"
QString CardTakenText(const QString &memberCode, const QString &memberName);

// The first required member field left empty, in the order 类别, 编码, 名称, and its message
// ("当前行的[会员类别]还没有填写呢！"); nullopt when all are given.
struct MissingMemberField {
    QString field;
    QString message;
};
std::optional<MissingMemberField> FindMissingMemberField(db::Dataset &member);

// Saves the issue window: pending edits posted, the required fields checked, card rows without
// a number dropped, the others given the member's code and name; then in one transaction the
// orphans of newly taken numbers deleted, the cards and the member's changed columns written.
// A number another workstation stored meanwhile is refused with CardTakenText. On failure
// nothing is written and both datasets keep their unsaved state.
Outcome SaveCardIssue(db::Connection &connection, db::Dataset &member, db::Dataset &cards);

// --- the card list ------------------------------------------------------------------------------

inline const QString CardListForm = QStringLiteral("FormHY_Card_List");
// The card and member columns the list shows; C. the card, B. its member.
inline const QString CardListColumns =
    QStringLiteral("C.CARD,B.BM,B.MC,B.DZ,B.DH,B.SJ,B.CZ,B.XB,B.SR,B.XQAH,B.DWZY,B.ZJXFRQ,B.JP,"
                   "C.FKRQ,C.YXQZ,C.STATE,C.CZY,C.BZ");
// PageSize of the list's own section; under ForcePaging bounded by the card list's page size.
int CardListPageSize();
void StoreCardListPageSize(int pageSize);

// Which cards the list shows: the filter row (partner search of kind 1, over 卡号 and 状态 too)
// and the caller's condition over the C. and B. columns with its values.
struct CardListFilter {
    QString choice;
    QString text;
    QString condition;
    db::Params params;
};
// Opens the page (ordered by card number); the paging state gets the row and page counts.
bool LoadCardListPage(db::Dataset &list, PageState &paging, const CardListFilter &filter);
// Writes the list's pending changes in one transaction: deleted rows delete their card (the
// member stays), edited card columns go to HY_CARD, edited member columns to BM_WLDW.
Outcome SaveCardList(db::Connection &connection, db::Dataset &list);
