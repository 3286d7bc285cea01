/*
 * Sets up spawn attributes that give the child an empty signal mask and the default action for
 * every signal, with both flags set so posix_spawn applies them; the destructor releases them.
 */
#include "platform/kernel/ChildSignalDefaults.h"

#include <signal.h>

namespace orvo::process {

ChildSignalDefaults::ChildSignalDefaults() {
    posix_spawnattr_init(&m_attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&m_attributes, &none);
    posix_spawnattr_setsigdefault(&m_attributes, &all);
    posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

ChildSignalDefaults::~ChildSignalDefaults() {
    posix_spawnattr_destroy(&m_attributes);
}

}  // namespace orvo::process
