// The main program: the toolkit first, then the start-up, which ends the process itself.
#include "framework/Toolkit.h"
#include "shell/Startup.h"

int main() {
    ToolkitStartup();
    AppStartup();
}
