// Placeholder until the sdl backend lands: SDL is reported unavailable, so `headless` is used.

#include "platform/display/Backend.h"

namespace orvo::display {

std::unique_ptr<Backend> MakeSdl() { return nullptr; }

}  // namespace orvo::display
