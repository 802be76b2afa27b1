#pragma once
// Rules of the account-set options: the decimals of the value groups, the user-defined columns of
// the line and stock tables (GG_ZD) and their rebuild in the tables themselves.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QColor>
#include <QList>
#include <QVariantMap>
#include <QString>
#include <QStringList>

// The tables whose user-defined columns GG_ZD describes.
const QStringList &UserColumnTables();

inline const QString TextColumnType = QStringLiteral("字符型");
inline const QString NumberColumnType = QStringLiteral("数值型");

// A decimals text of GG_TB_XS: empty, or an integer 0 to 4. The refusal names the label and text:
// "[保留小数位位数]的值[5]超出允许范围[0 - 4]！", "[...]的值[a]不是合法的整数！".
Outcome CheckDecimalsText(const QString &label, const QString &text);

// A row of GG_ZD as the window edits it.
struct UserColumn {
    int position = 0;     // XH
    QString name;         // MC
    QString description;  // SM
    QString type;         // LX: TextColumnType or NumberColumnType
    QString width;        // KD
    QString decimals;     // XSW
};
Result<QList<UserColumn>> LoadUserColumns(db::Connection &connection);
// What choosing a type proposes: text clears the decimals, number sets width 12 and 2 decimals.
void ApplyColumnTypeDefaults(UserColumn &column);

// Gives the four tables the columns as described, in one transaction with the rows of GG_ZD and
// the tables' rows of GG_TB_MX: a missing column is added, an existing one changes its type
// (the server kind in place, the embedded kind by a copy of the table swapped in, row counts
// compared). Refused, with nothing changed, for a name that is no column name of the tables'
// dictionary, a width or decimals out of range, or a stored value the new type cannot hold (the
// message names table, column and values).
Outcome RebuildUserColumns(db::Connection &connection, const QList<UserColumn> &columns);

// The column changes of the rebuild, for any table: refused when a stored value of the table's
// column would not fit the described type (naming table, column and values)...
Outcome CheckStoredValues(db::Connection &connection, const QString &table, const UserColumn &column);
// ...and the change itself, inside the caller's transaction: a missing column is added, an existing
// one changes its type by ChangeColumnTypes.
Outcome ChangeTableColumns(db::Connection &connection, const QString &table, const QList<UserColumn> &columns);
// The type change of columns the table has: the server kind in place, the embedded kind by a copy
// swapped in.
Outcome ChangeColumnTypes(db::Connection &connection, const QString &table, const QList<UserColumn> &columns);

// --- saving ---------------------------------------------------------------------------------------

// The database part of the options as the window edits it.
struct AccountOptionRows {
    QVariantMap systemRow;                      // GG_XTBL: column -> value
    QList<std::pair<int, QString>> decimals;    // GG_TB_XS: XH -> XSW text
    QStringList attributeCaptions;              // GG_SX: SX01 .. SX04
    QList<UserColumn> userColumns;              // GG_ZD: SM, LX, KD, XSW by XH
    QList<std::pair<int, QString>> accountCodes; // GG_KM: ID -> KMBM
};
// Writes the five tables in one transaction; a decimals text CheckDecimalsText refuses, or a column
// GG_XTBL lacks, refuses the save before anything is written.
Outcome SaveAccountOptions(db::Connection &connection, const AccountOptionRows &rows);

// Colours of the display's advertising line as stored: the names of the sixteen standard colours
// ("clGreen"), else "$00BBGGRR" (blue, green, red as hexadecimal digits).
QString ColourName(const QColor &colour);
QColor ColourFromName(const QString &name);
