// The main program: TERM taken in order, the toolkit, then the start-up, which ends the process itself.
#include "framework/Toolkit.h"
#include "platform/kernel/TerminationSignal.h"
#include "shell/AppExit.h"
#include "shell/Startup.h"

int main() {
    // Before any thread starts: a TERM (the session's end) saves and ends the companion as the exit does.
    orvo::process::EndInOrderOnTermination(RequestExitApplication);
    ToolkitStartup();
    AppStartup();
}
