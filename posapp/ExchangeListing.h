#pragma once
// The GG_TB_ZB rows an exchange window lists and ticks: the counter's exchange window and the
// back office's data interface keep them alike.
#include "platform/db/Dataset.h"

// Every listed row gets a tick ("F" where IsExecute is empty) and shows its BillName, where it has
// one, as DisplayName; the changed rows are stored. False when storing fails (the reason is the
// connection's lastError()).
bool StoreListingDefaults(db::Dataset &listing);
// Ticks ("T") or clears ("F") every listed row and stores them; false as above.
bool TickAllListed(db::Dataset &listing, bool ticked);
