#pragma once
// Tables of document kinds that the shipped dictionary does not define yet, with the columns the
// core's rules read and its tests fill. One definition per table, shared by every test; each
// subsystem replaces its kinds by the dictionary's definitions when it adds them.
#include <QStringList>

namespace testing {

class AccountSet;

// Creates each named table that the account database lacks (a table the dictionary made is kept).
void CreateDocumentTables(AccountSet &set, const QStringList &tables);

} // namespace testing
