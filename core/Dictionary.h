#pragma once
// The data dictionary: the tables (TB_ZB) and columns (TB_MX) from which account databases are
// made. It ships as readable text files under data/dictionary, one per subsystem:
//
//   table <TableName> | <ID> | <IsType> | <IsUse> | <IsExecute> | <IsEnd> | <UpDownFlag> | <BillName> | <DisplayName>
//     <MC> | <LX>[(<KD>[,<XSW>])] | <AllowNull T/F> | <MR default clause> | <caption>
//
// Column lines follow their table line; their position gives XH. '#' starts a comment line.
// A column name that is a reserved word is written in double quotes ("Default").
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>

struct DictColumn {
    int xh = 0;
    QString name;        // MC
    QString type;        // LX: varchar, numeric, int, datetime, image, text, identity
    int width = 0;       // KD
    int decimals = 0;    // XSW
    bool allowNull = true;
    QString defaultClause; // MR: "@@datetime" or a clause appended as it stands
    QString caption;
};

struct DictTable {
    QString name;        // TableName
    QString id;          // ID: order of creation
    QString isType, isUse, isExecute, isEnd, upDownFlag, billName, displayName;
    QList<DictColumn> columns;

    const DictColumn *column(const QString &name) const;
};

class Dictionary {
public:
    // Reads every "*.dict" file of the folder in name order; a failure names file and line.
    Outcome loadFolder(const QString &folder);
    Outcome parse(const QString &text, const QString &source);
    // Reads TB_ZB and TB_MX (or the copies GG_TB_ZB and GG_TB_MX) of an open database; given
    // onlyTables, the rows of those tables alone (names compared in upper case).
    Outcome loadFromDatabase(db::Connection &connection, const QString &tableDict, const QString &columnDict,
                             const QStringList &onlyTables = {});

    const QList<DictTable> &tables() const { return m_tables; }
    const DictTable *table(const QString &name) const;
    // Puts `table` in place of the one of its name, or after the others.
    void replaceTable(const DictTable &table);
    // Tables ordered by ID, as creation walks them.
    QList<const DictTable *> tablesById() const;

private:
    QList<DictTable> m_tables;
};

// "AllowNull" reads true when the text starts with T, t, Y or y.
bool DictFlag(const QString &text);

// The create-table statement of one table for the kind: every not-null column joins the key
// <table>_INDEX; an empty key list yields a statement the database refuses.
QString CreateTableSql(const DictTable &table, int kind);

// One column of the create-table statement: name, type for the kind, and its null, default or
// not-null clause.
QString ColumnDefinitionSql(const DictColumn &column, int kind);
