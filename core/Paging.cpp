/*
 * Reads a table page by page in key order, shows the position in a bar of buttons, and builds the
 * search conditions for partners and products. PagedSelect takes the quickest statement the cursor
 * allows, then settles the row total: from a page that ends the rows, from a count on a pool
 * thread, or from a count made on the spot. While the thread counts, the total is -1, and
 * PagingBar follows the pending count and fills in the caller's PageState when it arrives. The
 * search part turns a choice and a text into SQL, or into a row filter for rows already loaded.
 */
#include "core/Paging.h"
#include "core/DataModule.h"
#include "core/SearchIndex.h"
#include "core/Settings.h"
#include "platform/db/SqlText.h"

#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>
#include <QToolButton>
#include <memory>

namespace {

QString whereCondition(const QString &condition)
{
    // The parentheses hold an "or" inside the condition together: in (A or B) and ID>5 the key
    // bound applies to both sides, while A or B and ID>5 would bind it to B alone.
    return condition.isEmpty() ? QString() : QStringLiteral(" where (") + condition + QLatin1Char(')');
}

// One search choice: the word in the list and the column it searches.
struct SearchChoice {
    QString word;
    QString column;
};

const QString AllChoice = QStringLiteral("全部");

QList<SearchChoice> partnerChoices(int kind)
{
    // The order here is the order in the list. The extra columns are offered for their own kind
    // alone, so the kind used to fill the list must also be used to build the filter.
    QList<SearchChoice> choices = {{"编码", "BM"}, {"名称", "MC"}, {"地址", "DZ"}, {"电话", "DH"},
                                   {"手机", "SJ"}, {"传真", "CZ"}, {"简拼", "JP"}};
    if (kind == 1)
        choices << SearchChoice{"卡号", "CARD"} << SearchChoice{"状态", "STATE"};
    else if (kind == 2)
        choices << SearchChoice{"生日", "SR"};
    return choices;
}

QList<SearchChoice> productChoices()
{
    // The attribute captions are read at each call, so a static list would keep showing captions
    // that have changed since.
    return {{"编码", "BM"}, {"条码", "TM"}, {"名称", "MC"}, {"简拼", "JP"}, {AttributeCaptions[0], "SX01"},
            {AttributeCaptions[1], "SX02"}, {AttributeCaptions[2], "SX03"}, {"货位编号", "HWBH"}};
}

void fillChoices(QComboBox &combo, const QList<SearchChoice> &choices)
{
    // Clearing first lets a list be filled again without doubled entries; "全部" then sits at index
    // 0 and is selected.
    combo.clear();
    combo.addItem(AllChoice);
    for (const SearchChoice &choice : choices)
        combo.addItem(choice.word);
    combo.setCurrentIndex(0);
}

// The columns a choice searches: 全部 all of them; when two choices have the same word (an
// attribute caption like another word) the later one wins.
QStringList columnsOf(const QString &choice, const QList<SearchChoice> &choices)
{
    // A choice that is not in the list leaves this empty.
    QStringList columns;
    if (choice == AllChoice)
        for (const SearchChoice &c : choices)
            columns << c.column;
    for (const SearchChoice &c : choices)
        if (!c.word.isEmpty() && c.word == choice)
            columns = QStringList{c.column};
    return columns;
}

// Any of the columns contains the text; through the table's search index where one serves it.
QString likeCondition(const QString &table, const QStringList &columns, const QString &text, const QString &alias)
{
    if (text.isEmpty())
        return {};
    // The text is written into the SQL as a quoted literal, not bound as a parameter, because the
    // condition is returned as plain text for callers to place in their own statements.
    const QString like = LikeOperator(FormDM->MainConnection)
        + db::Connection::quoted(QLatin1Char('%') + db::likeText(text, true) + QLatin1Char('%')) + db::likeEscapeSql();
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QStringList parts;
    for (const QString &column : columns)
        parts << prefix + column + like;
    // The columns BM and MC with the alias s give "s.BM like ... or s.MC like ...". The chain has
    // no outer parentheses here, so a caller that joins it with "and" has to add them.
    return IndexedSearchCondition(FormDM->MainConnection, table, columns, text, alias, parts.join(QStringLiteral(" or ")));
}

} // namespace

// --- paged query -------------------------------------------------------------------------------

