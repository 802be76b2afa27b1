#pragma once
// The base rows a new account database ships (data/sharedata/<table>.tsv), for tests that need
// the shipped assignments rather than rows of their own.
#include <QString>

namespace testing {

class AccountSet;

// Inserts every shipped row of the table; an empty cell is null. Fails the test when a row is refused.
void LoadShippedRows(AccountSet &set, const QString &table);

} // namespace testing
