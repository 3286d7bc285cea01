#include "platform/kernel/WinTypes.h"

namespace {
// Initial-exec, as the audio library that carries this code is loaded at run time (see its error code).
[[gnu::tls_model("initial-exec")]] thread_local DWORD t_last_error = 0;
}  // namespace

DWORD GetLastError() {
    return t_last_error;
}
void SetLastError(DWORD code) {
    t_last_error = code;
}
