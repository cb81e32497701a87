#pragma once
// Shared libraries opened when they are first needed rather than when the program starts. A
// library the program links is mapped and relocated before main() runs, whether or not the run
// ever calls it; libcrypto and SQLite alone were a third of the work the dynamic loader did for
// a start that calls neither. Such a library is opened on first use instead: its functions are
// looked up by name into a table of pointers typed after the library's own declarations (its
// header is read for the types only; nothing links to it).
//
// A table is declared with an X-macro list of function names:
//
//     #define MY_FUNCTIONS(X) X(foo_open) X(foo_close)
//     struct MyFunctions { MY_FUNCTIONS(MUYOU_LAZY_SLOT) };
//
// and filled by loadLazyFunctions(). The library stays loaded for the rest of the process.

#include <string>
#include <type_traits>

namespace platform::detail {

#define MUYOU_LAZY_SLOT(name) decltype(&::name) name = nullptr;

// Opens `file` (RTLD_LOCAL); null with `error` saying why when it cannot.
void* openLazyLibrary(const char* file, std::string& error);
// The address of `name` in `library`; null with `error` naming what is missing.
void* lazySymbol(void* library, const char* file, const char* name, std::string& error);

// Opens `file` and fills every slot of `table` listed by `FUNCTIONS`; false with `error` set when
// the library or one of its functions is missing.
#define MUYOU_LAZY_FIND(name)                                                                       \
    &&(muyouLazyTable.name = reinterpret_cast<std::remove_reference_t<decltype(muyouLazyTable.name)>>( \
           ::platform::detail::lazySymbol(muyouLazyLibrary, muyouLazyFile, #name, muyouLazyError))) != nullptr

#define MUYOU_LOAD_LAZY_FUNCTIONS(FUNCTIONS, file, table, error)                                    \
    [&]() -> bool {                                                                                 \
        const char* muyouLazyFile = (file);                                                         \
        auto& muyouLazyTable = (table);                                                             \
        std::string& muyouLazyError = (error);                                                      \
        void* muyouLazyLibrary = ::platform::detail::openLazyLibrary(muyouLazyFile, muyouLazyError); \
        return muyouLazyLibrary != nullptr FUNCTIONS(MUYOU_LAZY_FIND);                               \
    }()

}  // namespace platform::detail
