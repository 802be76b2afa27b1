#pragma once
// The widths of text columns as the column dictionary GG_TB_MX gives them. The embedded kind keeps
// any text and the server kind refuses it with its own words, so every save of master data and of
// documents checks them itself, with one message on both kinds.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QHash>
#include <QString>

// A text column's width in characters and the caption that names it (the dictionary's 说明).
struct TextColumn {
    int width = 0;
    QString caption;
};
// The text columns of a table with a width, by upper-case column name.
using TextColumns = QHash<QString, TextColumn>;
TextColumns TextColumnWidths(db::Connection &connection, const QString &table);
TextColumns TextColumnWidths(const QString &table); // on the data module's main connection

// The refusal of the first text of the row (from 0) wider than its column,
// "当前行的[label]超过了N个字符，请改短！", the field named by its label, else by the column's
// caption; empty for an unchanged row or one whose texts fit.
QString TooWideText(const db::Dataset &rows, int row, const TextColumns &columns);

// The same over every row of a dataset about to be written into its update table.
Outcome CheckTextWidths(db::Dataset &rows);
