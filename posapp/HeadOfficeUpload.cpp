/*
 * Copies a store's approved documents of a date range into the head office's database and applies
 * their effects there on partner balances, settled documents, deferred expenses and stock.
 * UploadToHeadOffice runs an Uploader, which identifies the store, sends new partners and cards
 * and then takes the requested tables one after another. Each document gets its own posting: a row
 * in the ledger GG_SCJL claims its number, then header, lines and JS rows are copied. What differs
 * between kinds sits in one table of callbacks working on an UploadDocument. Under a store login
 * those effects are left to a head-office function. Errors of a document travel as the head
 * connection's last error, so store-side errors are copied there.
 */
#include "posapp/HeadOfficeUpload.h"

#include "core/AccountConnect.h"
#include "core/HeadOffice.h"
#include "core/Numbering.h"
#include "core/PartnerBalances.h"
#include "core/Rounding.h"
#include "core/StoreUploadLogins.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

// A link that stops answering is given up after about a minute instead of hanging the upload.
const QString KeepAlives = QStringLiteral("keepalives=1;keepalives_idle=30;keepalives_interval=10;keepalives_count=3");
const QString UploadAction = QStringLiteral("上传");

// The first column of the first row into value (null when there is none); false on an error.
bool lookup(db::Connection &connection, const QString &sql, const db::Params &params, QVariant &value)
{
    // A first column holding SQL NULL gives the same null value as no row at all, so the callers
    // select a key, a constant or a count. On an error value keeps what it had.
    QSqlQuery query;
    if (!connection.run(query, sql, params))
        return false;
    value = query.next() ? query.value(0) : QVariant();
    return true;
}

// The bounds are text in whole seconds: 2024-03-05 becomes "2024-03-05 00:00:00" as a start and
// "2024-03-05 23:59:59" as an end.
QString sqlDateTime(const QDate &date, bool endOfDay)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + (endOfDay ? QStringLiteral(" 23:59:59") : QStringLiteral(" 00:00:00"));
}

} // namespace

// Both ends belong to the range, so from equal to to selects that one day. The names rq1 and rq2
// must match the placeholders in the queries that take these parameters.
db::Params WholeDays(const QDate &from, const QDate &to)
{
    return {{QStringLiteral("rq1"), sqlDateTime(from, false)}, {QStringLiteral("rq2"), sqlDateTime(to, true)}};
}

void AddMemoCount(QStringList &memo, const QString &caption, int count)
{
    // A count of zero leaves no trace in the memo. Otherwise two entries are added, the text and
    // an empty one that separates it from the next: "会员卡" with 3 gives "会员卡: 3 条" and a blank
    // line.
    if (count > 0)
        memo << caption + QStringLiteral(": ") + QString::number(count) + QStringLiteral(" 条") << QString();
}

// --- the connection ----------------------------------------------------------------------------

Result<db::ConnectionParams> HeadOfficeParams()
{
    // Server and database are checked before the address is resolved, so a missing setting is
    // reported as such and not as a failed connection.
    const HeadOfficeSettings settings = ReadHeadOfficeSettings();
    if (settings.server.trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("[服务器]还没有配置！"));
    if (settings.database.trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("[数据库]还没有配置！"));
    db::ConnectionParams params;
    params.kind = db::PostgreSQL;
    params.server = settings.server;
    if (const Outcome resolved = ResolveServerAddress(params.server); !resolved)
        return resolved;
    params.database = settings.database.trimmed();
    params.login = settings.user.trimmed();
    // The password is chosen for the login, so params.login must be filled first.
    params.password = ServerPasswordFor(params.login, HeadOfficePassword());
    params.timeoutSeconds = settings.connectTimeout;
    // Connect options are joined with semicolons. The keep-alive part makes up the minute: 30
    // seconds idle, then 3 probes 10 seconds apart.
    params.options = KeepAlives + QLatin1Char(';') + HeadOfficeTlsOptions(settings);
    return params;
}

Outcome ConnectHeadOffice(db::Connection &headOffice)
{
    // The settings are read before the connection is touched, so a missing setting leaves a link
    // that is already open as it was. Once they are complete, the old link is closed even if the
    // new one then fails to open.
    const Result<db::ConnectionParams> params = HeadOfficeParams();
    if (!params)
        return params.outcome();
    headOffice.close();
    if (!headOffice.open(params.value()))
        return Outcome::failure(QStringLiteral("数据库链接失败！原因：") + headOffice.lastError());
    return {};
}

// --- the head office's stock rule ----------------------------------------------------------------

StockMove HeadOfficeStockMove(const QString &mode, db::Dataset &row, const QString &amountField,
                              const QString &warehouseName, const QString &warehouse, const QString &dept)
{
    // The mode decides sign and content. With SL 5 and an amount of 40, JS gives quantity -5 and
    // value -40, TZD gives quantity 0 and value -40, and any other mode, such as ZJ, gives 5 and
    // 40.
    const bool valueOnly = mode == QStringLiteral("TZD");
    const int sign = valueOnly || mode == QStringLiteral("JS") ? -1 : 1;
    StockMove move;
    move.dept = dept;
    move.warehouse = warehouse;
    move.warehouseName = warehouseName;
    move.goods = row[QStringLiteral("SPBM")].asString();
    move.quantity = valueOnly ? 0 : sign * row[QStringLiteral("SL")].asFloat();
    // The amount column is the caller's choice because kinds value their goods differently: sales
    // use XSCB, a transfer's outgoing side DBCB, most others JE.
    move.value = sign * row[amountField].asFloat();
    move.checkNegative = false;
    move.truncatedCost = true;
    return move;
}

bool UpdateHeadOfficeStock(db::Connection &headOffice, const QString &mode, db::Dataset &row, const QString &amountField,
                           const QString &warehouseName, const QString &warehouse, const QString &dept)
{
    // This posts a single move at once. An uploaded document instead collects its moves in
    // UploadDocument and posts them together at the end of writeDocument.
    return PostStockLine(HeadOfficeStockMove(mode, row, amountField, warehouseName, warehouse, dept), UploadAction, headOffice);
}

// --- one document --------------------------------------------------------------------------------

struct UploadDocument {
    // Besides the data, this connection carries the reason of a failure: whatever goes wrong in a
    // callback must end up as its last error, which uploadTable puts into the message.
    db::Connection &head;
    db::Dataset &header;   // the store's header, on the document's row
    db::Dataset partner;   // the head office's row of the header's DWBM, locked; empty when none
    // ColumnCopy looks these up by the upper-cased column name and the hash is case-sensitive, so
    // a key in lower case would be ignored without an error.
    QHash<QString, QVariant> overrides; // header columns the copy changes, by upper-case name
    // Filled while header and lines are copied, posted in one call after them.
    QList<StockMove> moves;

