// The main program. Its start-up grows with the shell; the toolkit starts first of all.
#include <cstdio>

#include "framework/Toolkit.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"

int main() {
    ToolkitStartup();
    std::printf("OrvoPlayer: program folder %s\n", orvo::cp::AnsiToUtf8(orvo::path::ProgramFolder()).c_str());
    return 0;
}
