/*
 * Opens a C library when a symbol is first asked for, and aborts with the loader's message if
 * either cannot be found.
 */
#include "platform/loader/LazyLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace lazy {

namespace {

[[noreturn]] void missing(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

void *Library::symbol(const char *name) const
{
    // Threads arriving together wait here until m_handle is set.
    std::call_once(m_opened, [this] {
        m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            missing(dlerror());
    });
    void *found = dlsym(m_handle, name);
    if (!found)
        missing(dlerror());
    return found;
}

} // namespace lazy
