#pragma once
// Binds the functions of a system library that the layer loads on first use rather than at start
// (FFmpeg in the audio library, libcurl in the web requests): the library and its dependencies are
// mapped only by the process that needs them, when it first needs them. A library once loaded stays
// loaded for the life of the process (they keep process-wide state that an unload would leave
// dangling), so the handle has no owner and bound functions stay valid.
// Threads: any (dlopen and dlsym are thread-safe); one binder is used by one thread.

#include <string>

namespace orvo::kernel {

class LibraryBinder {
  public:
    // Loads `soname` through the system loader (RTLD_NOW | RTLD_LOCAL); Ok() is false when it cannot.
    explicit LibraryBinder(const std::string& soname);

    // Sets `slot` to the library's function `name`, or to nullptr (and Ok() false) when it lacks it.
    template <typename Fn>
    void Bind(Fn& slot, const char* name) {
        slot = reinterpret_cast<Fn>(Symbol(name));
    }

    [[nodiscard]] bool Ok() const { return m_error.empty(); }
    // What went wrong first, for the diagnostics log ("libcurl.so.4: cannot open shared object file...").
    const std::string& Error() const { return m_error; }

  private:
    void* Symbol(const char* name);

    void* m_handle = nullptr;
    std::string m_error;
};

}  // namespace orvo::kernel