    // The header is held by reference and read at its current row, so the store's dataset must not
    // move while this object is in use. The partner dataset is tied to the head office but stays
    // unopened until writeDocument opens it.
    UploadDocument(db::Connection &headOffice, db::Dataset &storeHeader) : head(headOffice), header(storeHeader), partner(&headOffice) {}

    double number(const QString &field) { return header[field].asFloat(); }
    QString text(const QString &field) { return header[field].asString(); }
    // Changes the copy and not the store's header: number() on the same field still returns the
    // store's amount afterwards, so the order of several set() calls does not matter.
    void set(const QString &field, double value) { overrides.insert(field, RoundStored(value)); }
    // Returns false in all cases, so a callback can record the reason and leave in one statement.
    bool fail(const QString &reason)
    {
        head.setLastError(reason);
        return false;
    }

    // A partner balance moved by amount (subtracted unless add); nothing without a partner row.
    bool balance(const QString &column, double amount, bool add = true)
    {
        if (UpdatePartnerBalance(partner, column, add, true, amount))
            return true;
        return fail(head.lastError());
    }
    void addToPartner(const QString &column, double amount)
    {
        // The zero test keeps an untouched row out of edit mode. The change stays in the dataset
        // until writeDocument calls PostAndWriteBatch. Calls add up because each reads the current
        // value: 120 plus 50 gives 170.
        if (partner.isEmpty() || amount == 0)
            return;
        partner.edit();
        partner[column].setValue(RoundStored(partner[column].asFloat() + amount));
    }
    // A row of the document into or out of the head office's stock.
    void stock(const QString &mode, db::Dataset &row, const QString &amountField, const QString &warehouseName,
               const QString &warehouse, const QString &dept)
    {
        // A row without a goods code moves no stock but is still copied as a row of the document.
        if (!row[QStringLiteral("SPBM")].asString().isEmpty())
            moves.append(HeadOfficeStockMove(mode, row, amountField, warehouseName, warehouse, dept));
    }
    void lineStockAtLineWarehouse(const QString &mode, db::Dataset &line, const QString &amountField)
    {
        // The warehouse comes from the line, the department from the header, so one document can
        // draw on several warehouses of one department.
        stock(mode, line, amountField, line[QStringLiteral("CKMC")].asString(), line[QStringLiteral("CKBM")].asString(),
              text(QStringLiteral("BMBM")));
    }
    void stockAtHeaderWarehouse(const QString &mode, db::Dataset &row, const QString &amountField)
    {
        // The row supplies only goods, quantity and amount here. It may be the header itself,
        // which is how headerGoods uses it.
        stock(mode, row, amountField, text(QStringLiteral("CKMC")), text(QStringLiteral("CKBM")), text(QStringLiteral("BMBM")));
    }
};

