#pragma once
// The zip archive reader's functions this program calls, the library opened on the first of them.
#include "platform/loader/LazyLibrary.h"

#include <zip.h>

namespace libzip {

extern const lazy::Library library; // Libraries.cpp

KV_LAZY_FUNCTION(library, zip_discard)
KV_LAZY_FUNCTION(library, zip_error_fini)
KV_LAZY_FUNCTION(library, zip_error_init_with_code)
KV_LAZY_FUNCTION(library, zip_error_strerror)
KV_LAZY_FUNCTION(library, zip_fclose)
KV_LAZY_FUNCTION(library, zip_file_strerror)
KV_LAZY_FUNCTION(library, zip_fopen_index)
KV_LAZY_FUNCTION(library, zip_fread)
KV_LAZY_FUNCTION(library, zip_name_locate)
KV_LAZY_FUNCTION(library, zip_open)
KV_LAZY_FUNCTION(library, zip_stat_index)
KV_LAZY_FUNCTION(library, zip_strerror)

} // namespace libzip
