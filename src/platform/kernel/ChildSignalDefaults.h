#pragma once

#include <spawn.h>

namespace orvo::process {

// Spawn attributes under which a started program gets default signal handling and nothing blocked,
// whatever this process has set: the programs block TERM in every thread for the thread that takes
// it, and a blocked mask would otherwise pass on through exec (a browser or dialog that ignores TERM).
// One owner of the attributes; threads: any.
class ChildSignalDefaults {
  public:
    ChildSignalDefaults();
    ~ChildSignalDefaults();
    ChildSignalDefaults(const ChildSignalDefaults&) = delete;
    ChildSignalDefaults& operator=(const ChildSignalDefaults&) = delete;

    const posix_spawnattr_t* get() const { return &m_attributes; }

  private:
    posix_spawnattr_t m_attributes;
};

}  // namespace orvo::process
