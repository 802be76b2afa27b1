#pragma once
// One settlement document (receipt, payment, write-off, other income or expense, deferred expense,
// amortisation, the opening documents) over its kind's tables K_ZB (header), K_MX (lines) and K_JS
// (the one settlement line): loaded or started by its number, saved, deleted, approved and
// reversed, each step in one transaction of the connection. The datasets are batch datasets: edits
// stay in them until a step writes them, and a step that fails leaves them as they were, so the
// operator can try again.
//
// Inside delete, approve and reverse the stored header is read again with a lock: a document
// approved meanwhile cannot be deleted or approved twice, one reversed or vouchered meanwhile
// cannot be reversed, so a kind's effects never apply twice. A save over rows another workstation
// changed since they were read fails (the batch's check of the rows as read).
#include "core/DataModule.h"
#include "core/DocSeries.h"
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>
#include <functional>

struct SettlementKind {
    QString code;            // "SKD": names the tables, rights, hot keys, print format, layout
    QString caption;         // "收款单"
    QString amountField = QStringLiteral("ZJE"); // the header amount the settlement line carries
    QString lineAmountField; // the this-time amount of a line: a quiet save drops lines where it is 0
    bool hasSettlementLine = true;
    bool twoLists = false;       // lines of list 1 and list 2 in one table, told apart by POS
    bool dropsZeroLines = true;  // a quiet save drops lines whose this-time amount is 0
    bool hasLines = true;        // a header-only kind has no K_MX
    // Lines read in this order; a kind whose lines have no XH keeps them as they are (no numbering).
    QString lineOrder = QStringLiteral("XH");
    bool numberedLines = true;
    bool vouchered = true;       // the header has PZH: a vouchered document is not reversed

    QString headerTable() const { return code + QStringLiteral("_ZB"); }
    QString lineTable() const { return code + QStringLiteral("_MX"); }
    QString settlementTable() const { return code + QStringLiteral("_JS"); }
    DocSeries numberSeries() const { return DocSeriesOf(code); } // the serial it draws from
};

// The settlement methods a settlement document offers.
inline const QString SettlementMethodsSql =
    QStringLiteral("select * from BM_JSFS where QY_FLAG='T' and LX in (0,1) order by BM");

// The field's total over the lines, decimal-exact (RoundStored), the current line kept.
double SumLineField(db::Dataset &lines, const QString &field);

class SettlementDocument {
public:
    explicit SettlementDocument(const SettlementKind &kind, db::Connection &connection = FormDM->MainConnection);

    const SettlementKind &kind() const { return m_kind; }
    db::Connection &connection() { return m_connection; }

    db::Dataset header;     // SQL_ZB
    db::Dataset lines;      // SQL_MX (of a kind with two lists: SQL_MX1, the lines of POS 1)
    db::Dataset secondLines; // SQL_MX2: the lines of POS 2 of a kind with two lists
    db::Dataset settlement; // SQL_JS
    db::Dataset partner;    // SQL_BM_WLDW: the header partner's row

    // --- the number ------------------------------------------------------------------------
    // The number the document was loaded under; every step uses it, not the number box.
    QString storedId() const { return m_storedId; }
    bool isNew() const { return m_isNew; }
    bool isOpen() const { return header.isActive() && !header.isEmpty(); }
    bool isApproved();
    void close();

    // Takes the number and opens the header for it: true when a stored document has it.
    Result<bool> openHeader(const QString &id);
    // Opens the lines and the settlement line of the stored number.
    Outcome openLines();
    // Appends the unsaved header of a new document under the stored number, made by the operator,
    // with the settlement method and "SH" = "F".
    void startNew(const QString &settlementMethod);

    // --- the header ----------------------------------------------------------------------
    // Opens the partner's row; typed text also matches the pinyin initials (JP) it contains.
    Outcome findPartners(const QString &codeOrInitials, bool typed);
    Outcome openPartner(const QString &code);
    // The partner row (or none when the query is closed or empty) into the header: DWBM, DWMC, then
    // the department (its LLBM, else the operator's) and the handler (its LLR, else the operator's).
    void putPartner();
    // The operator's department and employee code as department and handler (a kind without partner).
    void putOperator();
    // A new department empties the handler; the plain name comes from the department list.
    void setDepartment(const QString &code, const QString &plainName);
    void setHandler(const QString &code, const QString &name);
    // The method row (BM_JSFS) into JSFSBM, JSFSMC and the settlement line (appended when missing).
    void setSettlementMethod(db::Dataset &method);
    // The header's amount into the settlement line's JSJE, when there is one.
    void copyAmountToSettlement();

    // --- lines -----------------------------------------------------------------------------
    // Lines are appended only inside this scope: by the kind's list filler, or by the operator's
    // insert on a window whose lines the operator adds.
    class LineFill {
    public:
        explicit LineFill(SettlementDocument &document) : m_document(document) { m_document.m_lineFill = true; }
        ~LineFill() { m_document.m_lineFill = false; }
        LineFill(const LineFill &) = delete;
        LineFill &operator=(const LineFill &) = delete;

    private:
        SettlementDocument &m_document;
    };
    // A new line numbered after the lines present (of a kind with two lists, POS of its list);
    // refused outside a LineFill or when approved.
    bool appendLine() { return appendLine(lines); }
    bool appendLine(db::Dataset &list);
    // Deletes the current line (of the first list, or the given one); refused when approved or when
    // there is none.
    bool deleteLine() { return deleteLine(lines); }
    bool deleteLine(db::Dataset &list);

    // --- steps -----------------------------------------------------------------------------
    // The kind's summary text into ZY; XH 1.. (within each list) and the stored number on every
    // line; with quiet, lines whose this-time amount is 0 are dropped first where the kind drops them. Then header, lines and settlement line
    // in one transaction; a new document takes its number there (ClaimDocNumber, which also
    // records it for the next number of the series). False with the reason; nothing written and
    // the datasets keep their unsaved changes.
    Outcome save(const QString &summaryText, bool quiet);
    // Deletes the stored document (refused when approved). A document never saved has nothing
    // stored: it succeeds without touching the database and the window discards it.
    Outcome remove();

    // The kind's effects inside the approval or reversal transaction, after the locked checks;
    // false with the reason in the connection's lastError().
    using Effects = std::function<bool(bool approving)>;
    // Approves (approving) or reverses the saved document in one transaction (RunPosting, which
    // runs it again whole after a deadlock): the stored header locked and checked, the effects, SH
    // and SHR, then every dataset written. Shows nothing: the caller shows "审核通过成功！" or
    // "取消审核失败！原因：..." once the rows are unlocked. On a failure the header, lines and
    // settlement line are put back as they were and the partner row is read again.
    Outcome post(bool approving, const Effects &effects);

private:
    QString nameOf(const QString &table, const QString &code); // MC of the row with BM = code
    Outcome checkStored(bool approving);
    void numberLines(db::Dataset &list, bool dropZeroLines);
    QList<db::Dataset *> datasets(); // what a save or posting writes, in order

    SettlementKind m_kind;
    db::Connection &m_connection;
    QString m_storedId;
    bool m_isNew = false;
    bool m_lineFill = false;
};
