/*
 * Lists and extracts the records of a skin archive, numbered from 1 to Count. EntryPath turns a
 * stored code page 936 name into a UTF-8 relative path and refuses names that could not be placed
 * safely below a folder. ExtractArchive writes each usable record and counts the rest as skipped.
 * It stops at the first write failure, and files written before that stay on disk.
 */
#include "ArchiveTool.h"

#include "SkinBuild.h"
#include "platform/kernel/CodePage.h"

namespace orvo::skinpack {

void ListArchive(const SkinArchive& archive, std::ostream& out) {
    out << "archive \"" << orvo::cp::AnsiToUtf8(archive.Name()) << "\", " << archive.Count() << " entries\n";
    for (int i = 1; i <= archive.Count(); ++i) {
        const SkinArchiveQuery query{.index = i};
        const orvo::Bytes file = archive.RecordData(query);
        out << i << "\t" << archive.RecordKeyA(query) << "\t" << archive.RecordKeyB(query) << "\t";
        // Data that comes back empty, including a record with no bytes, is shown as damaged.
        if (file.empty()) {
            out << "damaged";
        } else {
            out << file.size();
        }
        out << "\t" << orvo::cp::AnsiToUtf8(archive.RecordName(query)) << "\n";
    }
}

std::optional<std::filesystem::path> EntryPath(std::string_view cp936_name) {
    const std::string name = orvo::cp::AnsiToUtf8(cp936_name);
    std::filesystem::path path;
    size_t from = 0;
    // Using <= lets the text after the last separator be handled. "\icons\logo.png" gives the
    // parts "", "icons" and "logo.png", while "a/" or "a//b" end in an empty part and are refused.
    while (from <= name.size()) {
        size_t end = name.find_first_of("\\/", from);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(from, end - from);
        // A leading separator gives an empty first part; any other empty part is refused.
        if (part.empty() && from != 0) return std::nullopt;
        if (part == "." || part == ".." || part.find(':') != std::string::npos) return std::nullopt;
        if (!part.empty()) path /= part;
        from = end + 1;
    }
    // An empty name, or one made only of a leading separator, leaves the path empty and is
    // refused.
    if (path.empty() || !path.is_relative()) return std::nullopt;
    return path;
}

bool ExtractArchive(const SkinArchive& archive, const std::filesystem::path& folder, int& skipped, std::string& error) {
    skipped = 0;
    for (int i = 1; i <= archive.Count(); ++i) {
        const SkinArchiveQuery query{.index = i};
        const std::optional<std::filesystem::path> relative = EntryPath(archive.RecordName(query));
        const orvo::Bytes file = archive.RecordData(query);
        // Empty data is skipped as well, so zero-byte files are never written.
        if (!relative || file.empty()) {
            ++skipped;
            continue;
        }
        const std::filesystem::path target = folder / *relative;
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec || !WriteFileAtomically(target, file, error)) {
            if (ec) error = target.parent_path().string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace orvo::skinpack
