/*
 * Formats each present as one line into a held buffer and writes the buffer to the trace file
 * under m_mutex. OfProcess opens the process-wide trace once from the environment and registers an
 * end hook so held lines still reach the file. Add decides when to write, and WriteHeld loops
 * until every byte is out or a write fails.
 */
#include "platform/display/PresentTrace.h"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/display/Backend.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Process.h"

namespace orvo::display {
namespace {

constexpr long long kWriteEveryNs = 1'000'000'000;
constexpr size_t kMostHeldBytes = 64 * 1024;

// Set only by OfProcess once the file is open; the end hook writes through it.
PresentTrace* s_process_trace = nullptr;

void WriteProcessTrace() {
    if (s_process_trace) s_process_trace->Write();
}

}  // namespace

PresentTrace::PresentTrace(const char* path) : m_file(::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)) {
    if (!m_file) OrvoLog("display", "the present trace %s cannot be opened (%s)", path, std::strerror(errno));
}

PresentTrace* PresentTrace::OfProcess() {
    // Static initialisation runs the lambda once; a failed open caches null, so later calls never
    // retry.
    static PresentTrace* const trace = []() -> PresentTrace* {
        const char* path = std::getenv(kPresentTraceVariable);
        if (!path || !*path) return nullptr;
        auto* opened = new PresentTrace(path);  // lives until the process ends
        if (!opened->Open()) {
            delete opened;
            return nullptr;
        }
        s_process_trace = opened;
        process::AtOwnEnd(&WriteProcessTrace);
        return opened;
    }();
    return trace;
}

void PresentTrace::Add(long long ns, int left, int top, int right, int bottom, const std::string& class_name,
                       bool first_present) {
    // Numbers by to_chars: a formatted print was most of a line's cost, once per present.
    char numbers[96];
    char* end = numbers;
    const auto put = [&](auto value) {
        // The buffer fits the worst case: 19 digits plus a sign plus a space for ns (21), and 12
        // for each of four ints, 69 of 96 bytes.
        end = std::to_chars(end, numbers + sizeof numbers, value).ptr;
        *end++ = ' ';
    };
    put(ns);
    for (const int value : {left, top, right, bottom}) put(value);
    std::lock_guard lock(m_mutex);
    m_held.append(numbers, static_cast<size_t>(end - numbers));
    m_held.append(class_name);
    m_held.push_back('\n');
    // m_written_ns starts at 0, so the first present past one second of uptime also writes.
    if (first_present || ns - m_written_ns >= kWriteEveryNs || m_held.size() >= kMostHeldBytes) {
        m_written_ns = ns;
        WriteHeld();
    }
}

void PresentTrace::Write() {
    std::lock_guard lock(m_mutex);
    WriteHeld();
}

void PresentTrace::WriteHeld() {
    size_t done = 0;
    while (done < m_held.size()) {
        const ssize_t put = ::write(m_file.get(), m_held.data() + done, m_held.size() - done);
        // An interrupted write is retried; zero or any other error logs and drops the rest.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            OrvoLog("display", "the present trace lost %zu bytes (%s)", m_held.size() - done, std::strerror(errno));
            break;
        }
        done += static_cast<size_t>(put);
    }
    // Cleared even after a failed write, so a broken file never makes the buffer grow.
    m_held.clear();
}

}  // namespace orvo::display