namespace {

// --- settled sources and deferred expenses -------------------------------------------------------

// The head-office form of the settling rule: the line's XJS moves EJS up and WJS down on the
// settled header (a kind of the rule table) or on the newest opening line of the partner and
// balance kind; nothing when the row is not there.
bool settleSource(UploadDocument &doc, db::Dataset &line, const QString &balanceKind)
{
    // DJLX names the kind of the settled document without its suffix: "XSD" leads to XSD_ZB in the
    // rule table below.
    const QString kind = line[QStringLiteral("DJLX")].asString().trimmed().toUpper();
    const QString id = line[QStringLiteral("DJID")].asString();
    const double amount = line[QStringLiteral("XJS")].asFloat();
    // A line that settles nothing or names no source is a success, since its row has been copied
    // and there is nothing else to change.
    if (amount == 0 || id.isEmpty())
        return true;
    // Opening balances are not documents of the rule table. Their lines are found through partner
    // and balance kind as well as DJID.
    const bool opening = kind.contains(QStringLiteral("QCWLD"));
    QString table, select;
    db::Params key{{QStringLiteral("id"), id}};
    if (opening) {
        table = QStringLiteral("QCWLD_MX");
        // The descending ID with a limit of one row picks the newest opening line. XH is read too,
        // because the update below needs it to hit that one line.
        select = doc.head.limitSql(QStringLiteral("select ID, XH, EJS, WJS from QCWLD_MX where DJID=:id and DWBM=:dw and KXLX=:kx "
                                                  "order by ID desc"),
                                   1);
        key.insert(QStringLiteral("dw"), doc.text(QStringLiteral("DWBM")));
        key.insert(QStringLiteral("kx"), balanceKind);
    } else {
        // The table name in the SQL is taken from the rule table and not from the line's text. The
        // column test then leaves out kinds whose header has no WJS to reduce.
        const UploadKind *settled = UploadKindOf(kind + QStringLiteral("_ZB"));
        if (!settled || !doc.head.tableColumns(settled->table).contains(QStringLiteral("WJS"), Qt::CaseInsensitive))
            return true; // no document kind with open amounts that the head office knows
        table = settled->table;
        // The constant 0 stands in the place of XH so that EJS and WJS are columns 2 and 3 in both
        // forms of the query.
        select = QStringLiteral("select ID, 0, EJS, WJS from ") + table + QStringLiteral(" where ID=:id");
    }
    QSqlQuery query(doc.head.database());
    // The row is locked until the transaction ends. Without the lock two uploads settling the same
    // document could both read the old amounts, and one settlement would be lost.
    if (!doc.head.run(query, select + doc.head.forUpdateSql(), key))
        return false;
    // A source the head office does not hold is no error; the settling document goes through
    // without it.
    if (!query.next())
        return true;
    // With EJS 30, WJS 70 and an XJS of 20 the row ends at 50 and 50, so the sum of the two stays
    // the same.
    db::Params values{{QStringLiteral("kid"), query.value(0)},
                      {QStringLiteral("ejs"), RoundStored(query.value(2).toDouble() + amount)},
                      {QStringLiteral("wjs"), RoundStored(query.value(3).toDouble() - amount)}};
    if (opening)
        values.insert(QStringLiteral("kxh"), query.value(1));
    // The values are read out before this point because finish() discards the result. It frees the
    // query before the update runs on the same connection.
    query.finish();
    return doc.head.exec(QStringLiteral("update ") + table + QStringLiteral(" set EJS=:ejs, WJS=:wjs where ID=:kid")
                             + (opening ? QStringLiteral(" and XH=:kxh") : QString()),
                         values);
}

// The amortised part XTX of a deferred expense: ETX up, WTX down on its open FSD_MX row; once WTX
// reaches 0 it stays there and ETX stops at the total DTX.
bool amortise(UploadDocument &doc, db::Dataset &line)
{
    // The expense row is found by document and account. KM1BM is part of the condition in all
    // cases, while KM2BM and KM3BM join it only when the line fills them in.
    const double amount = line[QStringLiteral("XTX")].asFloat();
    QString where = QStringLiteral("ID=:id and KM1BM=:k1");
    db::Params params{{QStringLiteral("id"), line[QStringLiteral("DJID")].asString()},
                      {QStringLiteral("k1"), line[QStringLiteral("KM1BM")].asString()}};
    for (const QString &level : {QStringLiteral("KM2BM"), QStringLiteral("KM3BM")}) {
        const QString value = line[level].asString();
        if (value.isEmpty())
            continue;
        where += QStringLiteral(" and ") + level + QStringLiteral("=:") + level;
        // The column name doubles as the placeholder name, so the condition and its parameter stay
        // matched for both levels.
        params.insert(level, value);
    }
    QSqlQuery query(doc.head.database());
    // Of several open rows the one with the lowest XH is taken and locked, and the whole amount
    // goes to it; nothing is carried over to the next row.
    if (!doc.head.run(query, doc.head.limitSql(QStringLiteral("select ID, XH, DTX, ETX, WTX from FSD_MX where ") + where
                                                   + QStringLiteral(" and WTX>0 order by XH"), 1)
                                 + doc.head.forUpdateSql(),
                      params))
        return false;
    // With no open row left the line changes nothing and still counts as a success.
    if (!query.next())
        return true;
    const QVariant id = query.value(0), xh = query.value(1);
    const double total = query.value(2).toDouble();
    double done = RoundStored(query.value(3).toDouble() + amount);
    double open = RoundStored(query.value(4).toDouble() - amount);
    query.finish();
    // With DTX 1200, ETX 1150, WTX 50 and an amount of 100, the plain sums would be 1250 and -50.
    // They are set to 1200 and 0, so ETX never passes the total here and the row no longer matches
    // WTX>0.
    if (open <= 0) {
        open = 0;
        done = total;
    }
    return doc.head.exec(QStringLiteral("update FSD_MX set ETX=:etx, WTX=:wtx where ID=:id and XH=:xh"),
                         {{QStringLiteral("etx"), done}, {QStringLiteral("wtx"), open}, {QStringLiteral("id"), id}, {QStringLiteral("xh"), xh}});
}

// The balance kind a write-off line settles an opening line of, by its list POS and the header's LX.
QString writeOffBalanceKind(int pos, int lx)
{
    // For LX 0 to 2 the two lists name the two sides that writeOffPartner reduces: LX 2 gives 应收账款
    // for POS 1 and 应付账款 otherwise. For LX 3 and 4 both lists give the same kind, which fits with
    // no partner balance moving there.
    if (pos == 1) {
        switch (lx) {
        case 0: return QStringLiteral("预收账款");
        case 1: return QStringLiteral("预付账款");
        case 4: return QStringLiteral("应付账款");
        default: return QStringLiteral("应收账款");
        }
    }
    return lx == 0 || lx == 3 ? QStringLiteral("应收账款") : QStringLiteral("应付账款");
}

// --- header adjustments and partner rules shared by several kinds --------------------------------

void settledOnTheSpot(UploadDocument &doc)
{
    // The copy starts with what was paid on the document itself, not with what the store has
    // settled since; later settlements arrive through settleSource with their own documents. With
    // YJS 100, XJS 60 and a store EJS that has meanwhile reached 100, the copy gets EJS 60 and WJS
    // 40. Copying the 100 would count the later payment twice.
    doc.set(QStringLiteral("EJS"), doc.number(QStringLiteral("XJS")));
    doc.set(QStringLiteral("WJS"), doc.number(QStringLiteral("YJS")) - doc.number(QStringLiteral("XJS")));
}
void openOrder(UploadDocument &doc)
{
    // An order starts wholly open at the head office, whatever the store has already set against
    // it.
    doc.set(QStringLiteral("EJS"), 0);
    doc.set(QStringLiteral("WJS"), doc.number(QStringLiteral("YJS")));
}
void openAdvance(UploadDocument &doc)
{
    // With BJ set the document is an advance, whose full ZJE is still to be used. Without it both
    // columns are copied as the store has them.
    if (!doc.header[QStringLiteral("BJ")].asBool())
        return;
    doc.set(QStringLiteral("EJS"), 0);
    doc.set(QStringLiteral("WJS"), doc.number(QStringLiteral("ZJE")));
}
void settledWithPartner(UploadDocument &doc)
{
    // Without a partner nothing can stay open against anyone, so the store's amounts are kept. The
    // total here is ZJE, not the YJS of the trade documents.
    if (doc.text(QStringLiteral("DWBM")).isEmpty())
        return;
    doc.set(QStringLiteral("EJS"), doc.number(QStringLiteral("XJS")));
    doc.set(QStringLiteral("WJS"), doc.number(QStringLiteral("ZJE")) - doc.number(QStringLiteral("XJS")));
}

std::function<bool(UploadDocument &)> openAmountTo(const QString &column)
{
    // The column is captured by value because the callback lives on in the rule table long after
    // this call. The amount is the same YJS less XJS that settledOnTheSpot writes as WJS, so
    // header and partner balance agree: 100 less 60 adds 40.
    return [column](UploadDocument &doc) {
        return doc.balance(column, doc.number(QStringLiteral("YJS")) - doc.number(QStringLiteral("XJS")));
    };
}
std::function<bool(UploadDocument &)> orderAmountTo(const QString &column)
{
    return [column](UploadDocument &doc) {
        const double due = doc.number(QStringLiteral("YJS"));
        // An order with nothing due, or a negative amount, succeeds without moving the balance.
        return due <= 0 || doc.balance(column, due);
    };
}
// A receipt (own YINSYE, other YUFYE) or a payment (own YINFYE, other YUSYE).
std::function<bool(UploadDocument &)> settlingPartner(const QString &advance, const QString &own, const QString &ownAmount,
                                                      const QString &other, const QString &otherAmount)
{
    return [=](UploadDocument &doc) {
        // An advance raises the advance balance and settles nothing. For SKD_ZB that is YUSYE up
        // by ZJE; without BJ the receipt lowers YINSYE by YSE and YUFYE by YFE.
        if (doc.header[QStringLiteral("BJ")].asBool())
            return doc.balance(advance, doc.number(QStringLiteral("ZJE")));
        if (!doc.balance(own, doc.number(ownAmount), false))
            return false;
        // The second side is optional: an amount of zero or less leaves that balance alone, while
        // the first side is posted whatever its amount.
        const double otherPart = doc.number(otherAmount);
        return otherPart <= 0 || doc.balance(other, otherPart, false);
    };
}
std::function<bool(UploadDocument &)> storeOpenAmountTo(const QString &column)
{
    return [column](UploadDocument &doc) {
        return doc.text(QStringLiteral("DWBM")).isEmpty() || doc.balance(column, doc.number(QStringLiteral("WJS")));
    };
}
std::function<bool(UploadDocument &, db::Dataset &)> settlesWith(const QString &balanceKind)
{
    // The balance kind matters only when a line settles an opening balance; a line that names a
    // document finds its header without it.
    return [balanceKind](UploadDocument &doc, db::Dataset &line) { return settleSource(doc, line, balanceKind); };
}
std::function<bool(UploadDocument &, db::Dataset &)> lineStock(const QString &mode, const QString &amount, bool lineWarehouse)
{
    return [=](UploadDocument &doc, db::Dataset &line) {
        if (lineWarehouse)
            doc.lineStockAtLineWarehouse(mode, line, amount);
        else
            doc.stockAtHeaderWarehouse(mode, line, amount);
        // The move is merely queued at this point, so nothing can fail yet. A posting error shows
        // up when writeDocument posts the collected moves.
        return true;
    };
}

bool memberSale(UploadDocument &doc, MemberDirection direction)
{
    // The partner row doubles as the member's account, so this works on the row writeDocument has
    // locked and writes back afterwards.
    return UpdateMemberAccount(doc.partner, doc.header, direction) || doc.fail(doc.head.lastError());
}

bool cardTopUp(UploadDocument &doc)
{
    // One total raises three columns of the same partner row: with HJ 200, CARD_CZ, CARD_YE and
    // YUSYE each go up by 200.
    const double total = doc.number(QStringLiteral("HJ"));
    doc.addToPartner(QStringLiteral("CARD_CZ"), total);
    doc.addToPartner(QStringLiteral("CARD_YE"), total);
    return doc.balance(QStringLiteral("YUSYE"), total);
}

bool pointsRedeemed(UploadDocument &doc)
{
    // The points are moved from one column to the other: redeeming 50 takes 50 from SYJF and adds
    // 50 to DXJF, leaving their sum unchanged.
    const double points = doc.number(QStringLiteral("DXJF"));
    doc.addToPartner(QStringLiteral("DXJF"), points);
    doc.addToPartner(QStringLiteral("SYJF"), -points);
    return true;
}

// By LX: 0 advance received against receivable, 1 prepaid against payable, 2 receivable against
// payable; the others move no balance.
bool writeOffPartner(UploadDocument &doc)
{
    // LX is the index into this list, so the order of the pairs must not change. Both columns of a
    // pair go down by the same amount: LX 0 with ZJE 200 lowers YUSYE and YINSYE by 200 each.
    static const QList<QStringList> sides{{QStringLiteral("YUSYE"), QStringLiteral("YINSYE")},
                                          {QStringLiteral("YUFYE"), QStringLiteral("YINFYE")},
                                          {QStringLiteral("YINSYE"), QStringLiteral("YINFYE")}};
    const int lx = doc.header[QStringLiteral("LX")].asInteger();
    if (lx < 0 || lx >= sides.size())
        return true;
    const double amount = doc.number(QStringLiteral("ZJE"));
    return doc.balance(sides[lx][0], amount, false) && doc.balance(sides[lx][1], amount, false);
}

bool writeOffLine(UploadDocument &doc, db::Dataset &line)
{
    // The line's POS alone does not tell the balance kind; the same list means another kind under
    // another LX, so the header is read for each line.
    return settleSource(doc, line, writeOffBalanceKind(line[QStringLiteral("POS")].asInteger(), doc.header[QStringLiteral("LX")].asInteger()));
}

// A transfer line leaves the sending department's row at its cost and enters the receiving one's.
bool transferLine(UploadDocument &doc, db::Dataset &line)
{
    // The two sides share the quantity but not the value. With SL 10, DBCB 80 and JE 100, the
    // sending side loses 10 pieces and 80, the receiving side gains 10 pieces and 100. Warehouse
    // and department of both sides come from the header.
    doc.stock(QStringLiteral("JS"), line, QStringLiteral("DBCB"), doc.text(QStringLiteral("DCCKMC")), doc.text(QStringLiteral("DCCKBM")),
              doc.text(QStringLiteral("DCBMBM")));
    doc.stock(QStringLiteral("ZJ"), line, QStringLiteral("JE"), doc.text(QStringLiteral("DRCKMC")), doc.text(QStringLiteral("DRCKBM")),
              doc.text(QStringLiteral("DRBMBM")));
    return true;
}

std::function<void(UploadDocument &)> headerGoods(const QString &mode)
{
    // The header acts as a goods row of its own, with SPBM and SL. CLD_ZB takes the header's goods
    // out and its lines in; ASS_ZB does the reverse.
    return [mode](UploadDocument &doc) { doc.stockAtHeaderWarehouse(mode, doc.header, QStringLiteral("JE")); };
}

// The rule table of all kinds that can be uploaded. An empty entry means the kind has no such
// step, and writeDocument tests each callback before calling it. A table not listed here is
// refused by uploadTable and is also ignored as a source by settleSource.
QList<UploadKind> buildKinds()
{
    const QString js = QStringLiteral("JS"), zj = QStringLiteral("ZJ"), je = QStringLiteral("JE"), cost = QStringLiteral("XSCB");
    // The open amount is posted first and the member's account second; a failure of the first
    // skips the second, and the whole document is given up.
    const auto sale = [](UploadDocument &doc) {
        return openAmountTo(QStringLiteral("YINSYE"))(doc) && memberSale(doc, MemberDirection::AddWithoutCardCheck);
    };
    // A return is the mirror of a sale: the open amount becomes a payable, the member's account
    // goes down and the goods come back at XSCB.
    const auto salesReturn = [](UploadDocument &doc) {
        return openAmountTo(QStringLiteral("YINFYE"))(doc) && memberSale(doc, MemberDirection::Subtract);
    };
    // Names for the last argument of lineStock, so that the table rows can be read without looking
    // up what true or false means there.
    const bool lineWarehouse = true, headerWarehouse = false;
    // table, counter kind, header copy, partner, header stock, line
    return {
        {QStringLiteral("XSD_ZB"), true, settledOnTheSpot, sale, {}, lineStock(js, cost, lineWarehouse)},
        {QStringLiteral("XTD_ZB"), true, settledOnTheSpot, salesReturn, {}, lineStock(zj, cost, lineWarehouse)},
        {QStringLiteral("BHD_ZB"), true, {}, {}, {}, {}},
        {QStringLiteral("CLD_ZB"), true, {}, {}, headerGoods(js), lineStock(zj, je, headerWarehouse)},
        {QStringLiteral("PDD_ZB"), true, {}, {}, {}, lineStock(zj, je, headerWarehouse)},
        {QStringLiteral("CZD_ZB"), true, {}, cardTopUp, {}, {}},
        {QStringLiteral("DFD_ZB"), true, {}, pointsRedeemed, {}, {}},
        {QStringLiteral("JBD_ZB"), true, {}, {}, {}, {}},
        {QStringLiteral("RKD_ZB"), false, settledOnTheSpot, openAmountTo(QStringLiteral("YINFYE")), {}, lineStock(zj, je, lineWarehouse)},
        {QStringLiteral("THD_ZB"), false, settledOnTheSpot, openAmountTo(QStringLiteral("YINSYE")), {}, lineStock(js, je, lineWarehouse)},
        {QStringLiteral("DHD_ZB"), false, openOrder, orderAmountTo(QStringLiteral("YUFYE")), {}, {}},
        {QStringLiteral("XDD_ZB"), false, openOrder, orderAmountTo(QStringLiteral("YUSYE")), {}, {}},
        {QStringLiteral("SKD_ZB"), false, openAdvance,
         settlingPartner(QStringLiteral("YUSYE"), QStringLiteral("YINSYE"), QStringLiteral("YSE"), QStringLiteral("YUFYE"), QStringLiteral("YFE")),
         {}, settlesWith(QStringLiteral("应收账款"))},
        {QStringLiteral("FKD_ZB"), false, openAdvance,
         settlingPartner(QStringLiteral("YUFYE"), QStringLiteral("YINFYE"), QStringLiteral("YFE"), QStringLiteral("YUSYE"), QStringLiteral("YSE")),
         {}, settlesWith(QStringLiteral("应付账款"))},
        {QStringLiteral("HXD_ZB"), false, {}, writeOffPartner, {}, writeOffLine},
        {QStringLiteral("SRD_ZB"), false, settledWithPartner, storeOpenAmountTo(QStringLiteral("YINSYE")), {}, {}},
        {QStringLiteral("ZCD_ZB"), false, settledWithPartner, storeOpenAmountTo(QStringLiteral("YINFYE")), {}, {}},
        {QStringLiteral("BSD_ZB"), false, {}, {}, {}, lineStock(js, je, headerWarehouse)},
        {QStringLiteral("BYD_ZB"), false, {}, {}, {}, lineStock(zj, je, headerWarehouse)},
        {QStringLiteral("DBD_ZB"), false, {}, {}, {}, transferLine},
        {QStringLiteral("ASS_ZB"), false, {}, {}, headerGoods(zj), lineStock(js, je, headerWarehouse)},
        {QStringLiteral("TZD_ZB"), false, {}, {}, {}, lineStock(QStringLiteral("TZD"), je, headerWarehouse)},
        {QStringLiteral("TXD_ZB"), false, {}, {}, {}, amortise},
    };
}

} // namespace

