#pragma once
// The old-format spreadsheet reader's functions this program calls, the library opened on the first of them.
#include "platform/loader/LazyLibrary.h"

#include <freexl.h>

namespace libfreexl {

extern const lazy::Library library; // Libraries.cpp

KV_LAZY_FUNCTION(library, freexl_close)
KV_LAZY_FUNCTION(library, freexl_get_cell_value)
KV_LAZY_FUNCTION(library, freexl_get_info)
KV_LAZY_FUNCTION(library, freexl_get_worksheet_name)
KV_LAZY_FUNCTION(library, freexl_open)
KV_LAZY_FUNCTION(library, freexl_select_active_worksheet)
KV_LAZY_FUNCTION(library, freexl_worksheet_dimensions)

} // namespace libfreexl
