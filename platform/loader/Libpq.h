/*
 * Binds the listed libpq calls to one shared library object inside the namespace libpq, so that
 * callers name them there. The types, constants and declarations still come from libpq-fe.h at
 * build time; the object supplies the library at run time.
 */
#pragma once
// The server client's functions this program calls, libpq opened on the first of them.
#include "platform/loader/LazyLibrary.h"

#include <libpq-fe.h>

namespace libpq {

// Needs extern: a const at namespace scope has internal linkage otherwise and would not refer to
// the definition in Libraries.cpp.
extern const lazy::Library library; // Libraries.cpp

// Each name must be spelled as libpq-fe.h declares it.
KV_LAZY_FUNCTION(library, PQclear)
KV_LAZY_FUNCTION(library, PQcmdTuples)
KV_LAZY_FUNCTION(library, PQencryptPasswordConn)
KV_LAZY_FUNCTION(library, PQenterPipelineMode)
KV_LAZY_FUNCTION(library, PQerrorMessage)
KV_LAZY_FUNCTION(library, PQexec)
KV_LAZY_FUNCTION(library, PQexecParams)
KV_LAZY_FUNCTION(library, PQexecPrepared)
KV_LAZY_FUNCTION(library, PQexitPipelineMode)
KV_LAZY_FUNCTION(library, PQfmod)
KV_LAZY_FUNCTION(library, PQfname)
KV_LAZY_FUNCTION(library, PQfreemem)
KV_LAZY_FUNCTION(library, PQfsize)
KV_LAZY_FUNCTION(library, PQftype)
KV_LAZY_FUNCTION(library, PQgetResult)
KV_LAZY_FUNCTION(library, PQgetisnull)
KV_LAZY_FUNCTION(library, PQgetlength)
KV_LAZY_FUNCTION(library, PQgetvalue)
KV_LAZY_FUNCTION(library, PQnfields)
KV_LAZY_FUNCTION(library, PQntuples)
KV_LAZY_FUNCTION(library, PQpipelineSync)
KV_LAZY_FUNCTION(library, PQprepare)
KV_LAZY_FUNCTION(library, PQresultErrorField)
KV_LAZY_FUNCTION(library, PQresultErrorMessage)
KV_LAZY_FUNCTION(library, PQresultStatus)
KV_LAZY_FUNCTION(library, PQsendQueryParams)
KV_LAZY_FUNCTION(library, PQtransactionStatus)
KV_LAZY_FUNCTION(library, PQunescapeBytea)

} // namespace libpq