const QList<UploadKind> &UploadKinds()
{
    // Built once on first use and not changed afterwards, so the pointers UploadKindOf returns
    // into it stay valid for the rest of the run.
    static const QList<UploadKind> kinds = buildKinds();
    return kinds;
}

// The comparison ignores case, and a caller gets null for an unknown table. Callers should use the
// found kind's table name in SQL rather than their own spelling.
const UploadKind *UploadKindOf(const QString &table)
{
    for (const UploadKind &kind : UploadKinds())
        if (kind.table.compare(table, Qt::CaseInsensitive) == 0)
            return &kind;
    return nullptr;
}

// These are the kinds marked as counter kinds in buildKinds. The list is kept by hand, so a new
// counter kind has to be added in both places.
QStringList CounterUploadTables()
{
    // The order of the counter window's listing.
    return {QStringLiteral("XSD_ZB"), QStringLiteral("XTD_ZB"), QStringLiteral("BHD_ZB"), QStringLiteral("CLD_ZB"),
            QStringLiteral("PDD_ZB"), QStringLiteral("CZD_ZB"), QStringLiteral("DFD_ZB"), QStringLiteral("JBD_ZB")};
}

// --- the upload ----------------------------------------------------------------------------------

QString UploadRun::closingText() const
{
    // The text depends on the renumbered count alone and does not look at failure, so it suits a
    // run that ended without one.
    if (renumbered > 0)
        return QStringLiteral("上传成功！其中[%1]张单据与总店单据同号，已改用本店新单号上传！").arg(renumbered);
    return QStringLiteral("上传成功！");
}

