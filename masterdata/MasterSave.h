#pragma once
// The save of every master-data list: the rows are checked in order and the first failing row
// stops the save with its message, then every pending change is written in one transaction.
#include "core/TextWidths.h"
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

// A value a row must have before it is saved, with the label the message names.
struct RequiredValue {
    QString field;
    QString label;
    QString message = {}; // the text when missing; empty: "当前行的[label]还没有填呢！"
};

// A further check of one shown row (from 0): its message, or empty when the row passes.
using RowCheck = std::function<QString(db::Dataset &rows, int row)>;
// The last step before the write, after every row passed (it may ask the operator, since no
// transaction is open yet); false stops the save with nothing written.
using BeforeWrite = std::function<bool(db::Dataset &rows)>;

// A write in the save's transaction before the rows are written (rows that go with the deleted
// ones); a failure rolls the whole save back.
using CompanionWrite = std::function<Outcome(db::Connection &)>;

// What a list checks at 保存 beyond the required values, and what it writes along.
struct SaveChecks {
    RowCheck rowCheck;
    BeforeWrite beforeWrite;
    CompanionWrite companionWrite = {};
};

// The first row (from 0) of the shown rows that fails, with its message: a required value
// missing ("当前行的[label]还没有填呢！", the first missing one in the list's order), the row
// check's message, or a text of a changed row wider than its column. -1 when every row passes.
int FirstFailingRow(db::Dataset &rows, const QString &table, const QList<RequiredValue> &required, QString &message,
                    const RowCheck &rowCheck = {});

// Posts a pending edit, checks the rows, and writes the batch in one transaction of the rows'
// connection. A failing row becomes current and its message is shown; a write error shows
// "保存失败！原因：" with the database's text and keeps every pending change, except a key another
// row holds, which is named in words ("编码[01]已存在！", other keys by their label). Unless silent,
// "保存成功！" follows a successful write. The current row stays current.
bool SaveMasterRows(QWidget *window, db::Dataset &rows, const QString &table, const QList<RequiredValue> &required,
                    bool silent = false, const SaveChecks &checks = {});
