#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (ending with ctest's summary line).
# Under CI (CI set) a second build with AddressSanitizer and UndefinedBehaviorSanitizer runs the
# same tests first, on machines with at least 4 cores (ORVO_SANITIZE=0 skips it, =1 forces it).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh"
jobs="${JOBS:-$(nproc)}"

# Every test runs on a session bus of its own (dbus-run-session), so none reaches the desktop's bus
# or shows a notification on a developer's screen; tests that need the desktop's services start
# private buses with stand-ins themselves.
session=()
command -v dbus-run-session >/dev/null && session=(dbus-run-session --)

sanitize="${ORVO_SANITIZE:-}"
if [[ -z "$sanitize" ]]; then
  sanitize=0
  [[ -n "${CI:-}" && $(nproc) -ge 4 ]] && sanitize=1
fi
if [[ "$sanitize" == 1 ]]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  if [[ ! -f "$here/build-asan/CMakeCache.txt" ]]; then
    cmake -S "$here" -B "$here/build-asan" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DENABLE_ASAN=ON -DENABLE_UBSAN=ON -DORVO_BUILD_BENCH=OFF
  fi
  cmake --build "$here/build-asan" --parallel "$jobs"
  echo "test.sh: the tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  (cd "$here/build-asan" &&
    LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "${session[@]}" ctest --output-on-failure --parallel "$jobs" --timeout 600 "$@")
fi

cd "$here/build"
"${session[@]}" ctest --output-on-failure --parallel "$jobs" "$@"