// Columns are matched by name without regard to case, in the target's order, and an override wins
// over the source. With target columns ID, RQ, X, source columns id, rq, Y and an override for ID,
// the statement lists ID and RQ: X is left to the database's default and Y is dropped. Two
// databases with slightly different tables can thus still exchange rows.
ColumnCopy::ColumnCopy(db::Connection &target, const QString &table, const QStringList &sourceColumns,
                       const QHash<QString, QVariant> &overrides, const QString &conflict, int rowsPerStatement)
    : m_target(target), m_conflict(conflict), m_rowsPerStatement(qMax(1, rowsPerStatement))
{
    QHash<QString, int> sourceOf;
    for (int i = 0; i < sourceColumns.size(); ++i)
        sourceOf.insert(sourceColumns[i].toUpper(), i);
    QStringList columns, markers;
    for (const QString &column : target.tableColumns(table)) {
        const QString name = column.toUpper();
        // An index of -1 marks a column whose value comes from the overrides; other values are
        // positions in the source row.
        const int source = overrides.contains(name) ? -1 : sourceOf.value(name, -1);
        if (source < 0 && !overrides.contains(name))
            continue;
        columns << column;
        markers << QStringLiteral("?");
        m_sources << source;
        // Source columns get an empty entry here so that m_fixed and m_sources keep the same
        // indexes.
        m_fixed << (source < 0 ? db::Connection::toStored(overrides.value(name)) : QVariant());
    }
    m_head = QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) + QStringLiteral(") values ");
    m_rowMarkers = QLatin1Char('(') + markers.join(QLatin1Char(',')) + QLatin1Char(')');
    // The statement for a full batch is built once and reused. It needs the head and the row
    // markers, which is why it comes after them.
    m_fullStatement = statementFor(m_rowsPerStatement);
    m_pending.reserve(m_rowsPerStatement * int(m_sources.size()));
}

// Two rows of three columns give "(?,?,?),(?,?,?)". The conflict clause is appended as it is, so
// it must bring its own leading space.
QString ColumnCopy::statementFor(int rows) const
{
    QStringList all;
    for (int i = 0; i < rows; ++i)
        all << m_rowMarkers;
    return m_head + all.join(QLatin1Char(',')) + m_conflict;
}

bool ColumnCopy::add(const std::function<QVariant(int column)> &value)
{
    for (int i = 0; i < m_sources.size(); ++i)
        m_pending << (m_sources[i] < 0 ? m_fixed[i] : db::Connection::toStored(value(m_sources[i])));
    // True may mean that the row is merely buffered. With three rows per statement the first two
    // calls write nothing and the third sends all three, so a caller with larger batches must call
    // flush() after its last row.
    return ++m_pendingRows < m_rowsPerStatement || flush();
}

bool ColumnCopy::flush()
{
    if (m_pendingRows == 0)
        return true;
    // A last batch that is not full needs a statement with fewer markers, since the number of
    // bound values must match.
    const bool written = m_target.execPositional(m_pendingRows == m_rowsPerStatement ? m_fullStatement : statementFor(m_pendingRows), m_pending);
    // The buffer is emptied even after a failed write: the rows are not tried again, and the
    // caller has to give up its transaction.
    m_pending.clear();
    m_pendingRows = 0;
    // Affected rows are counted and not rows sent, so rows skipped by the conflict clause are left
    // out.
    m_written += written ? m_target.lastRowsAffected() : 0;
    return written;
}

