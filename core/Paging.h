#pragma once
// Long lists of goods, partners and members: a paged query that pages by key (never by row
// offset), the paging bar, and the search fields with the conditions they produce.
//
// Conditions are SQL text without "where"; text typed by the user enters them only through
// Connection::quoted, its LIKE patterns with their escape stated (db::likeText). Matching ignores
// letter case on both database kinds. The goods conditions are for BM_SP rows and the partner
// conditions of kind 0 for BM_WLDW rows: they go through those tables' search indexes
// (core/SearchIndex.h) where the account set has them.
#include "platform/db/Dataset.h"

#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLabel;
class QToolButton;
template <typename T>
class QFutureWatcher;

// The SQL of one page: with page size n > 0 the first n rows (in key order) whose key is above
// the largest key of the first n * (page - 1) rows; with page size 0 every row.
QString PagedSelectSql(const db::Connection &connection, const QString &table, const QString &key, int page,
                       int pageSize, const QString &condition, const QString &columns);

// What a paged list remembers between its pages: the row total of its condition and the first
// and last key of each page read. With it the next, previous, repeated and last pages are read
// from a known key and the rows are counted once per condition; only a jump to a page whose
// neighbours were never read walks the keys of the pages before it. A list keeps one cursor,
// and resets it when it wrote rows, so the total and the page bounds are read again.
//
// A list with a cursor shows its first page before its total: the rows are counted on a
// connection of their own in the background (pendingTotal), and the total is taken by the next
// page read after the count ended, or shown by the paging bar as soon as it ends.
class PageCursor {
public:
    using Bounds = QHash<int, std::pair<QVariant, QVariant>>; // page -> its first and last key
    void reset() { *this = PageCursor(); }
    // The background count of the condition's rows (-1 when it failed); not started when the
    // total was known without it.
    QFuture<int> pendingTotal() const { return m_counting; }

private:
    friend bool PagedSelect(db::Dataset &, const QString &, const QString &, int &, int &, int, int, const QString &,
                            const QString &, PageCursor *, const db::Params &);
    QString m_query;    // the table, key, condition, columns and page size the rest belongs to
    int m_rowTotal = -1;
    Bounds m_bounds;
    bool m_countStarted = false;
    QFuture<int> m_counting;
};

// Paging state of a paged list; rowTotal and pageCount are set by the paged query.
struct PageState {
    int pageSize = 0; // 0 = no paging
    int page = 1;
    int pageCount = 0;
    int rowTotal = 0; // -1 while the rows are being counted
    PageCursor cursor; // reset whenever the list wrote rows
};

// Opens the page on the query. With paging on, rowTotal and pageCount are the matching rows
// and the pages they fill; an empty result sets both to 0; with page size 0 and rows found
// they are left as they were. False with the query's error. The page is the same with or
// without a cursor while the rows stay as they were; the cursor needs the key among the columns.
// With a cursor, a full page of a condition not yet counted leaves rowTotal -1 and pageCount the
// page plus one when rows follow it (the count goes on in the background, PageCursor); without
// one the rows are counted before the call returns.
// The table may be a join whose key column is unambiguous; conditionParams are the named values of
// the table and the condition (any name but "bound").
bool PagedSelect(db::Dataset &query, const QString &table, const QString &key, int &rowTotal, int &pageCount,
                 int page, int pageSize, const QString &condition, const QString &columns,
                 PageCursor *cursor = nullptr, const db::Params &conditionParams = {});

// The paging bar: "第2页 共5页 记录总数：93" and the buttons enabled by the position; with
// paging off (page size 0) the buttons are disabled and the label hidden. A total not yet known
// (below 0) reads "第1页 共?页 记录总数：?" with the last button disabled.
void ShowPageInfo(QAbstractButton *first, QAbstractButton *prior, QAbstractButton *next, int rowTotal, int pageCount,
                  int page, int pageSize, QLabel *label, QAbstractButton *last);

// The four buttons spFirst "首页", spPrior "上页", spNext "下页", spLast "尾页" and the label
// lbPageTotal of a paged list, for windows to place above or below a grid.
class PagingBar : public QWidget {
    Q_OBJECT
public:
    explicit PagingBar(QWidget *parent = nullptr);
    void setPageInfo(int rowTotal, int pageCount, int page, int pageSize);
    // The list's position; a total still being counted is written into the state (its total
    // and page count) and shown when its count ends. The state is the window's, as the bar is.
    void setPageInfo(PageState &paging);
    int page() const { return m_page; }
    QToolButton *firstButton() const { return m_first; }
    QToolButton *priorButton() const { return m_prior; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *lastButton() const { return m_last; }
    QLabel *label() const { return m_label; }

Q_SIGNALS:
    void pageRequested(int page);

private:
    QToolButton *m_first, *m_prior, *m_next, *m_last;
    QLabel *m_label;
    int m_page = 1;
    int m_pageCount = 0;
    int m_pageSize = 0;
    QFutureWatcher<int> *m_counting;
    PageState *m_counted = nullptr; // the state a pending count ends in
};

// --- search fields ---------------------------------------------------------------------------

// " like " on the embedded kind (case-insensitive there), " ilike " on the server kind.
QString LikeOperator(const db::Connection &connection);

// A row filter equal to "column like '%text%'" over any of the columns, for a dataset that is
// filtered locally instead of being read again. The text's "%" and "_" act as wildcards.
db::Dataset::RowFilter LikeRowFilter(const QStringList &columns, const QString &text);
// The same for "column like 'text%'": the columns' values that start with the text.
db::Dataset::RowFilter LikePrefixRowFilter(const QStringList &columns, const QString &text);

// Partner lists: kind 0 plain, 1 members with cards (adds 卡号, 状态), 2 members (adds 生日).
void FillPartnerSearchFields(QComboBox &combo, int kind);
QStringList PartnerSearchColumns(const QString &choice, int kind); // 全部: every column of the kind
QString PartnerSearchFilter(const QString &choice, const QString &text, const QString &alias, int kind);
// Opens the partners of the type (DWLX) that match, ordered by BM.
bool SearchPartners(const QString &choice, const QString &text, db::Dataset &query, int partnerType);

// Goods lists: 全部, 编码, 条码, 名称, 简拼, the captions of attributes 1 to 3, 货位编号.
void FillProductSearchFields(QComboBox &combo);
QStringList ProductSearchColumns(const QString &choice);
QString ProductSearchFilter(const QString &choice, const QString &text, const QString &alias);
// Mode 1 filters the open query locally; any other mode opens the first 50 matching goods.
bool SearchProductsTop50(const QString &choice, const QString &text, db::Dataset &query, int mode);

// " where " + the condition without a leading "and"; an empty condition leaves clause alone.
void MakeWhereClause(const QString &condition, QString &clause);
