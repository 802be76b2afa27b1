#pragma once
// The two statements over their user-definable lines: the income statement (GG_LRB) for a period
// within one year and the balance sheet (GG_ZCFZB) at a day, from the approved vouchers and the
// year's approved opening balances. They only read; the amounts live in the in-memory rows.
#include "core/ReportRules.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// The table of a statement's definition.
enum class StatementKind { Income, BalanceSheet };
QString DefinitionTable(StatementKind kind); // GG_LRB, GG_ZCFZB

// A definition as its dialog edits it ("select * from <table> order by ID") on the dataset's
// connection, every field whose text is "0" shown empty (still stored as read).
Outcome OpenStatementDefinition(db::Dataset &definition, StatementKind kind);
// The statement's rows afresh from its definition: the defining fields (captions, line numbers,
// accounts, operators, formulas), no amounts.
Outcome LoadStatementLines(db::Connection &connection, db::Dataset &rows, StatementKind kind);
// Writes the definition's changes in one transaction.
Outcome SaveStatementDefinition(db::Dataset &definition);

// A code list of a balance sheet line holds the code as one of its comma-separated items.
bool ListHoldsCode(const QString &list, const QString &code);

// One term of a balance sheet formula: a line number with its sign.
struct FormulaTerm {
    int line = 0;
    int sign = 1;
};
// "H4-H5" → {4, +1}, {5, -1}: the letters H removed, terms a line number after an optional "+" or
// "-"; empty when any term is not a line number.
std::optional<QList<FormulaTerm>> ReadFormula(const QString &formula);

// --- income statement (GG_LRB) -----------------------------------------------------------------

// ID XM HC BQ LJ KMBM YSF (ID, KMBM and YSF hidden).
void DeclareIncomeStatementFields(db::Dataset &rows);
// The lines in ID order: a line with an account adds its range and year-to-date movements
// (credits − debits with "+", else debits − credits subtracted; the year-to-date from the year
// start with the account's opening amounts); "=" without account shows the running results;
// carry-forward vouchers left out. "日期范围不能跨年度！" for a range across years.
Outcome FillIncomeStatement(db::Connection &connection, db::Dataset &rows, const ReportPeriod &period);
// The grouped movements the statement reads (year start to the period's end, the period's part).
ReportStatement IncomeStatementMovements(const ReportPeriod &period);

// --- balance sheet (GG_ZCFZB) ------------------------------------------------------------------

// ID and, per side 1 and 2, KMBM KMMC HC FX NC JF DF YE GS (the lists, sides, movements and
// formulas hidden).
void DeclareBalanceSheetFields(db::Dataset &rows);
// The stored formulas are all readable, else "资产负债表第[" + ID + "]行的计算公式[" + formula + "]不正确！".
Outcome CheckBalanceSheetFormulas(db::Connection &connection);
// Every row at the day: accounts of classes 1 and 4 on the left side, 2 and 3 on the right; each
// movement of the year (carry-forward vouchers included) by its level-1, level-2 or level-3 code
// and each opening amount by its account code to the first line of its side whose list holds the
// code; a line's amount on its side, a formula line the signed sum of lines on earlier rows. A
// formula that cannot be read leaves the rows empty with CheckBalanceSheetFormulas' text.
Outcome FillBalanceSheet(db::Connection &connection, db::Dataset &rows, const QDate &day);
// The grouped movements the sheet reads (year start to the day).
ReportStatement BalanceSheetMovements(const QDate &day);
