/*
 * Implements the Windows file-handle calls on top of POSIX descriptors. CreateFileA turns the ANSI
 * path into a native one through NativePath, maps the access and creation values onto open flags,
 * accepts only regular files and stores the descriptor in a FileObject registered in the kernel
 * handle table. ReadFile, WriteFile, SetFilePointerEx and GetFileSizeEx look the handle up again
 * on each call and act on that object's descriptor, so the descriptor stays open until the last
 * shared reference is dropped. Failures are reported through SetLastError with Windows codes,
 * mostly translated from errno.
 */
#include "platform/kernel/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/kernel/CodePage.h"
#include "platform/kernel/FileErrors.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Paths.h"

// Threads: any. A file object owns its descriptor; the handle table keeps it alive while a call on
// another thread still uses it. No lock of our own: the descriptor's position is the kernel's.

namespace {

// Counted below as granting both read and write access, alongside GENERIC_READ and GENERIC_WRITE.
constexpr DWORD kGenericAll = 0x10000000u;

// Owns one open descriptor, the access it was opened for (which LookupForTransfer checks), and an
// optional native path that is removed when the object is destroyed.
class FileObject : public orvo::kernel::KernelObject {
  public:
    FileObject(int fd, bool can_read, bool can_write, std::string delete_on_close)
        : m_fd(fd), m_can_read(can_read), m_can_write(can_write), m_delete_on_close(std::move(delete_on_close)) {}
    // Runs when the last shared reference goes. It closes the descriptor first, then unlinks the
    // path stored for FILE_FLAG_DELETE_ON_CLOSE; an empty path means there is nothing to remove.
    ~FileObject() override {
        ::close(m_fd);
        if (!m_delete_on_close.empty()) ::unlink(m_delete_on_close.c_str());
    }
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    int fd() const { return m_fd; }
    bool can_read() const { return m_can_read; }
    bool can_write() const { return m_can_write; }

