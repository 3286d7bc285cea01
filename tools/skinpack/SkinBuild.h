#pragma once
// Building a skin archive from a manifest: SVG sources are rendered by rsvg-convert (several at a
// time), JPEG and .ico entries are made from the rendered pictures, plain files are taken as they are;
// every file is packed, stored under its CP936 name, and read back to check that it survives.

#include <filesystem>
#include <optional>
#include <string>

#include "Manifest.h"
#include "framework/SkinArchive.h"

namespace orvo::skinpack {

struct BuildOptions {
    std::string rsvg_convert = "rsvg-convert";
    std::filesystem::path work_folder;  // rendered pictures go here; made when missing
    int jobs = 4;
    int jpeg_quality = 90;
    std::string archive_name = "default";
};

// nullopt with a message when a picture cannot be rendered, comes out at another size than the
// manifest says, or a record does not read back as the file that went in.
std::optional<SkinArchive> BuildSkinArchive(const Manifest& manifest, const BuildOptions& options, std::string& error);

// The bytes to a temporary file beside the target, then renamed over it.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string& error);
std::optional<orvo::Bytes> ReadFileBytes(const std::filesystem::path& path);

}  // namespace orvo::skinpack
