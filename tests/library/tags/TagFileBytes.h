/*
 * Builders nest: Le32, Be32 and Synchsafe encode the size fields, item and block builders wrap a
 * body in its header, and the whole-file builders combine these. Every size field is computed from
 * the body it precedes, so the long-value tests can swap in titles of different lengths.
 */
#pragma once
// Tag bytes as the formats lay them out, for the reader tests and benchmarks: APEv2 items and footers,
// Ogg pages and Vorbis comment packets, FLAC metadata blocks, MP4 atoms and ID3v2 text frames.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TagTestUtil.h"

namespace orvo::tags::test {

using namespace std::string_literals;

inline std::string ApeItem(std::string_view key, std::string_view value) {
    return Le32(static_cast<uint32_t>(value.size())) + Le32(0) + std::string(key) + '\0' + std::string(value);
}

// The size field counts the items plus this 32-byte footer but no header, since none is written.
inline std::string ApeFooter(size_t items_size, uint32_t count, uint32_t version = 2000) {
    return "APETAGEX" + Le32(version) + Le32(static_cast<uint32_t>(items_size + 32)) + Le32(count) +
           std::string(12, '\0');
}

inline std::string ApeTag(std::string_view items, uint32_t count = 1, uint32_t version = 2000) {
    return std::string(items) + ApeFooter(items.size(), count, version);
}

inline std::string OggPage(uint32_t serial, uint32_t sequence, const std::vector<uint8_t>& lacing,
                           std::string_view body) {
    // The page header is the capture pattern, version 0, header type 0 and a zero granule
    // position. Then come the serial, the sequence and a checksum left at zero, followed by the
    // segment count and the lacing values.
    std::string page = "OggS\0\0"s + std::string(8, '\0') + Le32(serial) + Le32(sequence) + Le32(0);
    page += static_cast<char>(lacing.size());
    for (uint8_t v : lacing) page += static_cast<char>(v);
    return page + std::string(body);
}

// The packets of one stream as pages of at most `per_page` segments each.
inline std::string OggStream(const std::vector<std::string>& packets, size_t per_page = 255, uint32_t serial = 7) {
    std::vector<uint8_t> lacing;
    for (const std::string& p : packets) {
        // A packet of n bytes takes n / 255 segments of 255 and a last one of n % 255, which is 0
        // when n is a multiple of 255. For example, 600 bytes give 255, 255, 90.
        lacing.insert(lacing.end(), p.size() / 255, 255);
        lacing.push_back(static_cast<uint8_t>(p.size() % 255));
    }
    std::string all;
    for (const std::string& p : packets) all += p;
    std::string out;
    size_t offset = 0;
    // Each page takes up to `per_page` lacing values and the body bytes they sum to, so one packet
    // can span several pages; sequence numbers run from 0.
    for (size_t i = 0, seq = 0; i < lacing.size(); i += per_page, ++seq) {
        const std::vector<uint8_t> part(lacing.begin() + i, lacing.begin() + std::min(lacing.size(), i + per_page));
        size_t body = 0;
        for (uint8_t v : part) body += v;
        out += OggPage(serial, static_cast<uint32_t>(seq), part, std::string_view(all).substr(offset, body));
        offset += body;
    }
    return out;
}

inline std::string VorbisComments(const std::vector<std::string>& comments, std::string_view prefix = "\x03vorbis") {
    // Prefix, six-byte vendor string, comment count, then each comment after its little-endian
    // length, then the framing byte.
    std::string p = std::string(prefix) + Le32(6) + "vendor" + Le32(static_cast<uint32_t>(comments.size()));
    for (const std::string& c : comments) p += Le32(static_cast<uint32_t>(c.size())) + c;
    return p + "\x01";
}

inline const std::string kIdentification = "\x01vorbis" + std::string(23, '\0');

inline std::string FlacBlock(uint8_t type, std::string_view body, bool last = false) {
    const auto n = static_cast<uint32_t>(body.size());
    // The first byte holds the block type, with bit 0x80 marking the last block; the body length
    // follows in three big-endian bytes.
    return std::string(1, static_cast<char>(type | (last ? 0x80 : 0))) + static_cast<char>(n >> 16) +
           static_cast<char>(n >> 8) + static_cast<char>(n) + std::string(body);
}

// Unlike VorbisComments, this has no type prefix and no framing byte, and `count` is taken as
// given rather than from the list.
inline std::string FlacComments(const std::vector<std::string>& comments, uint32_t count) {
    std::string b = Le32(6) + "vendor" + Le32(count);
    for (const std::string& c : comments) b += Le32(static_cast<uint32_t>(c.size())) + c;
    return b;
}

inline std::string Atom(std::string_view type, std::string_view content) {
    // The size counts the 8-byte header as well as the content.
    return Be32(static_cast<uint32_t>(8 + content.size())) + std::string(type) + std::string(content);
}

inline std::string Data(uint32_t flags, std::string_view payload) {
    // The flags word, then a zero 32-bit field, then the payload; the writers here pass flags 1
    // for text.
    return Atom("data", Be32(flags) + Be32(0) + std::string(payload));
}

inline std::string Mp4File(std::string_view items, std::string_view first = "ftyp") {
    const std::string meta = Atom("meta", "\0\0\0\0"s + Atom("hdlr", std::string(25, '\0')) + Atom("ilst", items));
    return Atom(first, "M4A \0\0\0\0"s) + Atom("free", "") +
           Atom("moov", Atom("mvhd", std::string(100, '\0')) + Atom("udta", meta)) + Atom("mdat", "audio");
}

// A version 3 text frame in the code page (encoding 0).
inline std::string Id3v2Frame(std::string_view id, std::string_view text) {
    return std::string(id) + Be32(static_cast<uint32_t>(text.size() + 1)) + "\0\0\0"s + std::string(text);
}

// Each format's whole file with the artist "A", then `title`, then the album "B".
inline std::string Id3v2FileWithTitle(const std::string& title) {
    const std::string frames = Id3v2Frame("TPE1", "A") + Id3v2Frame("TIT2", title) + Id3v2Frame("TALB", "B");
    return "ID3\x03\0\0"s + Synchsafe(static_cast<uint32_t>(frames.size())) + frames + "audio";
}
inline std::string ApeFileWithTitle(const std::string& title) {
    return "audio" + ApeTag(ApeItem("Artist", "A") + ApeItem("Title", title) + ApeItem("Album", "B"), 3);
}
inline std::string OggFileWithTitle(const std::string& title) {
    return OggStream({kIdentification, VorbisComments({"ARTIST=A", "TITLE=" + title, "ALBUM=B"}), "setup"});
}
inline std::string FlacFileWithTitle(const std::string& title) {
    return "fLaC" + FlacBlock(0, std::string(34, '\0')) +
           FlacBlock(4, FlacComments({"ARTIST=A", "TITLE=" + title, "ALBUM=B"}, 3), true) + "\xFF\xF8 audio";
}
inline std::string Mp4FileWithTitle(const std::string& title) {
    // "\xA9" is split from "ART" and "alb" because A and a are hex digits and would join the
    // escape; n is not, so "\xA9nam" stays whole.
    return Mp4File(Atom("\xA9"
                        "ART",
                        Data(1, "A")) +
                   Atom("\xA9nam", Data(1, title)) +
                   Atom("\xA9"
                        "alb",
                        Data(1, "B")));
}

}  // namespace orvo::tags::test
