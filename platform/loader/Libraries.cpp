// The libraries opened on first use, each by the SONAME the build found (CMakeLists.txt).
#include "platform/loader/Libfreexl.h"
#include "platform/loader/Libpq.h"
#include "platform/loader/Libshp.h"
#include "platform/loader/Libsodium.h"
#include "platform/loader/Libxlsxwriter.h"
#include "platform/loader/Libzint.h"
#include "platform/loader/Libzip.h"

const lazy::Library libfreexl::library{KV_LIBFREEXL_SONAME};
const lazy::Library libpq::library{KV_LIBPQ_SONAME};
const lazy::Library libshp::library{KV_LIBSHP_SONAME};
const lazy::Library libsodium::library{KV_LIBSODIUM_SONAME};
const lazy::Library libxlsxwriter::library{KV_LIBXLSXWRITER_SONAME};
const lazy::Library libzint::library{KV_LIBZINT_SONAME};
const lazy::Library libzip::library{KV_LIBZIP_SONAME};
