#pragma once
// C libraries that only later work needs (the server client, spreadsheet and table files,
// barcodes, cryptography) are opened on their first call rather than by the loader at start, so a
// program reaches its first window without them. Each is named by its SONAME, the name the linker
// would have recorded.
#include <atomic>
#include <mutex>

namespace lazy {

class Library {
public:
    explicit constexpr Library(const char *soname) : m_soname(soname) {}
    // The symbol, the library opened on the first call (thread-safe). A library or symbol that
    // is missing ends the program naming it, as the loader would have done at start.
    void *symbol(const char *name) const;

private:
    const char *m_soname;
    mutable std::once_flag m_opened;
    mutable void *m_handle = nullptr;
};

template <typename Signature>
class Function;

// One function of a library, called as the function itself; resolved once, on its first call.
template <typename R, typename... A>
class Function<R(A...)> {
public:
    constexpr Function(const Library &library, const char *name) : m_library(library), m_name(name) {}
    R operator()(A... args) const { return resolved()(args...); }

private:
    using Pointer = R (*)(A...);
    Pointer resolved() const
    {
        Pointer pointer = m_pointer.load(std::memory_order_acquire);
        if (!pointer) {
            pointer = reinterpret_cast<Pointer>(m_library.symbol(m_name));
            m_pointer.store(pointer, std::memory_order_release);
        }
        return pointer;
    }
    const Library &m_library;
    const char *m_name;
    mutable std::atomic<Pointer> m_pointer{nullptr};
};

} // namespace lazy

// Declares `name` in the current namespace, calling the C function of that name in `library`
// (its declaration comes from the library's own header). Attributes of the declaration, such as
// warn_unused_result, do not carry over to the call.
#define KV_LAZY_FUNCTION(library, name)                                                                \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wignored-attributes\"")      \
    inline const ::lazy::Function<decltype(::name)> name{library, #name};                             \
    _Pragma("GCC diagnostic pop")
