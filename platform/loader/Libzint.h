#pragma once
// The barcode encoder's functions this program calls, the library opened on the first of them.
#include "platform/loader/LazyLibrary.h"

#include <zint.h>

namespace libzint {

extern const lazy::Library library; // Libraries.cpp

KV_LAZY_FUNCTION(library, ZBarcode_Create)
KV_LAZY_FUNCTION(library, ZBarcode_Delete)
KV_LAZY_FUNCTION(library, ZBarcode_Encode_and_Buffer_Vector)

} // namespace libzint
