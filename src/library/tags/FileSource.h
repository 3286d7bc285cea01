#pragma once
// A ByteSource over a file opened for reading with full sharing (a song being played can be read).
// Reads go through a small window so that the many short reads of a tag walk cost few system
// calls. Threads: one call on one thread; each call opens its own file.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "library/tags/ByteSource.h"

namespace orvo::tags {

class FileSource final : public ByteSource {
  public:
    // The file at `path` (code-page text, "\" or "/" separators); nullptr when it cannot be opened.
    static std::unique_ptr<FileSource> Open(std::string_view path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    uint64_t Size() const override { return m_size; }
    size_t ReadAt(uint64_t offset, void* out, size_t count) override;

  private:
    struct Handle;
    FileSource(std::unique_ptr<Handle> handle, uint64_t size);
    size_t ReadDirect(uint64_t offset, void* out, size_t count);

    std::unique_ptr<Handle> m_handle;
    uint64_t m_size;
    std::string m_window;  // bytes of the file from m_window_offset on
    uint64_t m_window_offset = 0;
};

}  // namespace orvo::tags
