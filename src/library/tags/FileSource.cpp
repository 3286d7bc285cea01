/*
 * Reads a file through a Win32 handle and serves short positioned reads from one cached window of
 * up to 64 KiB, while reads of a window's size or more go straight to the file. Open opens the
 * file and records its size once, and every later read is clamped to that size. ReadAt checks the
 * window, refills it when needed and copies out, and ReadDirect seeks and then loops over
 * ReadFile. The window and the file pointer belong to the object, so calls on one object must not
 * overlap.
 */
#include "library/tags/FileSource.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/Files.h"
#include "platform/kernel/Handles.h"

namespace orvo::tags {

namespace {
// 64 KiB covers an ID3v1 trailer, an APE footer and its items, or the head of an ID3v2 tag in one read.
constexpr size_t kWindowBytes = 64 * 1024;
}  // namespace

// Owns the raw handle and closes it when destroyed, so every early return in Open releases the
// file.
struct FileSource::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
};

FileSource::FileSource(std::unique_ptr<Handle> handle, uint64_t size) : m_handle(std::move(handle)), m_size(size) {}
FileSource::~FileSource() = default;

std::unique_ptr<FileSource> FileSource::Open(std::string_view path) {
    auto handle = std::make_unique<Handle>();
    // CreateFileA needs a zero-terminated string, which a string_view need not be.
    const std::string zero_terminated(path);
    handle->file =
        CreateFileA(zero_terminated.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle->file == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle->file, &size) || size.QuadPart < 0) return nullptr;
    return std::unique_ptr<FileSource>(new FileSource(std::move(handle), static_cast<uint64_t>(size.QuadPart)));
}

size_t FileSource::ReadDirect(uint64_t offset, void* out, size_t count) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(m_handle->file, to, nullptr, FILE_BEGIN)) return 0;
    size_t done = 0;
    while (done < count) {
        // ReadFile takes a DWORD count, so each request is capped at 2^30 bytes.
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
        DWORD got = 0;
        // A zero count means end of file, so the loop stops and the short total is returned.
        if (!ReadFile(m_handle->file, static_cast<char*>(out) + done, ask, &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}

size_t FileSource::ReadAt(uint64_t offset, void* out, size_t count) {
    if (offset >= m_size || count == 0) return 0;
    // For example, with size 1000, offset 900 and count 500, count becomes 100.
    count = static_cast<size_t>(std::min<uint64_t>(count, m_size - offset));
    // Written as subtractions so nothing overflows; an empty window never contains a non-zero
    // count.
    const bool inside = offset >= m_window_offset && offset - m_window_offset <= m_window.size() &&
                        count <= m_window.size() - (offset - m_window_offset);
    if (!inside) {
        // Large reads bypass the window and leave it as it was.
        if (count >= kWindowBytes) return ReadDirect(offset, out, count);
        // Near the end of the file the window ends at the end, so trailer, footer and items share it.
        uint64_t start = offset;
        // For example, a 10 MiB file read 128 bytes from its end gets start = size - 65536; a file
        // smaller than the window starts at 0.
        if (m_size - offset < kWindowBytes) start = m_size > kWindowBytes ? m_size - kWindowBytes : 0;
        m_window.resize(static_cast<size_t>(std::min<uint64_t>(kWindowBytes, m_size - start)));
        // Shrinks to what was really read; a failed read leaves an empty window.
        m_window.resize(ReadDirect(start, m_window.data(), m_window.size()));
        m_window_offset = start;
        // After a short refill the offset may lie past the bytes held.
        if (offset - start > m_window.size()) return 0;
        count = std::min(count, m_window.size() - static_cast<size_t>(offset - start));
    }
    std::memcpy(out, m_window.data() + (offset - m_window_offset), count);
    return count;
}

}  // namespace orvo::tags
