#pragma once
// The cryptography functions this program calls, the library opened on the first of them.
#include "platform/loader/LazyLibrary.h"

#include <sodium.h>

namespace libsodium {

extern const lazy::Library library; // Libraries.cpp

KV_LAZY_FUNCTION(library, crypto_pwhash_str_alg)
KV_LAZY_FUNCTION(library, crypto_pwhash_str_verify)
KV_LAZY_FUNCTION(library, crypto_secretbox_easy)
KV_LAZY_FUNCTION(library, crypto_secretbox_open_easy)
KV_LAZY_FUNCTION(library, randombytes_buf)
KV_LAZY_FUNCTION(library, sodium_init)
KV_LAZY_FUNCTION(library, sodium_memzero)

} // namespace libsodium