  private:
    int m_fd;
    bool m_can_read;
    bool m_can_write;
    std::string m_delete_on_close;
};

// Null when the handle does not name a FileObject, and every caller then fails at once.
std::shared_ptr<FileObject> Lookup(HANDLE file) {
    return orvo::kernel::LookupHandleAs<FileObject>(file);
}

enum class Transfer { Read, Write };

// ReadFile and WriteFile: the file when the call can go ahead (synchronous, a buffer for a non-empty
// transfer, opened for that direction); else nullptr with the last error set.
std::shared_ptr<FileObject> LookupForTransfer(HANDLE file, const void* buffer, DWORD bytes, OVERLAPPED* overlapped,
                                              Transfer transfer) {
    auto object = Lookup(file);
    if (!object) return nullptr;
    // Any OVERLAPPED is refused because transfers here are synchronous. A null buffer is allowed
    // only for a zero-byte transfer.
    if (overlapped || (!buffer && bytes > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!(transfer == Transfer::Write ? object->can_write() : object->can_read())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return object;
}

int OpenNonBlocking(const std::string& native, int flags) {
    // O_NONBLOCK so that a FIFO or device cannot block the open; it is refused below anyway.
    int fd;
    do {
        // Mode 0666 matters only when O_CREAT makes the file, and the process umask narrows it. An
        // open interrupted by a signal (EINTR) is retried.
        fd = ::open(native.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

namespace orvo::file {

std::optional<std::string> NativePath(LPCSTR ansi_path) {
    if (!ansi_path || !*ansi_path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    // With a length of -1 and no output buffer this only measures the conversion.
    // MB_ERR_INVALID_CHARS makes any invalid byte sequence return 0.
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi_path, -1, nullptr, 0) == 0) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    return orvo::path::ToNativePath(ansi_path);
}

}  // namespace orvo::file

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD /*share_mode*/, LPSECURITY_ATTRIBUTES /*security*/, DWORD creation,
                   DWORD flags_and_attributes, HANDLE /*template_file*/) {
    const auto native = orvo::file::NativePath(path);
    if (!native) return INVALID_HANDLE_VALUE;
    const bool can_read = (access & (GENERIC_READ | kGenericAll)) != 0;
    const bool can_write = (access & (GENERIC_WRITE | kGenericAll)) != 0;
    // GENERIC_READ and GENERIC_WRITE together give O_RDWR, GENERIC_WRITE alone gives O_WRONLY, and
    // GENERIC_READ alone or access 0 gives O_RDONLY.
    const int mode = can_read && can_write ? O_RDWR : can_write ? O_WRONLY : O_RDONLY;

    int fd = -1;
    bool existed = false;
    switch (creation) {
        case CREATE_NEW:
            fd = OpenNonBlocking(*native, mode | O_CREAT | O_EXCL);
            break;
        case CREATE_ALWAYS:
        case OPEN_ALWAYS:
            // O_EXCL is tried first so that an existing file shows up as EEXIST instead of being
            // reused unnoticed. Only then is the file reopened, truncated for CREATE_ALWAYS, and
            // `existed` set for ERROR_ALREADY_EXISTS.
            fd = OpenNonBlocking(*native, mode | O_CREAT | O_EXCL);
            if (fd < 0 && errno == EEXIST) {
                existed = true;
                fd = OpenNonBlocking(*native, mode | (creation == CREATE_ALWAYS ? O_TRUNC : 0));
            }
            break;
        case OPEN_EXISTING:
            fd = OpenNonBlocking(*native, mode);
            break;
        case TRUNCATE_EXISTING:
            // Truncation is refused without write access, so O_TRUNC is never combined with
            // O_RDONLY.
            if (!can_write) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            fd = OpenNonBlocking(*native, mode | O_TRUNC);
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    if (fd < 0) {
        orvo::file::SetErrorFromErrno(errno, *native);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Folders, FIFOs and devices are not files to the system code.
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string delete_path = (flags_and_attributes & FILE_FLAG_DELETE_ON_CLOSE) ? *native : std::string();
    HANDLE handle = orvo::kernel::AddHandle(std::make_shared<FileObject>(fd, can_read, can_write, delete_path));
    // The last error is set on success too, which lets a caller tell a newly created file
    // (ERROR_SUCCESS) from an existing one.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, DWORD* bytes_read, OVERLAPPED* overlapped) {
    // Zeroed before any check, so the count holds a defined value after every failure.
    if (bytes_read) *bytes_read = 0;
    auto object = LookupForTransfer(file, buffer, bytes, overlapped, Transfer::Read);
    if (!object) return FALSE;
    auto* out = static_cast<char*>(buffer);
    DWORD done = 0;
    // read may return fewer bytes than asked, so the loop runs until the buffer is full or read
    // returns 0 at end of file. For example, asking for 100 bytes with 40 left returns 40 and then
    // 0, giving TRUE with a count of 40.
    while (done < bytes) {
        const ssize_t n = ::read(object->fd(), out + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetLastError(orvo::file::ErrorFromErrno(errno));
            // Bytes already read before the error are still reported.
            if (bytes_read) *bytes_read = done;
            return FALSE;
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (bytes_read) *bytes_read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, DWORD* bytes_written, OVERLAPPED* overlapped) {
    if (bytes_written) *bytes_written = 0;
    auto object = LookupForTransfer(file, buffer, bytes, overlapped, Transfer::Write);
    if (!object) return FALSE;
    const auto* in = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(object->fd(), in + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 for a non-empty request is reported as a full disk. A partial
        // write simply continues the loop.
        if (n <= 0) {
            SetLastError(n == 0 ? ERROR_DISK_FULL : orvo::file::ErrorFromErrno(errno));
            if (bytes_written) *bytes_written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (bytes_written) *bytes_written = done;
    return TRUE;
}

namespace {

// The new position, or -1 with GetLastError set.
int64_t Seek(HANDLE file, int64_t distance, DWORD method) {
    auto object = Lookup(file);
    if (!object) return -1;
    int whence;
    switch (method) {
        case FILE_BEGIN:
            whence = SEEK_SET;
            break;
        case FILE_CURRENT:
            whence = SEEK_CUR;
            break;
        case FILE_END:
            whence = SEEK_END;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
    }
    const off_t pos = ::lseek(object->fd(), static_cast<off_t>(distance), whence);
    if (pos < 0) {
        // The whence value was checked above, so EINVAL here means the new position would be
        // negative. For example, FILE_BEGIN with -5, or FILE_CURRENT with -10 at position 4.
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : orvo::file::ErrorFromErrno(errno));
        return -1;
    }
    // Success clears the last error as well.
    SetLastError(ERROR_SUCCESS);
    return static_cast<int64_t>(pos);
}

}  // namespace

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position, DWORD method) {
    const int64_t pos = Seek(file, distance.QuadPart, method);
    // A negative value only comes from a Seek failure, because a successful lseek never returns
    // below 0.
    if (pos < 0) return FALSE;
    if (new_position) new_position->QuadPart = pos;
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    auto object = Lookup(file);
    if (!object) return FALSE;
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st {};
    // Uses fstat on the open descriptor, so the size includes bytes written through this handle
    // even if the path has since been renamed or removed.
    if (::fstat(object->fd(), &st) != 0) {
        SetLastError(orvo::file::ErrorFromErrno(errno));
        return FALSE;
    }
    size->QuadPart = static_cast<LONGLONG>(st.st_size);
    return TRUE;
}