bool InsertByColumnName(db::Connection &target, const QString &table, db::Dataset &row,
                        const QHash<QString, QVariant> &overrides, const QString &conflict)
{
    // No flush() follows the single add(), so this depends on the default batch size of one row. A
    // larger default would leave the row in the buffer.
    ColumnCopy copy(target, table, row.fieldNames(), overrides, conflict);
    return copy.add([&row](int column) { return row.field(column).value(); });
}

namespace {

// What became of a document that did not fail: copied under its own number, found from an earlier
// run, or copied under a new number.
enum class Sent { Written, AlreadyThere, Renumbered };

// The state of one upload run. Request and probe are held by reference and must outlive the
// object, and the memo and the counts build up in m_run, so an object serves for one run.
class Uploader {
public:
    Uploader(db::Connection &store, db::Connection &head, const UploadRequest &request, const UploadProbe &probe)
        : m_store(store), m_head(head), m_request(request), m_probe(probe)
    {
    }

    UploadRun run();

private:
    bool uploadPartnersAndCards();
    bool uploadTable(const UploadTable &table);
    bool sendDocument(const UploadKind &kind, const UploadTable &table, db::Dataset &header, Sent &sent, QString &headId);
    bool ownCopy(const UploadKind &kind, const UploadTable &table, const QString &id, const QString &headId, bool &whole);
    bool numberTaken(const QString &table, const QString &id, bool &taken);
    bool freshNumber(const UploadKind &kind, QString &number);
    bool writeDocument(const UploadKind &kind, const UploadTable &table, db::Dataset &header, const QString &headId);
    bool copyRows(const QString &table, db::Dataset &rows, const std::function<bool(db::Dataset &)> &rule, const QString &headId);
    bool insertRow(const QString &table, db::Dataset &row, const QHash<QString, QVariant> &overrides = {},
                   const QString &conflict = {});
    db::Params range() const
    {
        return WholeDays(m_request.from, m_request.to);
    }
    // Without a probe this is always true. When the probe says false, the error is set as a broken
    // link would leave it, so the callers take their ordinary failure path.
    bool probe(UploadPoint point, const QString &table, const QString &id) const
    {
        if (!m_probe || m_probe(point, table, id))
            return true;
        m_head.setLastError(QStringLiteral("与总店的连接已中断"));
        return false;
    }
    void count(const QString &caption, int n) { AddMemoCount(m_run.memo, caption, n); }

