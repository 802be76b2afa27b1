#pragma once
// Making a new account database: the empty database, every table the registry's dictionary
// marks as used, the fixed indexes, the size columns, the base data of ShareDATA and the copy
// of the dictionary. Each step shows its own questions and messages and returns false when the
// creation stops; what was done until then stays.
#include "core/Registry.h"
#include "platform/db/Connection.h"

class QWidget;

// The embedded kind: the file at `path` (an existing one only after the user agrees).
// The stock rows by goods and department, which the goods picker with stock sums through; among the
// fixed indexes of a new account set and made when an older set is opened without it.
inline const QString StockLookupIndex =
    QStringLiteral("Create index if not exists INDEX_KC_KCDTB_SPBM on KC_KCDTB(SPBM,BMBM,CKBM)");

// One supplier's goods and the document lines of one goods item, which the supplier analysis and
// the goods flow search by; among the fixed indexes of a new account set and made when an older
// set is opened without them.
inline const QStringList GoodsLookupIndexes = {
    QStringLiteral("Create index if not exists INDEX_BM_SP_GHSBM on BM_SP(GHSBM)"),
    QStringLiteral("Create index if not exists INDEX_RKD_MX_SPBM on RKD_MX(SPBM)"),
    QStringLiteral("Create index if not exists INDEX_THD_MX_SPBM on THD_MX(SPBM)"),
    QStringLiteral("Create index if not exists INDEX_XSD_MX_SPBM on XSD_MX(SPBM)"),
    QStringLiteral("Create index if not exists INDEX_XTD_MX_SPBM on XTD_MX(SPBM)"),
};

// A voucher number stands on one voucher across all batches: the sale's posting takes it by number.
// Among the fixed indexes, and made when an older set is opened without it (where duplicate numbers
// already stored keep it from being made).
inline const QString VoucherNumberIndex =
    QStringLiteral("Create unique index if not exists INDEX_DJQ_MX_HM on DJQ_MX(HM)");

bool CreateAccessDB(QWidget *parent, const QString &path);
// The server kind: the row's database on its server (an existing one is dropped only after the
// user agrees). `password` is the row's server password in clear.
bool CreateSQLServerDB(QWidget *parent, const AccountSetRow &row, const QString &password);
// Every used table of the registry's dictionary in `target`, then indexes and size columns.
bool CreateTable(QWidget *parent, db::Connection &target, db::Connection &registry, int sizeColumns);
// The create-table statement of one table of the registry's dictionary.
QString GetSQL(db::Connection &registry, const QString &table, int kind);
// Base data from AppDir + "ShareDATA" (a formal database skips goods, partners, their categories
// and the demo cashier), the shipped templates of AppDir + "data/reports" into the GG_PZ / GG_BB rows that
// name them, and the copy of the dictionary into GG_TB_ZB / GG_TB_MX.
bool InputData(QWidget *parent, db::Connection &target, db::Connection &registry, bool demo);

// The whole creation for the buttons "创建正式数据库" (demo false) and "创建演示数据库" (demo
// true): FormDM->MainConnection stays on the new database. Shows `caption` + "成功！" at the end
// (nothing when the caption is empty, for callers without a window).
bool CreateAccountDatabase(QWidget *parent, const AccountSetRow &row, const QString &password, bool demo,
                           int sizeColumns, const QString &caption);

// The tables that receive the size columns CMFB and C1 .. C<CM_MAX>.
const QStringList &SizeColumnTables();
// The text naming the demo master tables a formal database leaves empty.
const QString &DemoTablesText();
