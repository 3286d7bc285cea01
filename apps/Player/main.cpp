// The companion program. Its start-up grows with the companion code.
#include <cstdio>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"

int main() {
    std::printf("Player: program folder %s\n", orvo::cp::AnsiToUtf8(orvo::path::ProgramFolder()).c_str());
    return 0;
}
