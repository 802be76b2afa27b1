#pragma once
// The rules of the code tables (BM, MC, JP, QY_FLAG) that the code-table picker lists and edits:
// which tables qualify, the list's widths, the local filter, a new entry and the save.
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>

class QWidget;

// True when the column dictionary lists the table with every column of a code table. The table
// name then is a known identifier that may enter SQL text.
bool IsCodeTable(const QString &table);

// Opens the whole table in code order. The text widths of BM, MC and JP follow the dictionary's
// KD of the table, or 10, 50 and 10 characters (QY_FLAG 1) when it has none. Fails, without
// touching the database, for a table that is no code table.
Outcome OpenCodeTable(db::Dataset &list, const QString &table);

// The filter choices of the list, the first preselected.
QStringList CodeTableFilterChoices();
// The local filter of a choice and a text: 全部 a code starting with the text or a name or
// initials containing it; 编码 the code's prefix; 名称 and 简拼 containing it. None for no text.
db::Dataset::RowFilter CodeTableFilter(const QString &choice, const QString &text);

// A new entry: the next code after the proposal (01 for an empty table) and enabled.
void SetNewCodeDefaults(db::Dataset &list, const QString &proposal, const QString &table);

// The row of the whole list, hidden rows included, that the save would stop at (from 0; -1 when
// every row passes), with its message: 编码 before 名称.
int FirstFailingCodeRow(db::Dataset &list, const QString &table, QString &message);
// The checked save of every pending change of the list.
bool SaveCodeTable(QWidget *window, db::Dataset &list, const QString &table);