QString PagedSelectSql(const db::Connection &connection, const QString &table, const QString &key, int page,
                       int pageSize, const QString &condition, const QString &columns)
{
    QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from ") + table + whereCondition(condition);
    // A page size of 0 or less means no paging: all rows in key order.
    if (pageSize <= 0)
        return sql + QStringLiteral(" order by ") + key;
    // The page starts after the highest key of the pages before it. For page 3 with 20 rows a
    // page, the inner select takes the first 40 keys and the outer one the next 20 rows above
    // their maximum. The key has to be unique, since rows that share the boundary key would be
    // skipped.
    if (page > 1) {
        const QString earlier = connection.limitSql(QStringLiteral("select ") + key + QStringLiteral(" as ID from ") + table +
                                                        whereCondition(condition) + QStringLiteral(" order by ") + key,
                                                    pageSize * (page - 1));
        sql += (condition.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + key +
               QStringLiteral(">(select max(ID) from (") + earlier + QStringLiteral(") as T)");
    }
    return connection.limitSql(sql + QStringLiteral(" order by ") + key, pageSize);
}

namespace {

// The page read from a bound the cursor knows: after the last key of the page before, from its
// own first key, before the first key of the page after, or as the last rows of the last page.
// Empty when none is known.
QString keysetSql(const db::Connection &connection, const QString &table, const QString &key, int page, int pageSize,
                  const QString &condition, const QString &columns, const PageCursor::Bounds &bounds, int rowTotal,
                  db::Params &params)
{
    const QString rows = QStringLiteral("select ") + columns + QStringLiteral(" from ") + table + whereCondition(condition);
    const QString keyAnd = (condition.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + key;
    const auto ascending = [&](const QString &comparison, const QVariant &bound) -> QString {
        // The bound joins the parameters when a statement really uses it, so the fallback
        // statement is not given a value it has no place for.
        params.insert(QStringLiteral("bound"), bound);
        return connection.limitSql(rows + keyAnd + comparison + QStringLiteral(" order by ") + key, pageSize);
    };
    // The rows nearest below a bound (or the very last rows), read backwards and put in key order.
    const auto descending = [&](const QString &comparison, const QVariant &bound, int count) -> QString {
        QString select = rows;
        if (bound.isValid()) {
            params.insert(QStringLiteral("bound"), bound);
            select += keyAnd + comparison;
        }
        return QStringLiteral("select * from (") +
               connection.limitSql(select + QStringLiteral(" order by ") + key + QStringLiteral(" desc"), count) +
               QStringLiteral(") as P order by ") + key;
    };
    // The end of the page before comes first, so stepping forward continues right after the row
    // last shown. With page 2 ending at key 0040, page 3 reads the keys above 0040 without passing
    // over the first 40 rows.
    if (bounds.contains(page - 1))
        return ascending(QStringLiteral(">:bound"), bounds[page - 1].second);
    // Rereading a known page uses >= because its own first row belongs to it.
    if (bounds.contains(page))
        return ascending(QStringLiteral(">=:bound"), bounds[page].first);
    if (bounds.contains(page + 1))
        return descending(QStringLiteral("<:bound"), bounds[page + 1].first, pageSize);
    // Rounded up: 45 rows at 20 a page make 3 pages, and the last one holds 45 - 40 = 5 rows. An
    // unknown total of -1 gives 0 pages, which no page above 1 can equal.
    const int pageCount = rowTotal < 0 ? 0 : (rowTotal + pageSize - 1) / pageSize;
    if (page > 1 && page == pageCount)
        return descending({}, {}, rowTotal - pageSize * (pageCount - 1));
    return {};
}

} // namespace

namespace {

// The count of the rows on a connection of its own, on a pool thread: -1 when it failed.
QFuture<int> countInBackground(const db::ConnectionParams &connectionParams, const QString &sql, const db::Params &params)
{
    // QPromise can be moved but not copied; the shared pointer lets the task be copied and keeps
    // the promise alive until the count is in.
    auto promise = std::make_shared<QPromise<int>>();
    QFuture<int> future = promise->future();
    promise->start();
    // The application's end waits for the pool, so the connection closes while QtSql is there.
    QThreadPool::globalInstance()->start([promise, connectionParams, sql, params] {
        // A Qt database connection may be used just in the thread that made it, so the count opens
        // its own here from the parameters.
        db::Connection counting;
        const QVariant total = counting.open(connectionParams) ? counting.scalar(sql, params) : QVariant();
        promise->addResult(total.isNull() ? -1 : total.toInt());
        promise->finish();
    });
    return future;
}

// Whether rows of the condition follow the key. Read as the kind's own client reads it: on the
// server kind one round trip, where Qt's driver would prepare, execute and deallocate.
bool rowsAfter(db::Connection &connection, const QString &table, const QString &key, const QString &condition,
               const QVariant &last, db::Params params)
{
    // params is this function's own copy, so the added bound does not reach the caller's
    // parameters, which the count uses without it.
    params.insert(QStringLiteral("bound"), last);
    const QString sql = QStringLiteral("select 1 from ") + table + whereCondition(condition) +
                        (condition.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + key + QStringLiteral(">:bound");
    db::SelectedRows found;
    return connection.readAll(connection.limitSql(sql, 1), params, found) && !found.rows.empty();
}

} // namespace

bool PagedSelect(db::Dataset &query, const QString &table, const QString &key, int &rowTotal, int &pageCount,
                 int page, int pageSize, const QString &condition, const QString &columns, PageCursor *cursor,
                 const db::Params &conditionParams)
{
    if (!query.connection())
        return query.open(QString()); // fails with the dataset's own reason
    db::Connection &connection = *query.connection();
    // Without paging there are no page bounds or totals to remember.
    if (pageSize <= 0)
        cursor = nullptr;
    // The signature names the whole query, parameter values included. Bounds and totals kept from
    // another condition, column list or page size would point to the wrong rows, so a difference
    // resets the cursor.
    QStringList signatureParts{table, key, condition, columns, QString::number(pageSize)};
    for (auto value = conditionParams.cbegin(); value != conditionParams.cend(); ++value)
        signatureParts << value.key() << value.value().toString();
    // The zero character keeps neighbouring parts apart: "AB" with "C" and "A" with "BC" give
    // different signatures.
    const QString signature = signatureParts.join(QChar(0));
    if (cursor && cursor->m_query != signature) {
        cursor->reset();
        cursor->m_query = signature;
    }
    db::Params params = conditionParams;
    QString sql;
    // Page 1 needs no bound. For a later page an empty result means that the cursor knows nothing
    // useful, as after a jump, and the general statement takes over.
    if (cursor && page > 1)
        sql = keysetSql(connection, table, key, page, pageSize, condition, columns, cursor->m_bounds, cursor->m_rowTotal, params);
    if (sql.isEmpty())
        sql = PagedSelectSql(connection, table, key, page, pageSize, condition, columns);
    if (!query.open(sql, params))
        return false;
    // A page past the end lands here as well as an empty table. Both numbers become 0 and the
    // cursor forgets its bounds and total, so the next call starts afresh.
    if (query.isEmpty()) {
        rowTotal = pageCount = 0;
        if (cursor)
            cursor->reset();
        return true;
    }
    // Without paging the call ends before any count, and rowTotal and pageCount keep the values
    // the caller passed in.
    if (pageSize <= 0)
        return true;
    const int keyField = query.fieldIndex(key);
    // The first and last keys of the page become bounds for it and its neighbours. When the key is
    // not among the selected columns nothing is stored, and later pages go through the general
    // statement.
    if (cursor && keyField >= 0)
        cursor->m_bounds.insert(page, {query.valueAt(0, keyField), query.valueAt(query.recordCount() - 1, keyField)});
    const QString countSql = QStringLiteral("select count(*) from ") + table + whereCondition(condition);
    // The cheap answers are tried first: a finished background count, then a page shorter than
    // pageSize, then a one-row probe behind the last key. Page 3 at 20 a page with 7 rows gives 40
    // + 7 = 47 without a count. A total once found is reused until the cursor is reset, so rows
    // added meanwhile do not show in it.
    if (cursor && cursor->m_rowTotal < 0) {
        // Page p holds the rows after the first n * (p - 1): a page that ends the rows gives the total.
        const int rowsBefore = pageSize * (page - 1), rows = query.recordCount();
        if (cursor->m_countStarted && cursor->m_counting.isFinished()) {
            cursor->m_rowTotal = cursor->m_counting.result(); // -1 when it failed: counted here below
        } else if (rows < pageSize
                   || (keyField >= 0 && !rowsAfter(connection, table, key, condition, query.valueAt(rows - 1, keyField), conditionParams))) {
            cursor->m_rowTotal = rowsBefore + rows;
        } else {
            // One count serves the whole cursor: turning further pages while it runs does not
            // start another.
            if (!cursor->m_countStarted) {
                cursor->m_countStarted = true;
                cursor->m_counting = countInBackground(connection.params(), countSql, conditionParams);
            }
            // -1 marks the total as still unknown, and page + 1 keeps the way to the next page
            // open meanwhile.
            rowTotal = -1;
            pageCount = page + 1;
            return true;
        }
    }
    // Reached without a cursor, or with one whose background count failed; the count then runs
    // here and the caller waits for it.
    if (!cursor || cursor->m_rowTotal < 0) {
        const QVariant total = connection.scalar(countSql, conditionParams);
        if (total.isNull()) {
            // Closing the dataset keeps a failed call from leaving a page on show without a total.
            query.close();
            return false;
        }
        rowTotal = total.toInt();
        if (cursor)
            cursor->m_rowTotal = rowTotal;
    } else {
        rowTotal = cursor->m_rowTotal;
    }
    // Rounded up: 41 rows at 20 a page give (41 + 19) / 20 = 3 pages.
    pageCount = (rowTotal + pageSize - 1) / pageSize;
    return true;
}

void ShowPageInfo(QAbstractButton *first, QAbstractButton *prior, QAbstractButton *next, int rowTotal, int pageCount,
                  int page, int pageSize, QLabel *label, QAbstractButton *last)
{
    // A page size of 0 hides the label and, through the conditions below, disables all four
    // buttons.
    const bool paging = pageSize != 0;
    const bool counted = rowTotal >= 0;
    label->setVisible(paging);
    if (paging)
        label->setText(counted ? QStringLiteral("第%1页 共%2页 记录总数：%3").arg(page).arg(pageCount).arg(rowTotal)
                               : QStringLiteral("第%1页 共?页 记录总数：?").arg(page));
    const bool several = paging && pageCount > 1;
    const bool back = several && page > 1;
    const bool forward = several && page < pageCount;
    first->setEnabled(back);
    prior->setEnabled(back);
    next->setEnabled(forward);
    // While the total is unknown pageCount is just page + 1 and not the real end, so the jump to
    // the last page waits for the count.
    last->setEnabled(forward && counted);
}

PagingBar::PagingBar(QWidget *parent) : QWidget(parent), m_counting(new QFutureWatcher<int>(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto button = [this, layout](const char *name, const QString &text, auto target) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        layout->addWidget(b);
        // The target is worked out at the click from the bar's current page. The bar just asks for
        // a page; its numbers change when the owner has loaded it and calls setPageInfo.
        connect(b, &QToolButton::clicked, this, [this, target] { Q_EMIT pageRequested(target(*this)); });
        return b;
    };
    m_first = button("spFirst", QStringLiteral("首页"), [](const PagingBar &) { return 1; });
    m_prior = button("spPrior", QStringLiteral("上页"), [](const PagingBar &bar) { return bar.m_page - 1; });
    m_next = button("spNext", QStringLiteral("下页"), [](const PagingBar &bar) { return bar.m_page + 1; });
    m_last = button("spLast", QStringLiteral("尾页"), [](const PagingBar &bar) { return bar.m_pageCount; });
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lbPageTotal"));
    layout->addWidget(m_label);
    layout->addStretch();
    connect(m_counting, &QFutureWatcher<int>::finished, this, [this] {
        // A future without a result, such as the empty one set to stop following, has nothing to
        // read, so the result count is tested before result() is called.
        const int total = m_counting->future().resultCount() > 0 ? m_counting->result() : -1;
        if (total < 0 || !m_counted || m_pageSize <= 0)
            return;
        // The caller's PageState is filled before setPageInfo runs, because that call clears
        // m_counted.
        m_counted->rowTotal = total;
        m_counted->pageCount = (total + m_pageSize - 1) / m_pageSize;
        setPageInfo(total, m_counted->pageCount, m_page, m_pageSize);
    });
    // Until the first real position arrives the label is hidden and the buttons are disabled.
    setPageInfo(0, 0, 1, 0);
}

void PagingBar::setPageInfo(int rowTotal, int pageCount, int page, int pageSize)
{
    m_page = page;
    m_pageCount = pageCount;
    m_pageSize = pageSize;
    m_counted = nullptr; // a position given whole ends following a count
    // The empty future detaches the bar from the count it followed, so a late total of an earlier
    // query cannot overwrite the new position.
    m_counting->setFuture(QFuture<int>());
    ShowPageInfo(m_first, m_prior, m_next, rowTotal, pageCount, page, pageSize, m_label, m_last);
}

void PagingBar::setPageInfo(PageState &paging)
{
    setPageInfo(paging.rowTotal, paging.pageCount, paging.page, paging.pageSize);
    if (paging.rowTotal >= 0)
        return;
    // Set after the call above, which clears it. The bar keeps a pointer to the caller's
    // PageState, so that object must live until the count arrives or another position is set.
    m_counted = &paging;
    m_counting->setFuture(paging.cursor.pendingTotal());
}

// --- search fields ---------------------------------------------------------------------------

QString LikeOperator(const db::Connection &connection)
{
    // SQLite's like ignores the case of ASCII letters by itself; the server needs ilike for that.
    return connection.isSQLite() ? QStringLiteral(" like ") : QStringLiteral(" ilike ");
}

namespace {

db::Dataset::RowFilter likeRowFilter(const QStringList &columns, const QString &text, bool anywhere)
{
    // Rewrites the text as a regular expression that treats % and _ as SQL's like does and takes
    // other characters literally. "A_1" matched from the start becomes "A.1.*", which accepts
    // "AB1" and "AB12" but not "XAB1". An empty text matches every row.
    QString pattern = anywhere ? QStringLiteral(".*") : QString();
    for (const QChar c : text)
        pattern += c == QLatin1Char('%') ? QStringLiteral(".*") : c == QLatin1Char('_') ? QStringLiteral(".") : QRegularExpression::escape(c);
    // The dot also has to match line breaks, or a value of several lines would fail where SQL's
    // like finds it.
    const QRegularExpression like(QRegularExpression::anchoredPattern(pattern + QStringLiteral(".*")),
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return [columns, like](const db::RowView &row) {
        return std::any_of(columns.begin(), columns.end(), [&](const QString &column) { return like.match(row.string(column)).hasMatch(); });
    };
}

} // namespace

db::Dataset::RowFilter LikeRowFilter(const QStringList &columns, const QString &text)
{
    return likeRowFilter(columns, text, true);
}

db::Dataset::RowFilter LikePrefixRowFilter(const QStringList &columns, const QString &text)
{
    return likeRowFilter(columns, text, false);
}

void FillPartnerSearchFields(QComboBox &combo, int kind)
{
    fillChoices(combo, partnerChoices(kind));
}

QStringList PartnerSearchColumns(const QString &choice, int kind)
{
    return columnsOf(choice, partnerChoices(kind));
}

QString PartnerSearchFilter(const QString &choice, const QString &text, const QString &alias, int kind)
{
    // Kinds 1 and 2 search member tables, which keep no search index.
    return likeCondition(kind == 0 ? QStringLiteral("BM_WLDW") : QString(), PartnerSearchColumns(choice, kind), text, alias);
}

bool SearchPartners(const QString &choice, const QString &text, db::Dataset &query, int partnerType)
{
    const QString condition = PartnerSearchFilter(choice, text, {}, 0);
    QString sql = QStringLiteral("select * from BM_WLDW where DWLX=:dwlx");
    // The condition may be a chain of "or"; without the parentheses the partner type would
    // restrict its first column alone.
    if (!condition.isEmpty())
        sql += QStringLiteral(" and (") + condition + QLatin1Char(')');
    return query.open(sql + QStringLiteral(" order by BM"), {{"dwlx", partnerType}});
}

void FillProductSearchFields(QComboBox &combo)
{
    fillChoices(combo, productChoices());
}

QStringList ProductSearchColumns(const QString &choice)
{
    return columnsOf(choice, productChoices());
}

QString ProductSearchFilter(const QString &choice, const QString &text, const QString &alias)
{
    return likeCondition(QStringLiteral("BM_SP"), ProductSearchColumns(choice), text, alias);
}

bool SearchProductsTop50(const QString &choice, const QString &text, db::Dataset &query, int mode)
{
    const QString condition = ProductSearchFilter(choice, text, {});
    // Mode 1 narrows the rows already loaded and asks the database nothing, so it finds no product
    // outside them; any other mode runs a new query.
    if (mode == 1) {
        if (!query.isActive())
            return true;
        // An empty condition removes the filter, which brings back all loaded rows.
        query.setFilter(condition.isEmpty() ? db::Dataset::RowFilter() : LikeRowFilter(ProductSearchColumns(choice), text));
        return true;
    }
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition;
    // The limit applies after sorting, so the 50 lowest codes among the matches are returned.
    return query.open(FormDM->MainConnection.limitSql(QStringLiteral("select * from BM_SP") + where + QStringLiteral(" order by BM"), 50));
}

void MakeWhereClause(const QString &condition, QString &clause)
{
    QString rest = condition.trimmed();
    // An empty condition leaves the clause as the caller passed it, so a clause set before stays
    // in force.
    if (rest.isEmpty())
        return;
    // Conditions are often built as " and ..." pieces, and the first "and" must go before "where".
    // The lookahead asks for a space or "(" behind it, so "and(BM='1')" loses the word while a
    // column name such as ANDX stays whole.
    static const QRegularExpression leadingAnd(QStringLiteral("^and(?=[\\s(])"), QRegularExpression::CaseInsensitiveOption);
    rest.remove(leadingAnd);
    clause = QStringLiteral(" where ") + rest;
}
