// BMP files, the DIB images inside icons (doubled height, AND mask after the colour pixels), and
// the ICO/CUR container. Our own reader: header sizes, palette and pixel ranges are checked against
// the bytes before they are read.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdiplus/codec/ByteReader.h"
#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::codec {
namespace {

// Values of the DIB header's compression field; any other value is refused by ParseDibHeader.
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;
// Headers from 40 up to this size are read with the 40-byte layout; later fields are ignored
// except the alpha mask at offset 52.
constexpr uint32_t kMaxHeaderSize = 1024;

struct DibHeader {
    int width = 0;
    // After parsing, width and height are positive and within the picture bound.
    int height = 0;  // rows of colour pixels (half the stored height for icons)
    // Set when the stored height was negative: the first stored row is the top row; otherwise the
    // first stored row is the bottom one.
    bool top_down = false;
    // After parsing this is one of 1, 4, 8, 16, 24 or 32.
    int bpp = 0;
    uint32_t compression = kBiRgb;
    // Filled only for bit-field compression or for 16-bit BI_RGB, which gets 5-5-5 defaults.
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    // Filled only for depths of 8 bits or less; entries are read in blue, green, red order.
    std::vector<uint32_t> palette;     // opaque 0xFFRRGGBB
    // Relative to the start of the reader passed in, which for a BMP file begins after its 14-byte
    // file header.
    size_t pixel_offset = 0;           // where the pixels start when they follow the palette
};

// Unreadable for a header that is damaged or of a kind no reader knows; OverBound (logged) for a
// picture over the bound, before anything is allocated for it.
DecodeStatus ParseDibHeader(const ByteReader& in, bool icon, size_t file_bytes, DibHeader* h) {
    // The header size field itself must be readable before its value can pick a layout.
    if (!in.Has(0, 4)) return DecodeStatus::Unreadable;
    const uint32_t header_size = in.U32(0);
    int64_t width = 0, height = 0;
    uint32_t colours_used = 0;
    size_t entry_size = 4;
    // Where the palette starts; it moves past the masks when they follow a header too short to
    // hold them.
    size_t after_header = header_size;
    // The 12-byte core header: unsigned 16-bit width, signed 16-bit height, no compression field,
    // and 3-byte palette entries.
    if (header_size == 12) {
        if (!in.Has(0, 12)) return DecodeStatus::Unreadable;
        width = in.U16(4);
        height = static_cast<int16_t>(in.U16(6));
        h->bpp = in.U16(10);
        entry_size = 3;
    } else if (header_size >= 40 && header_size <= kMaxHeaderSize) {
        if (!in.Has(0, header_size)) return DecodeStatus::Unreadable;
        // Read signed; a zero or negative width is later refused as Unreadable by
        // CheckPictureSize.
        width = in.I32(4);
        height = in.I32(8);
        h->bpp = in.U16(14);
        h->compression = in.U32(16);
        // Zero means the full palette for the depth.
        colours_used = in.U32(32);
        // Example: a 40-byte header with BI_BITFIELDS has 40 < 52, so the three masks are read at
        // 40..51 and the palette moves to 52; a 108-byte header holds them at 40..51 and keeps its
        // palette at 108.
        if (h->compression == kBiBitfields || h->compression == kBiAlphaBitfields) {
            const size_t count = h->compression == kBiAlphaBitfields ? 4 : 3;
            size_t at = 40;
            if (header_size < 40 + count * 4) {
                at = header_size;  // the masks follow the 40-byte header
                after_header = header_size + count * 4;
            }
            if (!in.Has(at, count * 4)) return DecodeStatus::Unreadable;
            for (size_t i = 0; i < count; ++i) h->masks[i] = in.U32(at + i * 4);
            // The alpha mask at offset 52 exists only in headers of at least 56 bytes.
            if (count == 3 && header_size >= 56) h->masks[3] = in.U32(52);
        }
    } else {
        return DecodeStatus::Unreadable;
    }
    if (height < 0) {
        // INT32_MIN is refused outright, and icons are refused when top-down.
        if (icon || height == INT32_MIN) return DecodeStatus::Unreadable;
        height = -height;
        h->top_down = true;
    }
    // The stored icon height covers the colour rows and the AND-mask rows: 64 stored gives 32
    // colour rows, and an odd 65 also gives 32.
    if (icon) height /= 2;
    // Checked before anything is allocated; a zero or negative side comes back Unreadable, an
    // oversized one OverBound with a log line.
    if (const DecodeStatus size = CheckPictureSize(icon ? "icon" : "BMP", file_bytes, width, height);
        size != DecodeStatus::Decoded) {
        return size;
    }
    h->width = static_cast<int>(width);
    h->height = static_cast<int>(height);

    // Accepted pairs: RLE8 only at 8 bits, RLE4 only at 4, bit fields only at 16 or 32, and 24
    // bits only uncompressed.
    switch (h->bpp) {
        case 1:
        case 4:
        case 8:
            if (h->compression != kBiRgb && !(h->compression == kBiRle8 && h->bpp == 8) &&
                !(h->compression == kBiRle4 && h->bpp == 4)) {
                return DecodeStatus::Unreadable;
            }
            break;
        case 16:
        case 32:
            if (h->compression != kBiRgb && h->compression != kBiBitfields && h->compression != kBiAlphaBitfields) {
                return DecodeStatus::Unreadable;
            }
            break;
        case 24:
            if (h->compression != kBiRgb) return DecodeStatus::Unreadable;
            break;
        default:
            return DecodeStatus::Unreadable;
    }
    // Plain 16-bit pixels are 5-5-5: 0x7FFF gives 31 in each field, scaled to 255.
    if (h->compression == kBiRgb && h->bpp == 16) {
        h->masks[0] = 0x7C00;
        h->masks[1] = 0x03E0;
        h->masks[2] = 0x001F;
    }
    size_t entries = 0;
    // Example: at 8 bits, colours_used of 0 or 300 both give 256 entries, and 16 gives 16.
    if (h->bpp <= 8) {
        const uint32_t max_entries = 1u << h->bpp;
        entries = colours_used == 0 || colours_used > max_entries ? max_entries : colours_used;
    } else if (colours_used <= 256) {
        entries = colours_used;  // an optional palette that deep images skip over
    }
    // The whole palette must be present; at most 256 four-byte entries, so 1024 bytes.
    if (!in.Has(after_header, entries * entry_size)) return DecodeStatus::Unreadable;
    if (h->bpp <= 8) {
        h->palette.resize(entries);
        for (size_t i = 0; i < entries; ++i) {
            const size_t at = after_header + i * entry_size;
            h->palette[i] = 0xFF000000u | (static_cast<uint32_t>(in.U8(at + 2)) << 16) |
                            (static_cast<uint32_t>(in.U8(at + 1)) << 8) | in.U8(at);
        }
    }
    // Example: a 40-byte header with a full 8-bit palette puts the pixels at 40 + 256 * 4 = 1064.
    h->pixel_offset = after_header + entries * entry_size;
    return DecodeStatus::Decoded;
}

// Bit position and width of a mask, to scale a field to 8 bits.
struct Field {
    int shift = 0;
    int bits = 0;
    uint32_t mask = 0;
    // shift counts the zero bits below the mask and bits the run of ones above them; bits beyond a
    // gap are ignored. 0x07E0 gives shift 5, bits 6; a zero mask leaves bits at 0.
    explicit Field(uint32_t m) : mask(m) {
        if (!m) return;
        while (!(m & 1)) {
            m >>= 1;
            ++shift;
        }
        while (m & 1) {
            m >>= 1;
            ++bits;
        }
    }
    // Fields of 8 bits or more keep their top 8 bits; narrower ones scale with rounding, so a
    // 5-bit 16 gives (16 * 255 + 15) / 31 = 132 and a 6-bit 63 gives 255.
    uint32_t Get(uint32_t v) const {
        if (!bits) return 0;
        const uint32_t x = (v & mask) >> shift;
        if (bits >= 8) return x >> (bits - 8);
        const uint32_t max = (1u << bits) - 1;
        return (x * 255 + max / 2) / max;
    }
};

// y counts rows in stored order; positions moved off the picture by runs or deltas are dropped.
void PutRle(Image* out, const DibHeader& h, int x, int y, uint32_t colour) {
    if (x < 0 || x >= h.width || y < 0 || y >= h.height) return;
    const int row = h.top_down ? y : h.height - 1 - y;
    out->Row(row)[x] = colour;
}

// An index past the palette gives opaque black.
uint32_t PaletteColour(const DibHeader& h, uint32_t index) {
    return index < h.palette.size() ? h.palette[index] : 0xFF000000u;
}

// Run-length data: what the runs leave out stays transparent.
bool DecodeRle(const ByteReader& in, const DibHeader& h, size_t pos, Image* out) {
    // Cleared to zero because runs and deltas may leave pixels unwritten, and Allocate leaves the
    // buffer uninitialised.
    std::fill(out->pixels.get(), out->pixels.get() + static_cast<size_t>(h.width) * h.height, 0u);
    const bool four = h.compression == kBiRle4;
    int x = 0, y = 0;
    // Runs until the bytes end, every row is done, or an end-of-bitmap escape arrives.
    while (in.Has(pos, 2) && y < h.height) {
        const uint32_t a = in.U8(pos), b = in.U8(pos + 1);
        pos += 2;
        // An encoded run of a pixels; in RLE4 the byte holds two indices used alternately, high
        // nibble first, so a = 5, b = 0x12 gives 1, 2, 1, 2, 1. The run stops at the right edge.
        if (a > 0) {
            for (uint32_t i = 0; i < a && x < h.width; ++i, ++x) {
                const uint32_t index = four ? (i % 2 == 0 ? b >> 4 : b & 0x0F) : b;
                PutRle(out, h, x, y, PaletteColour(h, index));
            }
            continue;
        }
        // Escapes: 0 ends the line, 1 ends the bitmap, 2 moves right and down by the next two
        // bytes, and higher values start a literal run of b indices.
        if (b == 0) {
            x = 0;
            ++y;
        } else if (b == 1) {
            break;
        } else if (b == 2) {
            if (!in.Has(pos, 2)) break;
            x += in.U8(pos);
            y += in.U8(pos + 1);
            pos += 2;
        } else {
            // RLE4 packs two indices a byte; the run is then padded to an even length, so RLE8
            // with b = 3 advances 4 bytes and RLE4 with b = 5 advances 3 rounded to 4.
            const size_t bytes = four ? (b + 1) / 2 : b;
            if (!in.Has(pos, bytes)) break;
            for (uint32_t i = 0; i < b; ++i, ++x) {
                const uint32_t byte = in.U8(pos + (four ? i / 2 : i));
                const uint32_t index = four ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte;
                PutRle(out, h, x, y, PaletteColour(h, index));
            }
            pos += (bytes + 1) & ~size_t{1};
        }
    }
    // Damaged or short data ends decoding early without failing; what was drawn stays.
    return true;
}

// Decodes the colour pixels at pos; *alpha_found says whether a 32-bit image carried any alpha.
bool DecodeDibPixels(const ByteReader& in, const DibHeader& h, size_t pos, bool use_alpha, Image* out,
                     bool* alpha_found) {
    *alpha_found = false;
    // The header's size was held to the picture bound when it was parsed.
    if (h.compression == kBiRle8 || h.compression == kBiRle4) {
        // The header's sides were already held to the picture bound, so only allocation can fail
        // here.
        if (!out->Allocate(h.width, h.height)) return false;
        *alpha_found = true;
        return DecodeRle(in, h, pos, out);
    }
    // Uncompressed pixels must all be there before anything is allocated for them.
    const uint64_t stride = (static_cast<uint64_t>(h.width) * h.bpp + 31) / 32 * 4;
    // Computed in 64 bits so a large stride times height cannot wrap before the comparison.
    if (!in.Has64(pos, stride * static_cast<uint64_t>(h.height))) return false;
    if (!out->Allocate(h.width, h.height)) return false;
    const Field red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    // 16-bit pixels always go through masks, the defaults included.
    const bool masked = h.compression == kBiBitfields || h.compression == kBiAlphaBitfields || h.bpp == 16;
    // Collects any non-opaque alpha seen, so a fully opaque 32-bit image reports no alpha.
    uint32_t alpha_or = 0;
    for (int y = 0; y < h.height; ++y) {
        const uint8_t* src = in.data() + pos + static_cast<size_t>(stride) * static_cast<size_t>(y);
        uint32_t* dst = out->Row(h.top_down ? y : h.height - 1 - y);
        for (int x = 0; x < h.width; ++x) {
            uint32_t p = 0;
            switch (h.bpp) {
                case 1:
                    // One bit a pixel, most significant bit leftmost.
                    p = PaletteColour(h, (src[x >> 3] >> (7 - (x & 7))) & 1);
                    break;
                case 4:
                    // The high nibble is the left pixel.
                    p = PaletteColour(h, (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F);
                    break;
                case 8:
                    p = PaletteColour(h, src[x]);
                    break;
                case 16: {
                    // Little-endian; 16-bit pixels are always opaque.
                    const uint32_t v = src[x * 2] | (src[x * 2 + 1] << 8);
                    p = 0xFF000000u | (red.Get(v) << 16) | (green.Get(v) << 8) | blue.Get(v);
                    break;
                }
                case 24:
                    // Stored blue, green, red.
                    p = 0xFF000000u | (static_cast<uint32_t>(src[x * 3 + 2]) << 16) |
                        (static_cast<uint32_t>(src[x * 3 + 1]) << 8) | src[x * 3];
                    break;
                default: {
                    const uint32_t v =
                        static_cast<uint32_t>(src[x * 4]) | (static_cast<uint32_t>(src[x * 4 + 1]) << 8) |
                        (static_cast<uint32_t>(src[x * 4 + 2]) << 16) | (static_cast<uint32_t>(src[x * 4 + 3]) << 24);
                    if (masked) {
                        // Without an alpha mask the pixel is opaque and adds nothing to alpha_or.
                        const uint32_t a = alpha.bits ? alpha.Get(v) : 255;
                        alpha_or |= alpha.bits ? (a ^ 255) : 0;
                        p = (a << 24) | (red.Get(v) << 16) | (green.Get(v) << 8) | blue.Get(v);
                    } else if (use_alpha) {
                        alpha_or |= v >> 24;
                        p = v;
                    } else {
                        // Without masks or use_alpha the top byte is forced to opaque.
                        p = v | 0xFF000000u;
                    }
                    break;
                }
            }
            dst[x] = p;
        }
    }
    *alpha_found = alpha_or != 0;
    return true;
}

}  // namespace

// Fails unless the bytes hold the 14-byte file header plus at least a 12-byte DIB header and start
// with "BM"; out is written only on success.
DecodeResult DecodeBmp(const uint8_t* data, size_t size, Image* out) {
    const ByteReader file(data, size);
    if (!out || !file.Has(0, 14 + 12) || data[0] != 'B' || data[1] != 'M') return {};
    // All DIB offsets, pixel_offset included, count from the end of the file header.
    const ByteReader dib(data + 14, size - 14);
    DibHeader h;
    // The full file size is passed only for the log line of an oversized picture.
    if (const DecodeStatus status = ParseDibHeader(dib, false, size, &h); status != DecodeStatus::Decoded) {
        return {status};
    }
    // The file header's offset wins when it points past the palette and inside the file.
    const uint32_t offset = file.U32(10);
    size_t pos = h.pixel_offset;
    // Example: pixel_offset 1064 and a file offset of 1078 gives pos 1064; an offset of 2000 in a
    // 3000-byte file gives 1986; an offset inside the palette or past the file is ignored.
    if (offset >= 14 + h.pixel_offset && offset < size) pos = offset - 14;
    Image decoded;
    bool alpha_found = false;
    // GDI+ reads 32-bit BI_RGB files as RGB without alpha; bit fields with an alpha mask keep it.
    if (!DecodeDibPixels(dib, h, pos, false, &decoded, &alpha_found)) return {};
    decoded.has_alpha = alpha_found;
    // Decoded pixels are stored premultiplied; opaque images need no pass.
    if (alpha_found) Premultiply(decoded.pixels.get(), static_cast<size_t>(decoded.width) * decoded.height);
    decoded.format = ImageFormat::Bmp;
    *out = std::move(decoded);
    return {DecodeStatus::Decoded};
}

// An icon entry is either a whole embedded PNG or a DIB with a doubled height and no file header.
DecodeResult DecodeIconImage(const uint8_t* data, size_t size, Image* out) {
    if (!data || !out) return {};
    if (DetectFormat(data, size) == ImageFormat::Png) return DecodePng(data, size, out);
    const ByteReader in(data, size);
    DibHeader h;
    if (const DecodeStatus status = ParseDibHeader(in, true, size, &h); status != DecodeStatus::Decoded) {
        return {status};
    }
    if (h.compression == kBiRle8 || h.compression == kBiRle4) return {};  // icons are never compressed
    Image decoded;
    bool alpha_found = false;
    // use_alpha true keeps the top byte of 32-bit pixels as alpha.
    if (!DecodeDibPixels(in, h, h.pixel_offset, true, &decoded, &alpha_found)) return {};
    // Example: a 32 x 32 entry at 32 bits has 4096 colour bytes, then an AND mask of (32 + 31) /
    // 32 * 4 = 4 bytes a row, 128 in all.
    const uint64_t colour_bytes = (static_cast<uint64_t>(h.width) * h.bpp + 31) / 32 * 4 * h.height;
    const uint64_t mask_stride = (static_cast<uint64_t>(h.width) + 31) / 32 * 4;
    const uint64_t mask_pos = h.pixel_offset + colour_bytes;
    // The AND mask makes pixels transparent unless the 32-bit pixels carry their own alpha; an icon
    // that lacks its mask is drawn opaque.
    if (!alpha_found && in.Has64(mask_pos, mask_stride * static_cast<uint64_t>(h.height))) {
        // Mask rows are always bottom-up, matching icons, which cannot be top-down here.
        for (int y = 0; y < h.height; ++y) {
            const uint8_t* mask = data + mask_pos + mask_stride * static_cast<uint64_t>(y);
            uint32_t* row = decoded.Row(h.height - 1 - y);
            for (int x = 0; x < h.width; ++x) {
                const bool transparent = (mask[x >> 3] >> (7 - (x & 7))) & 1;
                // A set bit gives a fully transparent zero pixel; a clear bit makes the colour
                // opaque.
                row[x] = transparent ? 0 : (row[x] | 0xFF000000u);
            }
        }
    } else if (!alpha_found) {
        for (int y = 0; y < h.height; ++y) {
            uint32_t* row = decoded.Row(y);
            for (int x = 0; x < h.width; ++x) row[x] |= 0xFF000000u;
        }
    }
    // Icons always come out with alpha and premultiplied, whichever path set their alpha.
    Premultiply(decoded.pixels.get(), static_cast<size_t>(decoded.width) * decoded.height);
    decoded.has_alpha = true;
    decoded.format = ImageFormat::Ico;
    *out = std::move(decoded);
    return {DecodeStatus::Decoded};
}

// Reserved field must be 0 and type 1 or 2; the count is capped by how many 16-byte entries fit,
// so a 38-byte file allows 2.
DecodeResult DecodeIco(const uint8_t* data, size_t size, Image* out) {
    const ByteReader in(data, size);
    if (!out || !in.Has(0, 6) || in.U16(0) != 0 || (in.U16(2) != 1 && in.U16(2) != 2)) return {};
    const size_t count = std::min<size_t>(in.U16(4), (size - 6) / 16);
    if (count == 0) return {};
    // Try the entries from the largest and deepest down; a damaged entry falls back to the next.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    // A width or height byte of 0 means 256, so a 0 x 0 entry has area 65536.
    auto area = [&](size_t i) {
        const size_t e = 6 + i * 16;
        const uint32_t w = in.U8(e) ? in.U8(e) : 256, h = in.U8(e + 1) ? in.U8(e + 1) : 256;
        return w * h;
    };
    // Larger area first, then the higher bit count at entry offset 6; stable_sort keeps directory
    // order between equal entries.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (area(a) != area(b)) return area(a) > area(b);
        return in.U16(6 + a * 16 + 6) > in.U16(6 + b * 16 + 6);
    });
    // An entry over the bound (whatever its directory says) is refused and the next one is tried;
    // the file is refused as over the bound when no entry decodes and one was over it.
    DecodeResult result;
    for (size_t i : order) {
        const size_t e = 6 + i * 16;
        const uint32_t bytes = in.U32(e + 8), offset = in.U32(e + 12);
        // Entries whose data does not lie within the file are skipped.
        if (!in.Has(offset, bytes)) continue;
        const DecodeResult entry = DecodeIconImage(data + offset, bytes, out);
        if (entry) {
            // Set even when the entry was an embedded PNG.
            out->format = ImageFormat::Ico;
            return entry;
        }
        // Any other failure leaves result as it was, so OverBound is returned only when no entry
        // decoded.
        if (entry.status == DecodeStatus::OverBound) result = entry;
    }
    return result;
}

