#pragma once
// The registry row that names a test database, for the routines that open or make a set by its row.
#include "core/Registry.h"
#include "platform/db/Connection.h"

namespace testing {

AccountSetRow RowOf(const db::ConnectionParams &params);

} // namespace testing
