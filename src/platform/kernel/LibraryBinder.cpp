/*
 * Loads the library in the constructor and resolves names against that one handle; m_error keeps
 * only the first failure's text, which Ok() and Error() report.
 */
#include "platform/kernel/LibraryBinder.h"

#include <dlfcn.h>

namespace orvo::kernel {

LibraryBinder::LibraryBinder(const std::string& soname) {
    m_handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* why = ::dlerror();
        m_error = why != nullptr ? why : soname + ": cannot be loaded";
    }
}

void* LibraryBinder::Symbol(const char* name) {
    if (m_handle == nullptr) return nullptr;
    void* symbol = ::dlsym(m_handle, name);
    // Only the first failure is recorded, so a later missing name never replaces an earlier
    // message.
    if (symbol == nullptr && m_error.empty()) {
        const char* why = ::dlerror();
        m_error = why != nullptr ? why : std::string(name) + ": not found";
    }
    return symbol;
}

}  // namespace orvo::kernel
