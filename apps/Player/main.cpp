// The companion program: the toolkit first, then its start-up, which runs until the process ends.
#include "companion/CompanionStartup.h"
#include "framework/Toolkit.h"

int main() {
    ToolkitStartup();
    CompanionStartup();
    return 0;
}
