#pragma once
// The dBASE table functions this program calls, the library opened on the first of them.
#include "platform/loader/LazyLibrary.h"

#include <shapefil.h>

namespace libshp {

extern const lazy::Library library; // Libraries.cpp

KV_LAZY_FUNCTION(library, DBFAddNativeFieldType)
KV_LAZY_FUNCTION(library, DBFClose)
KV_LAZY_FUNCTION(library, DBFCreateEx)
KV_LAZY_FUNCTION(library, DBFGetCodePage)
KV_LAZY_FUNCTION(library, DBFGetFieldCount)
KV_LAZY_FUNCTION(library, DBFGetFieldInfo)
KV_LAZY_FUNCTION(library, DBFGetNativeFieldType)
KV_LAZY_FUNCTION(library, DBFGetRecordCount)
KV_LAZY_FUNCTION(library, DBFIsAttributeNULL)
KV_LAZY_FUNCTION(library, DBFIsRecordDeleted)
KV_LAZY_FUNCTION(library, DBFOpen)
KV_LAZY_FUNCTION(library, DBFReadStringAttribute)
KV_LAZY_FUNCTION(library, DBFSetLastModifiedDate)
KV_LAZY_FUNCTION(library, DBFWriteAttributeDirectly)
KV_LAZY_FUNCTION(library, DBFWriteNULLAttribute)

} // namespace libshp
