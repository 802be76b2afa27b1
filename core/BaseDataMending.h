#pragma once
// Sets made from older base data are brought to what the programs read, each time a set is opened:
// chart levels counted from 0 (CC = the commas of the account's path) and the top-level rows of
// the trees marked FL '*' where the old data left FL empty. Every statement changes only rows that
// differ, so a mended set is left as it is.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

Outcome MendBaseData(db::Connection &connection);
