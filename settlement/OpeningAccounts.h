#pragma once
// The opening account balances (QCKMD): one line per account of the chart, and per partner or
// department of the accounts that keep those details, with the balance at the start of the year
// and the amounts of the year before the books were opened. A line's opening balance follows from
// its side; a parent's amounts are the sums of its children's, up to the class rows; the trial
// balance tests assets against liabilities and equity. Approval changes only the document's
// state: the ledgers read the approved documents of a year as its opening balances.
//
// Everything here works on the window's line dataset; nothing is stored until the document is
// saved.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "settlement/SettlementDocument.h"

#include <QHash>
#include <QList>
#include <QString>

const SettlementKind &OpeningAccountsKind();
inline const QString OpeningAccountsSummary = QStringLiteral("期初会计科目余额");

// The four typed amounts with the labels their roll-up rounds under.
struct OpeningAmountColumn {
    QString field; // NC_JF, NC_DF, LJ_JF, LJ_DF
    QString label; // "本年年初(借方)" ...
};
const QList<OpeningAmountColumn> &OpeningAmountColumns();
const OpeningAmountColumn *OpeningAmountColumnOf(const QString &field);

// A line's level: the depth of its account's path (the commas of KMID), the class rows (parent
// "*") at 0 above the level-1 accounts.
int OpeningLineLevel(const QString &path, const QString &parent);
// Four blanks per level before the name.
QString IndentedLineName(int level, const QString &name);

// Typed text of an amount: a non-zero number is stored, 0 or text that is not a number empties
// the field (null).
QVariant OpeningAmountValue(const QString &text);
// The account of this path has sub-accounts, so amounts are not typed on its line.
Result<bool> HasSubAccounts(db::Connection &connection, const QString &path);

// A line per account of the chart: every enabled account (path empty) or the one of that path,
// appended to the lines (KMID, KMBM, KMMC indented, FX, FL). False with the reason.
Outcome AppendAccountLines(db::Connection &connection, db::Dataset &lines, const QString &path = {});

// The lines' rows (0-based, as shown) by KMID and by parent FL, built once and again only when
// the rows moved (a row added, deleted or sorted): the roll-up finds each parent and its children
// without a scan of the lines.
class OpeningLineIndex {
public:
    explicit OpeningLineIndex(db::Dataset &lines) : m_lines(lines) {}
    int rowOf(const QString &path);                    // -1 when no line has it
    const QList<int> &childrenOf(const QString &path); // the rows whose FL is path
    void invalidate(); // lets its lines go: the next lookup builds it for the lines as they stand
    // Lines of one parent placed among the indexed ones, by their rows as they now stand
    // (ascending) and paths: the others' rows move down, without reading every line again.
    void placed(const QList<int> &rows, const QStringList &paths, const QString &parent);

private:
    void build();
    bool stale() const;

    db::Dataset &m_lines;
    QHash<QString, int> m_rows;
    QHash<QString, QList<int>> m_children;
    int m_count = -1;
    bool m_built = false;
};

// The line's opening balance from its amounts by its side ("借" debit, else credit): a positive
// difference on its own side, a negative one on the other, none for 0; rounded under the line's
// name + "-期初余额(借方)" or "-期初余额(贷方)".
void SetOpeningBalance(db::Dataset &lines, int row);

// From the line at row: its balance, then each parent's column the sum of its children's (empty
// when 0, rounded under the parent's name + "-" + the column's label) and the parent's balance,
// up to the class row. The dataset's cursor ends on the last line written.
void RollUpSubjectAmounts(db::Dataset &lines, OpeningLineIndex &index, int row, const OpeningAmountColumn &column);

// A line about to be deleted: its four amounts set to 0 and rolled up, so its parents lose its share.
void ClearLineAmounts(db::Dataset &lines, OpeningLineIndex &index, int row);

// A − B − E of the class lines "1", "2" and "3"; balanced when the difference rounds to 0 at the
// cent as truncating 100 × difference + 0.5 does (above −0.015 and below 0.005).
struct OpeningTrialBalance {
    double assets = 0, liabilities = 0, equity = 0, difference = 0;
    bool balanced() const;
};
OpeningTrialBalance TrialBalanceOf(db::Dataset &lines, OpeningLineIndex &index);
bool DifferenceCountsAsZero(double difference);

// The accounts whose opening amounts are taken over from the approved opening partner balances
// or opening stock, by name, with the column they fill.
struct TakeOverAccount {
    QString name;   // "应收账款" ... "库存商品"
    QString column; // NC_JF or NC_DF
    bool stock = false;
    QString caption() const; // the button's text
};
const QList<TakeOverAccount> &TakeOverAccounts();
const TakeOverAccount *TakeOverAccountOf(const QString &lineName);

// The take-over: the account by its name (SubjectCodeByName); the totals of every approved
// opening document, summed per partner or department (预收账款 with 会员充值); each total into
// the detail line of its key (account path + "," + account code + detail code) with its balance,
// a missing detail line placed in KMID order where the account keeps those details; then rolled
// up, the lines left sorted by KMID. The account's row, -1 when the chart has no such account; a failure with the
// reason. An account without details keeps its own amount.
Result<int> TakeOverBalances(db::Connection &connection, db::Dataset &lines, OpeningLineIndex &index, const TakeOverAccount &account);

// The sub-accounts of an account path for the account tree, by code.
struct SubAccount {
    QString code, name, path;
};
Result<QList<SubAccount>> LoadSubAccounts(db::Connection &connection, const QString &path);
