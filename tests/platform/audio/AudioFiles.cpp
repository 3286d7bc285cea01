/*
 * Builds the sound files the audio tests read: it runs ffmpeg through the shell to render sines
 * and other aevalsrc signals, writes hand-made bytes (MIDI, silent MP3 frames, noise, tiny PNGs),
 * and splices a cover picture into existing FLAC, MP3, Ogg and MP4 files. Every file goes into one
 * temporary folder, created on the first AudioTempDir call and removed when its static TempDir is
 * destroyed at exit. SoundFile and SineFileWith share a mutex, and SoundFile remembers the path
 * for each distinct request. The Ogg helpers split pages, rebuild the header pages and recompute
 * checksums, and OggPagesHold reuses them to check output.
 */
#include "AudioFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

namespace orvo::testing {

namespace {

// Owns one folder made by mkdtemp. If mkdtemp fails, path stays empty and the destructor removes
// nothing.
struct TempDir {
    std::string path;
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "orvo-audio-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, so it needs the string's
        // writable data.
        if (::mkdtemp(templ.data())) path = templ;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps remove_all from throwing inside a destructor.
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// Serialises SoundFile and SineFileWith, so two threads neither run ffmpeg for the same path nor
// touch SoundFile's cache at once.
std::mutex s_mutex;

// Most significant byte first: Be32(1000) gives 00 00 03 E8.
std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Least significant byte first, as Ogg fields, RIFF and Vorbis comment lengths use: Le32(1000)
// gives E8 03 00 00.
std::string Le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// Inverse of Le32. The caller keeps at + 3 inside s. The top byte is widened to uint32_t before
// its shift by 24, so it cannot reach the sign bit of an int.
uint32_t ReadLe32(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

// Standard base64 with '=' padding. Each 3-byte group becomes a 24-bit value read as four 6-bit
// digits. In a last group of n < 3 bytes the missing bytes count as zero and only n + 1 digits are
// kept. For example, "A" (0x41) gives v = 0x410000 and digits 16 and 16, so the output is "QQ==".
std::string Base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The exact output length: ceil(size / 3) groups of four characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
        for (size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// A FLAC picture block's body: front cover, image/png, no description, the size from a PNG's header
// (else 1000 x 1000), 24-bit colour, then the picture.
std::string PictureBlock(const std::string& picture) {
    const std::string mime = "image/png";
    // Bytes 16 to 23 of a PNG are its header chunk's big-endian width and height, copied as they
    // are. 24 bytes is the least input that holds them.
    const std::string size =
        picture.size() >= 24 && picture.starts_with("\x89PNG") ? picture.substr(16, 8) : Be32(1000) + Be32(1000);
    return Be32(3) + Be32(static_cast<uint32_t>(mime.size())) + mime + Be32(0) + size + Be32(24) + Be32(0) +
           Be32(static_cast<uint32_t>(picture.size())) + picture;
}

// One parsed page. It keeps only what OggPageBytes writes back: the sequence number and checksum
// are dropped because output pages are renumbered and summed again. Flag bit 1 marks a page that
// continues a packet. lacing is the segment table, and body is the segments joined together.
struct OggPage {
    uint8_t flags = 0;
    uint64_t granule = 0;
    uint32_t serial = 0;
    std::string lacing;
    std::string body;
};

// Ogg's CRC-32: bits fed most significant first, starting from zero, with no final inversion. The
// page's own checksum field must be zero while it is summed.
uint32_t OggChecksum(const std::string& page) {
    uint32_t crc = 0;
    for (const char c : page) {
        crc ^= static_cast<uint32_t>(static_cast<uint8_t>(c)) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Every page of `data`, or none when it is not whole pages to the end.
std::vector<OggPage> OggPages(const std::string& data) {
    std::vector<OggPage> pages;
    size_t at = 0;
    while (at < data.size()) {
        // 27 bytes is the fixed header up to and including the segment-count byte. A short tail or
        // a missing capture pattern rejects the whole input.
        if (data.size() - at < 27 || data.compare(at, 4, "OggS") != 0) return {};
        OggPage page;
        page.flags = static_cast<uint8_t>(data[at + 5]);
        // The 64-bit granule position at offset 6, joined from two little-endian halves.
        page.granule = ReadLe32(data, at + 6) | uint64_t{ReadLe32(data, at + 10)} << 32;
        page.serial = ReadLe32(data, at + 14);
        const size_t segments = static_cast<uint8_t>(data[at + 26]);
        // These checks compare against the bytes left rather than adding to at, so the
        // subtractions stay valid given the 27-byte check above.
        if (data.size() - at - 27 < segments) return {};
        page.lacing = data.substr(at + 27, segments);
        size_t size = 0;
        // The body length is the sum of the lacing values: 255, 255, 10 gives 520 bytes.
        for (const char v : page.lacing) size += static_cast<uint8_t>(v);
        if (data.size() - at - 27 - segments < size) return {};
        page.body = data.substr(at + 27 + segments, size);
        pages.push_back(std::move(page));
        at += 27 + segments + size;
    }
    return pages;
}

std::string OggPageBytes(const OggPage& page, uint32_t sequence) {
    // The explicit length keeps the NUL version byte, which a plain literal would end before.
    std::string out = std::string("OggS\0", 5) + static_cast<char>(page.flags) +
                      Le32(static_cast<uint32_t>(page.granule)) + Le32(static_cast<uint32_t>(page.granule >> 32)) +
                      Le32(page.serial) + Le32(sequence) + Le32(0) + static_cast<char>(page.lacing.size()) +
                      page.lacing + page.body;
    // The checksum is taken while bytes 22 to 25 still hold Le32(0), then written over them.
    const std::string crc = Le32(OggChecksum(out));
    out.replace(22, 4, crc);
    return out;
}

// The Ogg file `sound` with `picture` in its comment header (Vorbis, Opus) or in a picture block of its
// own (FLAC); its header pages written anew and the pages after them numbered on.
std::string OggWithPicture(const std::string& sound, const std::string& picture) {
    const std::vector<OggPage> pages = OggPages(sound);
    if (pages.size() < 3) return {};
    OggPage first = pages[0];
    const bool vorbis = first.body.starts_with("\x01vorbis");
    const bool opus = first.body.starts_with("OpusHead");
    // In the FLAC mapping, bytes 7 and 8 of the first packet hold the big-endian count of header
    // packets after it, so header_count adds one for the first packet itself.
    const bool flac = first.body.starts_with("\177FLAC") && first.body.size() >= 9;
    // Vorbis has identification, comment and setup packets. Opus has OpusHead and OpusTags.
    size_t header_count = vorbis ? 3 : opus ? 2 : 0;
    if (flac) header_count = 1 + (static_cast<uint8_t>(first.body[7]) << 8 | static_cast<uint8_t>(first.body[8]));
    // The header packets, which end on a page of their own.
    std::vector<std::string> packets;
    std::string packet;
    size_t page = 0;
    // The loop stops after the page on which the last header packet ends, leaving page at the
    // first audio page.
    for (; page < pages.size() && packets.size() < header_count; ++page) {
        size_t at = 0;
        for (const char c : pages[page].lacing) {
            const auto v = static_cast<uint8_t>(c);
            packet += pages[page].body.substr(at, v);
            at += v;
            // A lacing value under 255 ends a packet. A value of 255 carries the packet on, across
            // pages if needed.
            if (v < 255) packets.push_back(std::exchange(packet, {}));
        }
    }
    // Rejects unless the headers end exactly where a page ends: leftover or extra packet data on
    // that page would be lost, because later pages are copied unchanged.
    if (header_count == 0 || packets.size() != header_count || !packet.empty()) return {};
    if (flac) {
        // A picture block of its own after the stream information; one header packet more.
        const std::string picture_block = PictureBlock(picture);
        std::string block = Be32(static_cast<uint32_t>(picture_block.size())) + picture_block;
        // Overwriting the size's top byte leaves a 24-bit length with block type 6 and the
        // last-block flag clear. A picture block of 16 MB or more loses its upper size bits.
        block[0] = 6;
        // The picture becomes packet 1, right after the first packet, so the stream information
        // stays first.
        packets.insert(packets.begin() + 1, block);
        // header_count already counts the first packet, so it equals the old field plus one: a
        // field of 1 gives header_count 2, which is written back.
        first.body[7] = static_cast<char>(header_count >> 8);
        first.body[8] = static_cast<char>(header_count);
    } else {
        const std::string magic = vorbis ? std::string("\x03vorbis") : std::string("OpusTags");
        const std::string& old = packets[1];
        // A comment header is the magic, a little-endian vendor length, the vendor, then a field
        // count and the fields.
        if (!old.starts_with(magic) || old.size() < magic.size() + 4) return {};
        const std::string vendor = old.substr(magic.size() + 4, ReadLe32(old, magic.size()));
        // Only the vendor is carried over. The rebuilt header holds exactly the two fields below
        // and drops the file's old comments.
        std::string comment = magic + Le32(static_cast<uint32_t>(vendor.size())) + vendor + Le32(2);
        for (const std::string& field :
             {std::string("TITLE=Cover"), "METADATA_BLOCK_PICTURE=" + Base64(PictureBlock(picture))}) {
            comment += Le32(static_cast<uint32_t>(field.size())) + field;
        }
        // The Vorbis comment packet ends with a framing byte of 1. Opus has none.
        if (vorbis) comment += '\x01';
        packets[1] = comment;
    }

    std::string lacing;
    std::string body;
    // Packets from index 1 on are laid out again; the first packet keeps a page of its own. A
    // packet of n bytes takes n / 255 values of 255 and then n % 255. So 600 bytes gives 255, 255,
    // 90, and exactly 510 bytes ends with a 0.
    for (size_t i = 1; i < packets.size(); ++i) {
        lacing.append(packets[i].size() / 255, static_cast<char>(255));
        lacing += static_cast<char>(packets[i].size() % 255);
        body += packets[i];
    }
    std::string out = OggPageBytes(first, 0);
    uint32_t sequence = 1;
    size_t at = 0;
    // A page holds at most 255 lacing values, so the table is cut into runs of 255.
    for (size_t segment = 0; segment < lacing.size(); segment += 255) {
        OggPage header;
        header.serial = first.serial;
        // Flag 1 (continued) when the previous run ended on 255, which means a packet crosses this
        // page break.
        header.flags = segment > 0 && lacing[segment - 1] == static_cast<char>(255) ? 1 : 0;
        header.lacing = lacing.substr(segment, 255);
        const bool completes = header.lacing.find_first_not_of(static_cast<char>(255)) != std::string::npos;
        // A page on which no packet ends carries granule -1. Header pages that end a packet carry
        // 0.
        header.granule = completes ? 0 : ~uint64_t{0};
        size_t size = 0;
        for (const char v : header.lacing) size += static_cast<uint8_t>(v);
        header.body = body.substr(at, size);
        at += size;
        out += OggPageBytes(header, sequence++);
    }
    // Audio pages keep their content but take the next sequence numbers. OggPageBytes recomputes
    // their checksums to match.
    for (; page < pages.size(); ++page) out += OggPageBytes(pages[page], sequence++);
    return out;
}

// Inverse of Be32, with the same range precondition as ReadLe32.
uint32_t ReadBe32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 | static_cast<uint8_t>(s[at + 1]) << 16 |
           static_cast<uint8_t>(s[at + 2]) << 8 | static_cast<uint8_t>(s[at + 3]);
}

// The MP4 file `sound` (as ffmpeg writes it: 32-bit box sizes, the movie box after the sound data) with
// an iTunes cover item holding `picture` at the end of moov/udta/meta/ilst; the boxes around it grow.
std::string Mp4WithPicture(const std::string& sound, const std::string& picture) {
    std::string out = sound;
    std::vector<size_t> parents;  // where moov, udta, meta and ilst start
    size_t from = 0;
    size_t end = out.size();
    // Descends moov, udta, meta and ilst in turn, each search limited to its parent's span.
    for (const char* type : {"moov", "udta", "meta", "ilst"}) {
        size_t at = from;
        while (at + 8 <= end && out.compare(at + 4, 4, type) != 0) at += ReadBe32(out, at);
        if (at + 8 > end) return {};
        parents.push_back(at);
        // meta is a full box: 4 bytes of version and flags come before its children.
        from = at + 8 + (std::string_view(type) == "meta" ? 4 : 0);  // ffmpeg writes ISO's full meta box
        end = at + ReadBe32(out, at);
    }
    // Inserting shifts every byte after end. This is only allowed when ilst or moov ends the file,
    // so the sound data before moov keeps its offsets.
    if (end != out.size() && parents[0] + ReadBe32(out, parents[0]) != out.size()) return {};
    // A data box: size, "data", a type word and a locale word, then the picture. The 16 counts the
    // 8-byte box header plus those two words.
    const std::string data = Be32(static_cast<uint32_t>(16 + picture.size())) + "data" + Be32(14) + Be32(0) + picture;
    const std::string item = Be32(static_cast<uint32_t>(8 + data.size())) + "covr" + data;
    out.insert(end, item);
    // Each ancestor grows by the item's size. A 1000-byte picture makes data 1016 bytes and the
    // item 1024, and moov, udta, meta and ilst each grow by 1024.
    for (const size_t at : parents) out.replace(at, 4, Be32(ReadBe32(out, at) + static_cast<uint32_t>(item.size())));
    return out;
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string PictureBytes(size_t size) {
    // Seeded by the size, so equal sizes always give the same bytes.
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    // Overwrites at most the first four bytes. A 2-byte picture gets only the first two marker
    // bytes.
    bytes.replace(0, std::min<size_t>(4, size), std::string("\xFF\xD8\xFF\xE0", 4), 0, std::min<size_t>(4, size));
    return bytes;
}

bool OggPagesHold(const std::string& bytes) {
    // OggPages has already rejected anything that is not whole pages. Each page is cut again from
    // the original bytes because OggPage drops the stated checksum.
    const std::vector<OggPage> pages = OggPages(bytes);
    if (pages.empty()) return false;
    size_t at = 0;
    for (const OggPage& page : pages) {
        const size_t size = 27 + page.lacing.size() + page.body.size();
        std::string copy = bytes.substr(at, size);
        const uint32_t stated = ReadLe32(copy, 22);
        // The checksum field is zeroed before summing, as it was when it was written.
        copy.replace(22, 4, Le32(0));
        if (OggChecksum(copy) != stated) return false;
        at += size;
    }
    return true;
}

const std::string& AudioTempDir() {
    // A function-local static: the folder is made on the first call and removed during static
    // destruction at exit.
    static TempDir dir;
    return dir.path;
}

// Replaces any file of the same name. Write errors are not reported.
std::string WriteTempFile(const std::string& name, const std::string& bytes) {
    const std::string path = AudioTempDir() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
}

std::string PngClaiming(uint32_t width, uint32_t height) {
    // The decoders do not check chunk CRCs by default; they are left zero.
    auto chunk = [](const std::string& type, const std::string& data) {
        return Be32(static_cast<uint32_t>(data.size())) + type + data + std::string(4, '\0');
    };
    // 13 header bytes: width, height, then five bytes of format.
    const std::string header = Be32(width) + Be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string pixels("\x78\x9C\x63\x00\x00\x00\x01\x00", 8);  // zlib stream of one zero byte
    // 65 bytes in all: 8 of signature, then 12 of framing per chunk around 13, 8 and 0 bytes of
    // data.
    return "\x89PNG\r\n\x1A\n" + chunk("IHDR", header) + chunk("IDAT", pixels) + chunk("IEND", "");
}

std::string WithCoverPicture(const std::string& sound_path, const std::string& picture) {
    const std::string sound = ReadWholeFile(sound_path);
    const std::string extension = std::filesystem::path(sound_path).extension().string();
    std::string out;
    if (extension == ".flac") {
        constexpr size_t kStreamInfoEnd = 4 + 4 + 34;  // marker, block header, stream information
        if (sound.size() < kStreamInfoEnd || sound.compare(0, 4, "fLaC") != 0) return {};
        // The stream information keeps its place; the picture takes over its "last block" flag. The
        // block's size field holds 24 bits.
        const char last = static_cast<char>(sound[4] & 0x80);
        const std::string picture_block = PictureBlock(picture);
        std::string block = Be32(static_cast<uint32_t>(picture_block.size())) + picture_block;
        // The picture block inherits the stream information's last flag. If the stream information
        // was the only block, 0x80 becomes 0x00 on it and the picture's first byte is 0x86.
        block[0] = static_cast<char>(6 | last);
        out = sound.substr(0, 4) + static_cast<char>(sound[4] & 0x7F) + sound.substr(5, kStreamInfoEnd - 5) + block +
              sound.substr(kStreamInfoEnd);
    } else if (extension == ".mp3") {
        // APIC body: encoding 0, MIME type and NUL, picture type 3, an empty description's NUL,
        // then the data. That makes 14 bytes before the picture.
        const std::string body = std::string("\0image/png\0\x03\0", 14) + picture;
        // An ID3v2.3 frame header: id, a plain 32-bit size of the body, and two flag bytes.
        const std::string frame = "APIC" + Be32(static_cast<uint32_t>(body.size())) + std::string(2, '\0') + body;
        const auto n = static_cast<uint32_t>(frame.size());
        // The tag size is synchsafe, 7 bits per byte, and counts only what follows the 10-byte tag
        // header. n = 1000 gives 0, 0, 7, 0x68.
        const std::string size{static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
                               static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
        out = std::string("ID3\x03\x00\x00", 6) + size + frame + sound;
    } else if (extension == ".ogg" || extension == ".opus") {
        out = OggWithPicture(sound, picture);
    } else if (extension == ".m4a") {
        out = Mp4WithPicture(sound, picture);
    }
    // An unknown extension or a failed splice writes nothing.
    if (out.empty()) return {};
    // The name includes the picture's size, so different picture sizes on one sound give separate
    // files.
    return WriteTempFile(
        "cover-" + std::to_string(picture.size()) + "-" + std::filesystem::path(sound_path).filename().string(), out);
}

std::string SoundFile(const std::string& extension, const std::string& expression, double seconds, int channels,
                      int rate) {
    std::lock_guard lock(s_mutex);
    // Maps each full request to its path. Failures are not stored, so a later identical call runs
    // ffmpeg again.
    static std::map<std::string, std::string> made;
    const std::string key = expression + "|" + std::to_string(seconds) + "|" + std::to_string(channels) + "|" +
                            std::to_string(rate) + "." + extension;
    if (auto it = made.find(key); it != made.end()) return it->second;
    // Numbered by the cache's size, so each new key gets a new file.
    const std::string path = AudioTempDir() + "/sound-" + std::to_string(made.size()) + "." + extension;
    std::string codec;
    // Other extensions use ffmpeg's default codec for the container.
    if (extension == "wma") codec = "-c:a wmav2";
    if (extension == "mp3") codec = "-c:a libmp3lame -b:a 192k";
    const bool per_channel = expression.find('|') != std::string::npos;
    // ffmpeg takes the channel count from the number of '|'-separated expressions, so "sin(t)"
    // becomes "sin(t)|sin(t)" for stereo.
    const std::string exprs = channels == 1 || per_channel ? expression : expression + "|" + expression;
    char command[1024];
    std::snprintf(command, sizeof command,
                  "ffmpeg -v error -nostdin -y -f lavfi -i 'aevalsrc=exprs=%s:s=%d:d=%g' %s '%s' >/dev/null 2>&1",
                  exprs.c_str(), rate, seconds, codec.c_str(), path.c_str());
    // Success is judged by ffmpeg's exit status alone, since its output is discarded.
    if (std::system(command) != 0) return {};
    made[key] = path;
    return path;
}

std::string SineFileWith(const std::string& name, const std::string& output_options, double seconds) {
    std::lock_guard lock(s_mutex);
    const std::string path = AudioTempDir() + "/" + name;
    // Reuse goes by the file existing: a name made before is returned as it is, whatever the
    // options or seconds.
    if (std::filesystem::exists(path)) return path;
    char command[1024];
    std::snprintf(command, sizeof command,
                  "ffmpeg -v error -nostdin -y -f lavfi -i 'aevalsrc=exprs=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):"
                  "s=44100:d=%g' %s '%s' >/dev/null 2>&1",
                  seconds, output_options.c_str(), path.c_str());
    if (std::system(command) != 0) return {};
    return path;
}

std::string SineFile(const std::string& extension, double seconds, int frequency, double amplitude, int channels,
                     int rate) {
    char expr[96];
    // The fixed format gives equal parameters an identical expression, for example
    // "0.500000*sin(2*PI*1000*t)", so they hit SoundFile's cache.
    std::snprintf(expr, sizeof expr, "%.6f*sin(2*PI*%d*t)", amplitude, frequency);
    return SoundFile(extension, expr, seconds, channels, rate);
}

std::string GarbageFile(size_t bytes) {
    // Fixed seed: the same bytes each time for a given size. The name is always garbage.mp3, so
    // each call replaces the previous file.
    std::mt19937 random(1234);
    std::string data(bytes, '\0');
    for (char& c : data) c = static_cast<char>(random() & 0xFF);
    return WriteTempFile("garbage.mp3", data);
}

std::string MidiFile(double seconds) {
    // 480 ticks per quarter note at 120 bpm: 960 ticks a second.
    const auto total = static_cast<uint32_t>(seconds * 960);
    std::string track;
    // MIDI variable-length quantity: 7 bits per byte, most significant group first, bit 7 set on
    // all but the last byte. 480 gives 0x83 0x60.
    auto var = [&](uint32_t v) {
        char buf[5];
        int n = 0;
        buf[n++] = static_cast<char>(v & 0x7F);
        while (v >>= 7) buf[n++] = static_cast<char>((v & 0x7F) | 0x80);
        while (n--) track += buf[n];
    };
    auto bytes = [&](std::initializer_list<int> b) {
        for (int x : b) track += static_cast<char>(x);
    };
    var(0);
    bytes({0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // tempo 500000 us per quarter
    var(0);
    bytes({0xC0, 0x00});  // piano
    const uint32_t notes = 4;
    // Four equal notes, with any leftover ticks dropped: 1 s gives 960 ticks and 240 per note.
    const uint32_t each = total / notes;
    for (uint32_t i = 0; i < notes; ++i) {
        var(0);
        // Note on, channel 0, pitches 60, 64, 68 and 72, velocity 100. The matching note off
        // follows after each's ticks.
        bytes({0x90, 60 + static_cast<int>(i) * 4, 100});
        var(each);
        bytes({0x80, 60 + static_cast<int>(i) * 4, 0});
    }
    var(0);
    // The end-of-track meta event that every MIDI track must end with.
    bytes({0xFF, 0x2F, 0x00});
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // Header: format 0, one track, 480 ticks per quarter note.
    std::string file = "MThd" + be32(6) + std::string("\x00\x00\x00\x01\x01\xE0", 6) + "MTrk" +
                       be32(static_cast<uint32_t>(track.size())) + track;
    return WriteTempFile("tune.mid", file);
}

std::string SilentMp3Frames(const std::vector<int>& kbps) {
    static constexpr int kRates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    std::string out;
    for (const int rate : kbps) {
        // The position in the table plus one, since index 0 is free format. A rate not in the
        // table gives 15.
        const int index = static_cast<int>(std::find(std::begin(kRates), std::end(kRates), rate) - kRates) + 1;
        // Frame length is 144 × bit rate / sample rate, truncated: 128 kbps gives 417 bytes.
        const size_t size = static_cast<size_t>(144 * rate * 1000 / 44100);
        std::string frame(size, '\0');
        frame[0] = '\xFF';
        frame[1] = '\xFB';                         // MPEG-1 layer III, no checksum
        // The bit-rate index in the top four bits. Zero low bits give 44.1 kHz with no padding,
        // and the zero fourth byte gives stereo.
        frame[2] = static_cast<char>(index << 4);  // 44.1 kHz, no padding
        out += frame;
    }
    return out;
}

std::string MatroskaCopy(const std::string& sound_path, const std::string& name, const std::string& attachment) {
    const std::string path = AudioTempDir() + "/" + name;
    std::string attach;
    if (!attachment.empty()) {
        // The picture is first written as name.jpg in the same folder so ffmpeg can attach it.
        const std::string picture = WriteTempFile(name + ".jpg", attachment);
        attach = "-attach '" + picture + "' -metadata:s:t mimetype=image/jpeg";
    }
    const std::string command =
        "ffmpeg -v error -nostdin -y -i '" + sound_path + "' " + attach + " -c copy '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

int64_t BytesReadByProcess() {
    // Linux's per-process counters as "key: value" lines. rchar counts the bytes returned by read
    // calls, cache hits included.
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    // The file is missing or has no rchar line.
    return -1;
}

}  // namespace orvo::testing
