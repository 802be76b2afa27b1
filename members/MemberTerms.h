#pragma once
// The member terms: the levels (BM_HYJB), which give their members a price column, a discount,
// double points and automatic upgrading, and the recharge types (BM_CZLX), an amount paid in
// with its bonus. Both are edited as whole tables in batch mode.
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QString>

class QWidget;

inline const QString MemberLevelTable = QStringLiteral("BM_HYJB");
inline const QString RechargeTypeTable = QStringLiteral("BM_CZLX");

// The whole table in code order, ready for the grid (labels, display formats, typed decimals,
// a typed code that exists refused with "该编码已存在!").
bool OpenMemberTerms(db::Dataset &rows, const QString &table, QWidget *window);

// A new row: the code after the higher of the proposal and the table's highest ("1" for the
// first level, "01" for the first recharge type), enabled; a level buys at 零售价, at 100 %,
// without double points and with automatic upgrading.
void SetNewTermDefaults(db::Dataset &rows, const QString &table, const QString &proposal);

// Saves every pending row in one transaction; a row without a code stops it with
// "当前行[编码]还没有填呢！" and nothing is written.
bool SaveMemberTerms(QWidget *window, db::Dataset &rows, const QString &table);

// Every level row's terms as the list holds them (saved or not) onto the members of that level:
// SYZK := ZK, SYJG := JG, SB_FLAG, SJ_FLAG. Members of no level, or of a level not listed, keep
// theirs.
Outcome PushLevelTerms(db::Connection &connection, db::Dataset &levels);

// 更新: the pending level rows are saved and the terms pushed in one transaction, so a failure
// leaves levels and members as they were. Shows "更新成功！" or why it failed.
bool UpdateMembersFromLevels(QWidget *window, db::Dataset &levels);
