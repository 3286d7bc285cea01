/*
 * Encodes GDI+ images through the encoder that GDI+ lists for a format, and blurs cover pictures
 * by shrinking them and stretching them back. MakeBlurredBackground decodes the bytes into a
 * GdipBitmap and has BlurCoverPicture draw over it in place. ImageToBytes then finds the encoder
 * through EncoderClsidByMime. That function lists every encoder with ListImageEncoders and
 * compares each one's GuidToText form with the UTF-16LE of the wanted text. The image is saved
 * into a stream over an HGLOBAL block and copied out.
 */
#include "shell/CoverImages.h"

#include <cstring>

#include "framework/GdipBitmap.h"
#include "framework/GdipGraphics.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Log.h"
#include "platform/kernel/Memory.h"

namespace {

constexpr UINT kMoveableZeroInit = 0x42;

// A picture decoded elsewhere, lent to the wrappers for the blur; its owner disposes it.
class LentImage final : public GdipObject {
  public:
    explicit LentImage(GpImage* image) { GdipObject::SetHandle(image); }
};

// The bytes are laid out low byte first with two zero bytes at the end, so that a 38-character
// GUID text gives 38 × 2 + 2 = 78 bytes and equals a GuidToText result byte for byte.
orvo::Bytes Utf16Bytes(std::string_view ansi) {
    const std::u16string wide = orvo::cp::AnsiToWide(ansi);
    orvo::Bytes out;
    out.reserve((wide.size() + 1) * 2);
    for (char16_t unit : wide) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

}  // namespace

orvo::Bytes GuidToText(std::span<const std::uint8_t, 16> guid) {
    GUID value{};
    std::memcpy(&value, guid.data(), sizeof value);
    WCHAR text[39] = {};
    // The result is always 78 bytes. It stays all zeros unless StringFromGUID2 wrote the full 39
    // characters (38 plus the terminator), in which case all 39 WCHARs are copied.
    orvo::Bytes out(78, 0);
    if (StringFromGUID2(value, text, 39) == 39) std::memcpy(out.data(), text, out.size());
    return out;
}

std::int32_t ListImageEncoders(std::vector<ImageEncoderRecord>& records) {
    records.clear();
    UINT count = 0, size = 0;
    // The buffer holds the strings that the entries point into as well as the entries, so size
    // must at least cover count ImageCodecInfo entries before the table is indexed.
    if (GdipGetImageEncodersSize(&count, &size) != Ok || count == 0 || size < count * sizeof(ImageCodecInfo)) return 0;
    std::vector<std::uint8_t> buffer(size);
    auto* table = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if (GdipGetImageEncoders(count, size, table) != Ok) return 0;
    for (UINT i = 0; i < count; ++i) {
        ImageEncoderRecord record;
        std::memcpy(record.clsid.data(), &table[i].Clsid, record.clsid.size());
        std::array<std::uint8_t, 16> format{};
        std::memcpy(format.data(), &table[i].FormatID, format.size());
        record.format_text = GuidToText(format);
        records.push_back(std::move(record));
    }
    return static_cast<std::int32_t>(records.size());
}

std::optional<std::array<std::uint8_t, 16>> EncoderClsidByMime(std::string_view format_text) {
    const orvo::Bytes key = Utf16Bytes(format_text);
    std::vector<ImageEncoderRecord> records;
    // The list is rebuilt at every call, and a failed listing leaves records empty, which gives
    // nullopt.
    ListImageEncoders(records);
    for (const ImageEncoderRecord& record : records) {
        if (record.format_text == key) return record.clsid;
    }
    return std::nullopt;
}

orvo::Bytes ImageToBytes(GpImage* image, std::string_view format_text) {
    const auto clsid_bytes = EncoderClsidByMime(format_text);
    if (!clsid_bytes) {
        OrvoLog("cover", "no image encoder for the format %.*s", static_cast<int>(format_text.size()),
                format_text.data());
        return {};
    }
    CLSID clsid{};
    std::memcpy(&clsid, clsid_bytes->data(), sizeof clsid);
    // The block starts empty and the stream grows it. FALSE keeps the stream's release from
    // freeing it, so the GlobalFree at the end frees it on every path once it exists.
    HGLOBAL block = GlobalAlloc(kMoveableZeroInit, 0);
    if (!block) return {};
    IStream* stream = nullptr;
    orvo::Bytes out;
    if (CreateStreamOnHGlobal(block, FALSE, &stream) == S_OK && stream) {
        if (GdipSaveImageToStream(image, stream, &clsid, nullptr) == Ok) {
            // The stream may have moved the block while it grew: ask it for the current one.
            HGLOBAL current = block;
            GetHGlobalFromStream(stream, &current);
            block = current;
            const SIZE_T size = GlobalSize(block);
            if (const void* data = GlobalLock(block)) {
                const auto* bytes = static_cast<const std::uint8_t*>(data);
                out.assign(bytes, bytes + size);
                GlobalUnlock(block);
            }
        } else {
            OrvoLog("cover", "the image could not be encoded");
        }
        stream->Release();
    }
    GlobalFree(block);
    return out;
}

void BlurCoverPicture(GpBitmap* picture, INT natural_width, INT natural_height) {
    const LentImage source(picture);
    UINT width = 0, height = 0;
    if (GdipGetImageWidth(picture, &width) != Ok || GdipGetImageHeight(picture, &height) != Ok || width == 0 ||
        height == 0 || natural_width <= 0 || natural_height <= 0) {
        return;
    }
    GdipGraphics graphics;
    graphics.FromImage(source);
    graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    graphics.SetCompositingQuality(CompositingQualityGammaCorrected);
    graphics.SetInterpolationMode(InterpolationModeHighQualityBilinear);
    graphics.SetPixelOffsetMode(PixelOffsetModeNone);
    // Example: a picture of 1000 x 1200 natural pixels gives a small bitmap of 20 x 20. If that
    // picture is held at 500 x 600, the small bitmap is stretched over 700 × 500 / 1000 = 350 by
    // 1000 × 600 / 1200 = 500 of the bitmap.
    const INT small_width = natural_width / 50;
    const INT small_height = natural_height / 60;
    // A picture under 50 x 60 has no small form: it stays as it is.
    if (small_width > 0 && small_height > 0) {
        GdipBitmap small;
        if (small.FromScan0(small_width, small_height, PixelFormat32bppARGB)) {
            GdipGraphics small_graphics;
            small_graphics.FromImage(small);
            small_graphics.SetInterpolationMode(InterpolationModeHighQualityBilinear);
            small_graphics.DrawImageRectRect(source, 0, 0, static_cast<REAL>(small_width),
                                             static_cast<REAL>(small_height));
            small_graphics.Delete();
            // 700 x 1000 pixels of the picture's own, in the bitmap's pixels.
            graphics.DrawImageRectRect(small, 0, 0,
                                       700.0f * static_cast<REAL>(width) / static_cast<REAL>(natural_width),
                                       1000.0f * static_cast<REAL>(height) / static_cast<REAL>(natural_height));
        }
    }
    graphics.Delete();
}

orvo::Bytes MakeBlurredBackground(std::span<const std::uint8_t> picture) {
    GdipBitmap source;
    if (!source.FromStream(picture) || !source.Bitmap()) {
        OrvoLog("cover", "the cover picture (%zu bytes) does not decode", picture.size());
        return {};
    }
    // The bitmap's own size is passed as its natural size, so the stretch covers 700 x 1000 of its
    // pixels directly.
    BlurCoverPicture(source.Bitmap(), static_cast<INT>(source.Width()), static_cast<INT>(source.Height()));
    return ImageToBytes(source.Bitmap(), kJpegFormatText);
}
