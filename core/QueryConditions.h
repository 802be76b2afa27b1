#pragma once
// Free query conditions of the reports (GG_CXXM items, GG_CXTJ conditions kept per operator and
// report). A condition has two forms: its text, "RQ >= '2018-03-01 00:00:00'", which the dialog
// shows and GG_CXTJ.Z2 stores, and the SQL that runs, "RQ >= :cx1" with the value bound. Stored
// text is never run: a stored row is taken back only when its text is exactly what the builder
// makes for its item, and its value is read from that text's one literal.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

enum class ConditionKind { FixedList, CodeTable, NameTable, TreeTable, Partner, Goods, Number, Text, Date };

// One item that can be conditioned, from a GG_CXXM row.
struct ConditionItem {
    QString caption;      // XM
    ConditionKind kind{};
    QString table;        // Z1: the code table of the list kinds
    QString fixedValues;  // Z2: "code-name;" entries of the fixed list
    QString column;       // ZD: the caller's column, optionally with its alias ("Z.DJRQ")
};

// The item of a GG_CXXM row (LX, Z1, Z2, ZD), or nothing when it cannot be offered: an unknown
// kind, a ZD that is not a column name, or a list kind whose Z1 is no code table of the database.
std::optional<ConditionItem> ConditionItemOf(db::Connection &connection, const QString &caption, const QString &kind,
                                             const QString &table, const QString &fixedValues, const QString &column);

struct Condition {
    QString caption; // XM
    QString symbol;  // FH, as shown
    QString shown;   // Z1, the value as the operator sees it
    QString text;    // Z2, the condition as shown and stored
    QString column;  // the SQL that runs: column + op + the bound value
    QString op;
    QVariant value;
};

// The conditions the item's value makes: one, or two for a date range. `op` is "=", "<" or ">"
// for a number and ignored by the other kinds; `value` is the code (the name for NameTable), the
// number, the text, or for a date range the start date (`to` the end, both "yyyy-MM-dd" and shown
// as they are); `shown` is what the operator sees of the other kinds' value. Fails on an empty
// value, a number that is not one, or a date that is not a day.
Result<QList<Condition>> MakeConditions(const ConditionItem &item, const QString &op, const QString &value,
                                        const QString &shown, const QString &to = {});

// A stored row (Z1 as shown, Z2) taken back for its item; nothing when Z2 is not exactly the text
// the builder makes for that item.
std::optional<Condition> ReadStoredCondition(const ConditionItem &item, const QString &shown, const QString &text);

// The conditions' texts joined with " and " (empty when none).
QString ConditionText(const QList<Condition> &conditions);

// The SQL that runs: the conditions joined with " and ", each value a parameter :cx1, :cx2 ...
struct ConditionSql {
    QString text;
    db::Params params;
};
ConditionSql ConditionQuery(const QList<Condition> &conditions);

// The entries of a fixed list: the code before the first "-", the name after it (the whole entry
// when there is none); text after the last ";" is not an entry.
struct ListEntry {
    QString code;
    QString name;
};
QList<ListEntry> FixedListEntries(const QString &values);