// Writes a 54-byte header with no palette, 24-bit pixels for opaque images and 32-bit BI_RGB for
// images with alpha, rows bottom-up.
bool EncodeBmp(const Image& image, std::vector<uint8_t>* out) {
    if (!out || !image.pixels || image.width <= 0 || image.height <= 0) return false;
    const int bpp = image.has_alpha ? 32 : 24;
    const size_t stride = (static_cast<size_t>(image.width) * bpp + 31) / 32 * 4;
    const size_t pixel_bytes = stride * static_cast<size_t>(image.height);
    const size_t total = 14 + 40 + pixel_bytes;
    // The file size field has only 32 bits.
    if (total > 0xFFFFFFFFu) return false;
    // Zero-filled so the reserved words, compression (BI_RGB) and colour counts stay 0.
    out->assign(total, 0);
    uint8_t* p = out->data();
    auto put16 = [](uint8_t* at, uint32_t v) {
        at[0] = static_cast<uint8_t>(v);
        at[1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [](uint8_t* at, uint32_t v) {
        for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
    };
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, static_cast<uint32_t>(total));
    put32(p + 10, 54);
    put32(p + 14, 40);
    put32(p + 18, static_cast<uint32_t>(image.width));
    // A positive height marks the rows as bottom-up.
    put32(p + 22, static_cast<uint32_t>(image.height));
    put16(p + 26, 1);
    put16(p + 28, static_cast<uint32_t>(bpp));
    put32(p + 34, static_cast<uint32_t>(pixel_bytes));
    // Pixels per metre: 96 / 0.0254 is about 3780.
    put32(p + 38, 3780);  // 96 dots per inch
    put32(p + 42, 3780);
    for (int y = 0; y < image.height; ++y) {
        // The first stored row is the image's bottom row.
        const uint32_t* src = image.Row(image.height - 1 - y);
        uint8_t* dst = p + 54 + stride * static_cast<size_t>(y);
        for (int x = 0; x < image.width; ++x) {
            // Stored pixels are premultiplied; the file holds straight colour.
            const uint32_t v = UnpremultiplyPixel(src[x]);
            const uint32_t px = image.has_alpha ? v : (v | 0xFF000000u);
            const size_t at = static_cast<size_t>(x) * (bpp / 8);
            // 0xAARRGGBB written as blue, green, red, then alpha for 32 bits.
            dst[at] = static_cast<uint8_t>(px);
            dst[at + 1] = static_cast<uint8_t>(px >> 8);
            dst[at + 2] = static_cast<uint8_t>(px >> 16);
            if (bpp == 32) dst[at + 3] = static_cast<uint8_t>(px >> 24);
        }
    }
    return true;
}

}  // namespace orvo::codec
