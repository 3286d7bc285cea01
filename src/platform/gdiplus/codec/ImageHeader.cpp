// The size an image's header claims, read without decoding, so that a caller can refuse a picture
// before its pixels are allocated. Outside bytes: sizes are checked before offsets.

#include <optional>

#include "platform/gdiplus/codec/ByteReader.h"
#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::codec {

namespace {

uint32_t BigEndian16(const ByteReader& in, size_t at) {
    return (static_cast<uint32_t>(in.U8(at)) << 8) | in.U8(at + 1);
}

uint32_t BigEndian32(const ByteReader& in, size_t at) {
    return (BigEndian16(in, at) << 16) | BigEndian16(in, at + 2);
}

// The first start-of-frame segment's size; the segments before it are stepped over by their lengths.
std::optional<ClaimedSize> JpegSize(const ByteReader& in) {
    size_t pos = 2;
    while (in.Has(pos, 4)) {
        if (in.U8(pos) != 0xFF) return std::nullopt;
        const uint8_t marker = in.U8(pos + 1);
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            pos += 2;
            continue;
        }
        const size_t length = BigEndian16(in, pos + 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (!in.Has(pos, 9)) return std::nullopt;
            return ClaimedSize{BigEndian16(in, pos + 7), BigEndian16(in, pos + 5)};
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2) return std::nullopt;
        pos += 2 + length;
    }
    return std::nullopt;
}

// The logical screen, or with a zero screen the first frame's reach (left + width, top + height),
// as the decoder sizes its canvas; extensions before the frame are stepped over.
std::optional<ClaimedSize> GifSize(const ByteReader& in) {
    if (!in.Has(6, 5)) return std::nullopt;
    if (in.U16(6) != 0 && in.U16(8) != 0) return ClaimedSize{in.U16(6), in.U16(8)};
    size_t pos = 13;
    if (in.U8(10) & 0x80) pos += (size_t{2} << (in.U8(10) & 7)) * 3;
    for (int blocks = 0; blocks < 10000 && in.Has(pos, 2); ++blocks) {
        const uint8_t kind = in.U8(pos);
        if (kind == 0x2C) {
            if (!in.Has(pos, 9)) return std::nullopt;
            return ClaimedSize{int64_t{in.U16(pos + 1)} + in.U16(pos + 5), int64_t{in.U16(pos + 3)} + in.U16(pos + 7)};
        }
        if (kind != 0x21) return std::nullopt;
        pos += 2;
        while (in.Has(pos, 1) && in.U8(pos) != 0) pos += 1 + size_t{in.U8(pos)};
        pos += 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ClaimedSize> ClaimedImageSize(const uint8_t* data, size_t size) {
    const ByteReader in(data, size);
    switch (DetectFormat(data, size)) {
        case ImageFormat::Png:
            if (!in.Has(16, 8)) return std::nullopt;
            return ClaimedSize{BigEndian32(in, 16), BigEndian32(in, 20)};
        case ImageFormat::Gif:
            return GifSize(in);
        case ImageFormat::Bmp: {
            if (!in.Has(14, 4)) return std::nullopt;
            if (in.U32(14) == 12) {
                if (!in.Has(18, 4)) return std::nullopt;
                return ClaimedSize{in.U16(18), in.U16(20)};
            }
            if (!in.Has(18, 8)) return std::nullopt;
            const int64_t height = in.I32(22);  // negative: rows top-down
            return ClaimedSize{static_cast<int64_t>(in.I32(18)), height < 0 ? -height : height};
        }
        case ImageFormat::Jpeg:
            return JpegSize(in);
        case ImageFormat::Ico:
        case ImageFormat::Unknown:
            break;
    }
    return std::nullopt;
}

}  // namespace orvo::codec
