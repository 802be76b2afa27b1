#pragma once
// The tables of the account database's dictionary GG_TB_ZB, as the clearing and the import and
// export windows list them for ticking.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>

struct DictionaryTable {
    QString name;        // TableName
    QString description; // DisplayName
    QString category;    // IsType
};
// Ordered by category and ID; category 5 left out when asked.
Result<QList<DictionaryTable>> LoadDictionaryTables(db::Connection &connection, bool withoutCategory5);
