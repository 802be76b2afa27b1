#pragma once
// Rules of the bulk SMS window: the conditions of its groups and amount/date rows, the
// recipients taken from partner rows, and the phrase library (SMS_LB categories, SMS_ZB phrases).
// Every value a condition compares with is bound; typed text never becomes SQL.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The groups of the tree: 1 suppliers, 2 dealers, 3 VIP members, 4 ordinary customers (each by
// partner category), 5 members by level, 6 members with a birthday coming up, 7 members whose
// card expired before today (both by category). Kind 7 reads cards: its condition is over
// "HY_CARD C,BM_WLDW B" (SmsCardListTable) joined by SmsCardListJoin.
struct SmsGroup {
    int kind = 3;
    QString code = QStringLiteral("*"); // category or level; "*" the whole group
};

struct SmsCondition {
    QString text; // SQL over BM_WLDW without "where"
    db::Params params;
};

inline const QString SmsCardListTable = QStringLiteral("HY_CARD C,BM_WLDW B");
inline const QString SmsCardListJoin = QStringLiteral("C.KHBM=B.BM");
inline const QString SmsCardListColumns = QStringLiteral(
    "C.CARD,B.BM,B.MC,B.DZ,B.DH,B.SJ,B.XB,B.SR,B.XQAH,B.DJRQ,C.FKRQ,C.YXQZ,B.ZJXFRQ,B.XZ_FLAG");

// The condition of the group; birthdays fall on today + alertDays.
SmsCondition SmsGroupCondition(const SmsGroup &group, const QDate &today, int alertDays);

// One of the three rows "等于", "大于", "小于": a field caption ("累计消费", "累计积分",
// "剩余积分", "登记日期", "最近一次消费日期") and the value typed.
struct SmsValueRow {
    QString field;
    QString value;
};
inline const QStringList SmsConditionFields{QStringLiteral("累计消费"), QStringLiteral("累计积分"), QStringLiteral("剩余积分"),
                                            QStringLiteral("登记日期"), QStringLiteral("最近一次消费日期")};
// The parts of the rows (in the order =, >, <) that hold a plain decimal number or, for the two
// dates, a date yyyy-mm-dd; any other value adds nothing. Each part starts with " and ".
SmsCondition SmsValueCondition(const QList<SmsValueRow> &rows);
// A plain decimal number: digits with an optional sign and point; no blanks, exponent, inf or nan.
bool IsPlainDecimal(const QString &text);

// The number a partner row gives the recipient list: the first mobile number of SJ and DH.
QString RecipientOf(const QString &mobile, const QString &phone);

// The phrase library.
Outcome SavePhrase(db::Connection &connection, const QString &text, const QString &author,
                   const QString &category = QStringLiteral("自定义"));
Outcome AddPhraseCategory(db::Connection &connection, const QString &name);
// The category and its phrases, in one transaction.
Outcome DeletePhraseCategory(db::Connection &connection, const QString &name);
QStringList PhraseCategories(db::Connection &connection);
// The company's short name, address and phone (DWJC, DZ, DH of GG_XTBL).
struct CompanyContact {
    QString shortName, address, phone;
};
CompanyContact ReadCompanyContact(db::Connection &connection);
