/*
 * Builds test inputs byte by byte: PNG files from a per-pixel colour callback, ICO files that wrap
 * PNG images, skin archives saved under a program folder, and per-process temporary folders.
 * MakePng turns pixels into scanlines, deflates them with zlib and frames them in IHDR, IDAT and
 * IEND chunks through Chunk, which adds each chunk's length and CRC. SolidPng is MakePng with one
 * colour for every pixel. MakeIco writes a header, one 16-byte directory entry per image and then
 * the images, in the same order as the entries.
 */
#include "TestImages.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "framework/SkinArchive.h"
#include "framework/SkinPacking.h"
#include "platform/kernel/CodePage.h"

namespace orvo::test {

namespace {

// Writes the most significant byte first, as PNG stores lengths, sizes and CRCs; 40 becomes 00 00
// 00 28.
void PutU32Be(orvo::Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Writes the least significant byte first, keeping only the low `bytes` bytes; 300 with two bytes
// becomes 2C 01.
void PutLe(orvo::Bytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The CRC covers the four type letters and the data but not the length, so type and data are
// joined in body before the CRC is taken.
void Chunk(orvo::Bytes& out, const char* type, const orvo::Bytes& data) {
    PutU32Be(out, static_cast<std::uint32_t>(data.size()));
    orvo::Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutU32Be(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

}  // namespace

orvo::Bytes MakePng(int width, int height, const PixelFn& pixel) {
    orvo::Bytes raw;
    for (int y = 0; y < height; ++y) {
        // Each row takes 1 + 4 * width bytes, so a 40 x 20 picture gives 20 * 161 = 3220 raw bytes
        // before compression.
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = pixel(x, y);
            // Reorders 0xAARRGGBB into the R, G, B, A byte order of an RGBA row; 0x800000FF
            // becomes 00 00 FF 80.
            raw.push_back(static_cast<std::uint8_t>(c >> 16));
            raw.push_back(static_cast<std::uint8_t>(c >> 8));
            raw.push_back(static_cast<std::uint8_t>(c));
            raw.push_back(static_cast<std::uint8_t>(c >> 24));
        }
    }
    // compressBound gives the largest possible output, and compress writes the real size back into
    // packed_size, which the resize then keeps.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    orvo::Bytes packed(packed_size);
    compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packed_size);

    orvo::Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    orvo::Bytes header;
    PutU32Be(header, static_cast<std::uint32_t>(width));
    PutU32Be(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return png;
}

orvo::Bytes SolidPng(int width, int height, std::uint32_t argb) {
    return MakePng(width, height, [argb](int, int) { return argb; });
}

orvo::Bytes MakeIco(const std::vector<IcoEntry>& entries) {
    orvo::Bytes ico;
    PutLe(ico, 0, 2);
    PutLe(ico, 1, 2);
    PutLe(ico, static_cast<std::uint32_t>(entries.size()), 2);
    // Images start after the 6-byte header and the 16-byte entries; with two entries the first PNG
    // sits at 38 and the second at 38 plus the first's size.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    for (const IcoEntry& entry : entries) {
        // The width byte is written for both width and height, so every entry is square, and a
        // width of 256 truncates to 0.
        ico.push_back(static_cast<std::uint8_t>(entry.width));
        ico.push_back(static_cast<std::uint8_t>(entry.width));
        ico.push_back(0);
        ico.push_back(0);
        PutLe(ico, 1, 2);
        PutLe(ico, 32, 2);
        PutLe(ico, static_cast<std::uint32_t>(entry.png.size()), 4);
        PutLe(ico, offset, 4);
        offset += static_cast<std::uint32_t>(entry.png.size());
    }
    // Images are appended in directory order, matching the offsets written above.
    for (const IcoEntry& entry : entries) ico.insert(ico.end(), entry.png.begin(), entry.png.end());
    return ico;
}

void WriteSkinArchive(const std::string& folder, const std::vector<std::pair<std::string, orvo::Bytes>>& files) {
    SkinArchive archive;
    for (const auto& [name, bytes] : files) {
        // Names are converted from UTF-8 to the ANSI code page, and each file's bytes go through
        // PackRecordData before they become a record.
        archive.AddRecord(orvo::cp::Utf8ToAnsi(name), *orvo::skin::PackRecordData(bytes));
    }
    std::filesystem::create_directories(folder + "/Bin/res");
    const orvo::Bytes saved = archive.SaveBytes();
    std::ofstream(folder + "/Bin/res/index.skn", std::ios::binary)
        .write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
}

std::string MakeTempFolder(const std::string& tag) {
    // The process id keeps test processes from sharing a folder, and remove_all clears anything
    // left by an earlier run with the same tag and id.
    const auto folder = std::filesystem::temp_directory_path() / ("orvo-" + tag + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

}  // namespace orvo::test
