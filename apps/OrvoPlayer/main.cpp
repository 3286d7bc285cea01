// The main program. Its start-up grows with the shell; until then it reports where it runs from.
#include <cstdio>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"

int main() {
    std::printf("OrvoPlayer: program folder %s\n", orvo::cp::AnsiToUtf8(orvo::path::ProgramFolder()).c_str());
    return 0;
}