    db::Connection &m_store;
    db::Connection &m_head;
    const UploadRequest &m_request;
    const UploadProbe &m_probe;
    // Store number and login are filled by run() before the first document, because each ledger
    // row records both.
    QString m_storeId;
    QString m_login;
    bool m_storeLogin = false; // a store login, held by the server's row policies to its own rows
    UploadRun m_run;
};

UploadRun Uploader::run()
{
    // The store's identity comes first: without it no ledger row could tell this store's documents
    // from another's.
    const Result<QString> identity = StoreIdentity(m_store);
    if (!identity) {
        m_run.failure = QStringLiteral("上传失败！原因：") + identity.message();
        return m_run;
    }
    m_storeId = identity.value();
    // SQLite has no current_user, so the configured login is taken there; a server is asked whom
    // it really logged in.
    m_login = m_head.isSQLite() ? m_head.params().login : m_head.scalar(QStringLiteral("select current_user")).toString();
    const Result<bool> storeLogin = IsStoreUploadLogin(m_head);
    // Three cases end in one outcome: the check itself failed, a store login that must be tied to
    // this store, or another login that needs no tie. The value is read into m_storeLogin only
    // after the outcome is good, since a failed check has none.
    const Outcome bound = !storeLogin ? storeLogin.outcome() : storeLogin.value() ? BindStoreUploadLogin(m_head, m_storeId) : Outcome();
    if (!bound) {
        m_run.failure = QStringLiteral("上传失败！原因：") + bound.message();
        return m_run;
    }
    m_storeLogin = storeLogin.value();
    // Partners and cards first, so that a new member's first sale finds its row.
    if (m_request.partnersAndCards && !uploadPartnersAndCards())
        return m_run;
    // The first table that fails ends the run. Documents committed before it stay at the head
    // office, and the next run finds them in the ledger and skips them.
    for (const UploadTable &table : m_request.tables)
        if (!uploadTable(table))
            break;
    return m_run;
}

bool Uploader::insertRow(const QString &table, db::Dataset &row, const QHash<QString, QVariant> &overrides, const QString &conflict)
{
    return InsertByColumnName(m_head, table, row, overrides, conflict);
}

bool Uploader::uploadPartnersAndCards()
{
    // A partner new at the head office starts without balances and counters: the documents
    // uploaded after it bring them, so nothing is counted twice.
    static const QStringList counters{QStringLiteral("YINSYE"), QStringLiteral("YUSYE"), QStringLiteral("YINFYE"),
                                      QStringLiteral("YUFYE"), QStringLiteral("WLYE"), QStringLiteral("LJXF"),
                                      QStringLiteral("LJJF"), QStringLiteral("DXJF"), QStringLiteral("SYJF"),
                                      QStringLiteral("CARD_CZ"), QStringLiteral("CARD_XF"), QStringLiteral("CARD_YE")};
    struct Group {
        QString table, dateColumn, caption, failure;
        QHash<QString, QVariant> overrides;
    };
    // Used as overrides, these put 0 into the columns whatever the store's row holds.
    QHash<QString, QVariant> zeroed;
    for (const QString &column : counters)
        zeroed.insert(column, 0);
    // Cards have no overrides and are copied as the store has them. The date column decides which
    // rows fall into the requested range.
    const QList<Group> groups{
        {QStringLiteral("BM_WLDW"), QStringLiteral("DJRQ"), QStringLiteral("往来单位"), QStringLiteral("上传往来单位资料失败！原因："), zeroed},
        {QStringLiteral("HY_CARD"), QStringLiteral("FKRQ"), QStringLiteral("会员卡"), QStringLiteral("上传会员卡资料失败！原因："), {}}};
    for (const Group &group : groups) {
        db::Dataset rows(&m_store);
        int added = 0;
        bool ok = rows.open(QStringLiteral("select * from ") + group.table + QStringLiteral(" where ") + group.dateColumn
                                + QStringLiteral(" between :rq1 and :rq2"),
                            range());
        QString reason = rows.lastError();
        if (ok) {
            // Each group has its own transaction, so partners already committed remain when the
            // cards fail.
            db::Transaction transaction(m_head);
            for (rows.first(); ok && !rows.eof(); rows.next()) {
                // A row the head office already has is left as it is, with its balances. It
                // affects no row, so the count below covers new ones only.
                ok = insertRow(group.table, rows, group.overrides, QStringLiteral(" on conflict do nothing"));
                added += ok ? m_head.lastRowsAffected() : 0;
            }
            ok = ok && transaction.commit();
            reason = m_head.lastError();
        }
        if (!ok) {
            m_run.failure = group.failure + reason;
            return false;
        }
        count(group.caption, added);
    }
    return true;
}

bool Uploader::uploadTable(const UploadTable &table)
{
    const UploadKind *kind = UploadKindOf(table.table);
    if (!kind) {
        m_run.failure = QStringLiteral("[") + table.table + QStringLiteral("]不是可上传的单据表！");
        return false;
    }
    db::Dataset headers(&m_store);
    db::Params approvedInRange = range();
    approvedInRange.insert(QStringLiteral("sh"), QStringLiteral("T"));
    // Older documents go first, so within a table a later document finds the earlier ones already
    // there.
    if (!headers.open(QStringLiteral("select * from ") + kind->table + QStringLiteral(" where RQ between :rq1 and :rq2 and SH=:sh order by RQ, ID"),
                      approvedInRange)) {
        m_run.failure = QStringLiteral("上传") + table.displayName + QStringLiteral("失败！原因：") + headers.lastError();
        return false;
    }
    int written = 0;
    for (headers.first(); !headers.eof(); headers.next()) {
        Sent sent = Sent::Written;
        const QString id = headers[QStringLiteral("ID")].asString();
        QString headId;
        if (!sendDocument(*kind, table, headers, sent, headId)) {
            m_run.failure = QStringLiteral("上传") + table.displayName + QStringLiteral("失败！原因：单据[") + id + QStringLiteral("]") + m_head.lastError();
            // The documents sent before the failing one are committed, so their number is still
            // reported.
            count(table.displayName, written);
            return false;
        }
        // Documents from an earlier run are neither counted nor listed, so repeating an upload
        // reports only what it added.
        if (sent == Sent::AlreadyThere)
            continue;
        ++written;
        if (sent == Sent::Renumbered) {
            ++m_run.renumbered;
            m_run.memo << table.displayName + QStringLiteral("[") + id + QStringLiteral("]与总店单据同号，已改用新单号[") + headId
                              + QStringLiteral("]上传！");
        }
        (void)probe(UploadPoint::DocumentCommitted, kind->table, id); // committed: nothing to fail
    }
    count(table.displayName, written);
    return true;
}

// One document in one head-office transaction: its ledger row first (the key stops a twin of
// another run, which waits for it and then finds it), then the copy and its effects; a deadlock
// with another store runs it again. A document counts as sent only when this store's own ledger
// row lists it and its lines are all there; a number taken by another store or by the head office
// itself is replaced by a fresh one of the store's series, the ledger keeping the store's own.
bool Uploader::sendDocument(const UploadKind &kind, const UploadTable &table, db::Dataset &header, Sent &sent, QString &headId)
{
    const QString id = header[QStringLiteral("ID")].asString();
    // The posting may run more than once, after a deadlock or for a further attempt, so its
    // results are reset at the start of each attempt and are valid only when it returns true.
    return RunPosting(
        [&] {
            for (int attempt = 0; attempt < 3; ++attempt) { // a twin may take the number between look and write
                sent = Sent::Written;
                headId = id;
                QVariant listed;
                const db::Params mine{{QStringLiteral("t"), kind.table}, {QStringLiteral("id"), id}, {QStringLiteral("store"), m_storeId}};
                // YDH holds the store's own number of a document. A row whose ID matches but whose
                // YDH names another number is a different document that was given this number as
                // its replacement, so it must not count as this one. A null YDH is accepted as
                // this document's.
                if (!lookup(m_head, QStringLiteral("select ID from GG_SCJL where TableName=:t and ID=:id and StoreID=:store and (YDH=:id or YDH is null)"),
                            mine, listed))
                    return false;
                bool taken = !listed.isNull();
                if (!taken && !numberTaken(kind.table, id, taken))
                    return false;
                // The document may have been sent earlier under a new number. If A5 was taken and
                // went up as A9, the ledger has ID A9 with YDH A5; this query finds it, and the
                // document is not sent twice.
                if (taken && listed.isNull()
                    && !lookup(m_head, QStringLiteral("select ID from GG_SCJL where TableName=:t and StoreID=:store and YDH=:id"), mine, listed))
                    return false;
                if (!listed.isNull()) {
                    bool whole = false;
                    if (!ownCopy(kind, table, id, listed.toString(), whole))
                        return false;
                    sent = Sent::AlreadyThere;
                    // A listed document that lacks lines is treated as a failure and stops the
                    // run, rather than being skipped as done or written a second time.
                    if (!whole)
                        m_head.setLastError(QStringLiteral("在总店的单据[") + listed.toString() + QStringLiteral("]不完整，请与总店联系！"));
                    return whole;
                }
                if (taken) {
                    if (!freshNumber(kind, headId))
                        return false;
                    sent = Sent::Renumbered;
                }
                const db::Params entry{{QStringLiteral("t"), kind.table}, {QStringLiteral("id"), headId}, {QStringLiteral("store"), m_storeId},
                                       {QStringLiteral("login"), m_login}, {QStringLiteral("own"), id}};
                // A store login's row is marked applied by the head office's function, any other's here.
                const QString applied = m_storeLogin ? QStringLiteral("null") : m_head.nowSql();
                // The insert claims the number. If another run has claimed it since the look
                // above, no row is affected and the loop looks again, at most three times in all.
                if (!m_head.exec(QStringLiteral("insert into GG_SCJL (TableName, ID, StoreID, SCSJ, SCYH, YDH, SXSJ) values (:t, :id, :store, ")
                                     + m_head.nowSql() + QStringLiteral(", :login, :own, ") + applied + QStringLiteral(") on conflict do nothing"),
                                 entry))
                    return false;
                // From here the number belongs to this transaction, so the copy can follow.
                if (m_head.lastRowsAffected() > 0)
                    return writeDocument(kind, table, header, headId);
            }
            m_head.setLastError(QStringLiteral("单号一再被占用"));
            return false;
        },
        {}, m_head);
}

// Whether the head office's copy under headId of this store's document has all the store's lines.
bool Uploader::ownCopy(const UploadKind &kind, const UploadTable &table, const QString &id, const QString &headId, bool &whole)
{
    // Whole is the answer when there is nothing to compare: the lines were not asked for, or one
    // side has no line table.
    whole = true;
    const QString lines = kind.prefix() + QStringLiteral("MX");
    if (!table.flags.startsWith(QLatin1Char('1')) || !m_store.tableExists(lines) || !m_head.tableExists(lines))
        return true;
    QVariant own, there;
    const QString count = QStringLiteral("select count(*) from ") + lines + QStringLiteral(" where ID=:id");
    if (!lookup(m_store, count, {{QStringLiteral("id"), id}}, own)) {
        m_head.setLastError(m_store.lastError());
        return false;
    }
    if (!lookup(m_head, count, {{QStringLiteral("id"), headId}}, there))
        return false;
    // More lines at the head office than in the store also pass; five own lines against four there
    // do not.
    whole = there.toInt() >= own.toInt();
    return true;
}

// Taken by any store's ledger row or by a header the head office holds; a store login asks the
// server, which tells it no more than that.
bool Uploader::numberTaken(const QString &table, const QString &id, bool &taken)
{
    QVariant found;
    const db::Params key{{QStringLiteral("t"), table}, {QStringLiteral("id"), id}};
    if (m_storeLogin) {
        if (!lookup(m_head, QStringLiteral("select ") + StoreUploadNumberTaken + QStringLiteral("(:t, :id)"), key, found))
            return false;
        taken = found.toBool();
        return true;
    }
    if (!lookup(m_head, QStringLiteral("select 1 from GG_SCJL where TableName=:t and ID=:id"), key, found))
        return false;
    // The header table is asked only when the ledger has no entry, which covers documents the head
    // office entered itself.
    if (found.isNull() && !lookup(m_head, QStringLiteral("select 1 from ") + table + QStringLiteral(" where ID=:id"), key, found))
        return false;
    taken = !found.isNull();
    return true;
}

// The next number of the store's own series of the kind that the head office does not hold either.
bool Uploader::freshNumber(const UploadKind &kind, QString &number)
{
    // The series is the table prefix without its last character; a prefix of XSD_ would give XSD.
    const QString series = kind.prefix().chopped(1);
    // The limit turns a long stretch of used numbers into an error instead of an endless loop.
    for (int tries = 0; tries < 100; ++tries) {
        number = NextDocNumber(m_store, series, {kind.table});
        if (number.isEmpty()) {
            m_head.setLastError(QStringLiteral("无法取得本店新单号：") + m_store.lastError());
            return false;
        }
        bool taken = false;
        if (!numberTaken(kind.table, number, taken))
            return false;
        if (!taken)
            return true;
    }
    m_head.setLastError(QStringLiteral("无法取得总店未用的新单号"));
    return false;
}

// Each row is written before its rule runs, and the first failure stops the copy; the surrounding
// posting then undoes the rows before it. Without rows the result is true.
bool Uploader::copyRows(const QString &table, db::Dataset &rows, const std::function<bool(db::Dataset &)> &rule, const QString &headId)
{
    const QHash<QString, QVariant> numbered{{QStringLiteral("ID"), headId}};
    for (rows.first(); !rows.eof(); rows.next())
        if (!insertRow(table, rows, numbered) || (rule && !rule(rows)))
            return false;
    return true;
}

bool Uploader::writeDocument(const UploadKind &kind, const UploadTable &table, db::Dataset &header, const QString &headId)
{
    UploadDocument doc(m_head, header);
    const QString id = header[QStringLiteral("ID")].asString();
    doc.overrides.insert(QStringLiteral("ID"), headId);
    // Both databases must have the partner column. Otherwise the header's amounts are copied
    // unadjusted and no balance is moved.
    const bool withPartner = m_head.tableColumns(kind.table).contains(QStringLiteral("DWBM"), Qt::CaseInsensitive) && header.hasField(QStringLiteral("DWBM"));
    // The adjustments fill the overrides, so they must run before the header is inserted.
    if (withPartner && kind.adjustHeader)
        kind.adjustHeader(doc);
    if (!insertRow(kind.table, header, doc.overrides))
        return false;
    if (!probe(UploadPoint::HeaderWritten, kind.table, id))
        return false;
    // A store login's document gets its effects from the head office's function, once its rows are written.
    const bool effectsHere = !m_storeLogin;
    if (withPartner && effectsHere) {
        // The partner row stays locked until the posting ends, so balances read here cannot be
        // changed by another upload before they are written back.
        if (!doc.partner.open(QStringLiteral("select * from BM_WLDW where BM=:bm") + m_head.forUpdateSql(),
                              {{QStringLiteral("bm"), header[QStringLiteral("DWBM")].asString()}}))
            return doc.fail(doc.partner.lastError());
        // A partner the head office does not know leaves the dataset empty; the document is then
        // copied without any balance moving.
        if (!doc.partner.isEmpty() && kind.partner && (!kind.partner(doc) || !PostAndWriteBatch(doc.partner)))
            return false;
    }
    if (effectsHere && kind.headerStock)
        kind.headerStock(doc);
    // Reading from the store uses the store's own number, writing to the head office uses headId.
    // The two differ for a renumbered document.
    const db::Params byId{{QStringLiteral("id"), id}};
    const QString prefix = kind.prefix();
    // The first flag character asks for the lines, the second for the JS rows: "10" copies lines
    // alone, "11" both.
    if (table.flags.startsWith(QLatin1Char('1')) && m_store.tableExists(prefix + QStringLiteral("MX"))) {
        const QString lines = prefix + QStringLiteral("MX");
        db::Dataset rows(&m_store);
        const bool numbered = m_store.tableColumns(lines).contains(QStringLiteral("XH"), Qt::CaseInsensitive);
        if (!rows.open(QStringLiteral("select * from ") + lines + QStringLiteral(" where ID=:id") + (numbered ? QStringLiteral(" order by XH") : QString()), byId))
            return doc.fail(rows.lastError());
        // Lines are copied under either login, but the rule goes along only when the effects are
        // applied here. Otherwise they would be applied twice, once here and once by the head
        // office's function.
        if (!copyRows(lines, rows, effectsHere && kind.line ? std::function<bool(db::Dataset &)>([&](db::Dataset &line) { return kind.line(doc, line); })
                                             : std::function<bool(db::Dataset &)>(),
                      headId))
            return false;
    }
    // Taking the character with mid() gives an empty text when the flags are shorter than two, so
    // a short value means no JS rows.
    if (table.flags.mid(1, 1) == QStringLiteral("1") && m_store.tableExists(prefix + QStringLiteral("JS"))) {
        db::Dataset rows(&m_store);
        if (!rows.open(QStringLiteral("select * from ") + prefix + QStringLiteral("JS where ID=:id"), byId))
            return doc.fail(rows.lastError());
        if (!copyRows(prefix + QStringLiteral("JS"), rows, {}, headId))
            return false;
    }
    // This must stay after the copying, and it takes headId because the function knows the
    // document by the head office's number.
    if (!effectsHere)
        return m_head.exec(QStringLiteral("select ") + StoreUploadApply + QStringLiteral("(:t, :id)"),
                           {{QStringLiteral("t"), kind.table}, {QStringLiteral("id"), headId}});
    // A header move, where there is one, comes first in the list and the lines follow in their
    // order. All are posted in the same transaction as the rows, so a stock error takes the whole
    // document back.
    return doc.moves.isEmpty() || PostStockLines(doc.moves, UploadAction, m_head);
}

} // namespace

UploadRun UploadToHeadOffice(db::Connection &store, db::Connection &headOffice, const UploadRequest &request, const UploadProbe &probe)
{
    // Both connections must be open and stay the caller's. Expected errors come back in the
    // result's failure text, so callers have to check it.
    return Uploader(store, headOffice, request, probe).run();
}
