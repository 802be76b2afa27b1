#pragma once
// One goods item's history: its approved purchase receipts or sales deliveries over a period, what
// was borrowed in or lent out and not yet returned, where it is in stock, and who supplied it.
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>

struct GoodsHistoryQuery {
    QString department; // a code (with the departments below it) or "%": the operator's departments
    QString warehouse;  // a code or "%"
    QString goods;      // BM of the goods item
    QDate from;
    QDate to;           // the whole day counts
};

enum class HistoryKind { Purchase, Sales };
// RQ, ID, DWMC, SL, DJ, JE, SE, HJ, BMMC, JBRMC, BZ, newest first.
bool LoadGoodsHistory(db::Dataset &rows, HistoryKind kind, const GoodsHistoryQuery &query);

enum class LoanKind { Borrowed, Lent };
// The rows of the opening stock (SORT 0), the borrowing or lending documents (1) and the returns (2),
// plus a total row first (LX "合  计"): JRSL/GHSL/WHSL for borrowed goods, JCSL/SHSL/WSSL for lent.
Outcome LoadLoans(db::Dataset &rows, LoanKind kind, const GoodsHistoryQuery &query);

// Available stock by department and warehouse: BMBM, BMMC, CKBM, CKMC, KCSL. "%" is every
// department the operator may see (all with the right SEE_ALL_KC).
bool LoadStockSpread(db::Dataset &rows, const QString &department, const QString &goods);

// Every supplier on a purchase receipt of the goods item, approved or not: DWBM, DWMC.
bool LoadGoodsSuppliers(db::Dataset &rows, const QString &goods);
