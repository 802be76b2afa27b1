#pragma once
// The rules of the console "迷你分析器": what a typed text is, the calculator every operator may
// use, and the administrator's single statements on the account database. Queries run read-only
// (a read-only transaction on the server kind, query_only on the embedded kind); a changing
// statement runs only when the caller allows it. Every statement is logged in GG_LOG with its
// outcome.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

inline const QString ConsoleCommandError = QStringLiteral("命令有误！");

// True when the trimmed text begins with update, delete, insert, alter or drop (in any case),
// or, with withSelect, with select.
bool IsStatementText(const QString &text, bool withSelect);
// The text followed by blanks up to width + 1 GBK bytes; a longer text is not cut.
QString PadToWidth(const QString &text, int width);

// Arithmetic of numbers, + - * /, parentheses and signs, evaluated here (never by the database):
// "1+2" -> "1+2=3". Anything else, and a division by zero, is ConsoleCommandError.
Result<QString> EvaluateExpression(const QString &text);

// Refuses (and logs) a text holding more than one statement: a ";" outside quotes, other than at
// the end.
Outcome CheckSingleStatement(const QString &text);

// The query's rows as the console prints them: dash line, padded labels, dash line, rows, dash
// line as long as the last row, "本次查询耗时…秒,共…条记录"; "无符合条件的数据！" as the failure
// message when it gives no row. Any database error is ConsoleCommandError.
Result<QStringList> RunConsoleQuery(db::Connection &connection, const QString &sql);
// Runs a changing statement in a transaction of its own: "操作成功(耗时…秒)！".
Result<QString> RunConsoleChange(db::Connection &connection, const QString &sql);
