#include "common/TerminateSelf.h"

#include <cstdlib>

#include "platform/kernel/Process.h"

void TerminateSelf(uint32_t exit_code) {
    TerminateProcess(GetCurrentProcess(), exit_code);
    std::_Exit(static_cast<int>(exit_code));  // not reached: the process has ended
}
