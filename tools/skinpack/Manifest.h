#pragma once
// The skin manifest: one archive entry per line, fields separated by " | ":
//   entry name | source file | size | format | style | what it shows
// The entry name is UTF-8 here and CP936 in the archive. Size is WxH (ICO: several, joined by ",";
// "-" for a plain file or text). Format is png, jpeg, ico, file (the bytes as they are) or text936 (a
// UTF-8 text stored in CP936). Style names a CSS file in styles/ that rsvg-convert applies ("-" for
// none). Blank lines and lines starting with "#" are comments.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvo::skinpack {

enum class Format { Png, Jpeg, Ico, File, Text936 };

struct PixelSize {
    int width = 0;
    int height = 0;
};

struct ManifestEntry {
    std::string name;    // UTF-8, as written
    std::string source;  // relative to the manifest's folder
    std::vector<PixelSize> sizes;
    Format format = Format::Png;
    std::string style;  // empty for none
    std::string what;
    int line = 0;
};

struct Manifest {
    std::filesystem::path folder;
    std::vector<ManifestEntry> entries;
};

// nullopt with a message naming the line on a malformed line, a duplicate name, a missing source or
// style file.
std::optional<Manifest> ReadManifest(const std::filesystem::path& file, std::string& error);

}  // namespace orvo::skinpack
