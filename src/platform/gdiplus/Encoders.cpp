// The codec tables (GdipGetImageEncoders/Decoders) and saving images to streams.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/ImageSurface.h"
#include "platform/gdiplus/GdiplusObjects.h"
#include "platform/gdiplus/GpObjects.h"
#include "platform/gdiplus/ImageBytes.h"
#include "platform/gdiplus/Stream.h"
#include "platform/kernel/CodePage.h"

using namespace orvo::gdiplus;
namespace codec = orvo::codec;

namespace {

// Class ids compared against the CLSID given to Encode, and reported as Clsid in the tables.
constexpr GUID kBmpEncoder{0x557cf400, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID kJpegEncoder{0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID kGifEncoder{0x557cf402, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID kPngEncoder{0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID kIcoDecoder{0x557cf407, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

// One table row. The signature is matched with an all-0xFF mask, and `encoder` decides whether the
// row also appears in the encoder table.
struct CodecEntry {
    GUID clsid;
    GUID format;
    const char16_t* name;
    const char16_t* description;
    const char16_t* extensions;
    const char16_t* mime;
    std::vector<uint8_t> signature;
    bool encoder;
};

const std::vector<CodecEntry>& Codecs() {
    // Built once, on the first call. GIF and ICO rows are marked false, so they appear only in the
    // decoder table.
    static const std::vector<CodecEntry> codecs = {
        {kBmpEncoder,
         ImageFormatBMP,
         u"Built-in BMP Codec",
         u"BMP",
         u"*.BMP;*.DIB;*.RLE",
         u"image/bmp",
         {'B', 'M'},
         true},
        {kJpegEncoder,
         ImageFormatJPEG,
         u"Built-in JPEG Codec",
         u"JPEG",
         u"*.JPG;*.JPEG;*.JPE;*.JFIF",
         u"image/jpeg",
         {0xFF, 0xD8},
         true},
        {kGifEncoder,
         ImageFormatGIF,
         u"Built-in GIF Codec",
         u"GIF",
         u"*.GIF",
         u"image/gif",
         {'G', 'I', 'F', '8'},
         false},
        {kPngEncoder,
         ImageFormatPNG,
         u"Built-in PNG Codec",
         u"PNG",
         u"*.PNG",
         u"image/png",
         {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
         true},
        {kIcoDecoder, ImageFormatIcon, u"Built-in ICO Codec", u"ICO", u"*.ICO", u"image/x-icon", {0, 0, 1, 0}, false},
    };
    return codecs;
}

// The GDI+ table: the records, then their strings and signature bytes in the same buffer.
std::vector<uint8_t> BuildTable(bool encoders, UINT* count) {
    // The decoder table takes all five rows; the encoder table takes only the three marked true
    // (BMP, JPEG, PNG).
    std::vector<const CodecEntry*> entries;
    for (const CodecEntry& c : Codecs()) {
        if (!encoders || c.encoder) entries.push_back(&c);
    }
    // Each string counts with its terminator, and each signature counts twice, once as the pattern
    // and once as the mask. PNG's 8-byte signature adds 16 bytes.
    size_t extra = 0;
    auto wide_bytes = [](const char16_t* s) { return (std::char_traits<char16_t>::length(s) + 1) * sizeof(char16_t); };
    for (const CodecEntry* c : entries) {
        extra += wide_bytes(c->name) + wide_bytes(c->description) + wide_bytes(c->extensions) + wide_bytes(c->mime) +
                 2 * c->signature.size();
    }
    // Records come first, packed, with strings and bytes after them in the same buffer.
    const size_t head = entries.size() * sizeof(ImageCodecInfo);
    std::vector<uint8_t> table(head + extra, 0);
    size_t at = head;
    // Appends the bytes and returns where they landed, so the record's pointers point into this
    // buffer.
    auto put = [&](const void* data, size_t bytes) {
        std::memcpy(table.data() + at, data, bytes);
        const uint8_t* where = table.data() + at;
        at += bytes;
        return where;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const CodecEntry& c = *entries[i];
        ImageCodecInfo info{};
        info.Clsid = c.clsid;
        info.FormatID = c.format;
        info.CodecName = reinterpret_cast<const WCHAR*>(put(c.name, wide_bytes(c.name)));
        info.DllName = nullptr;
        info.FormatDescription = reinterpret_cast<const WCHAR*>(put(c.description, wide_bytes(c.description)));
        info.FilenameExtension = reinterpret_cast<const WCHAR*>(put(c.extensions, wide_bytes(c.extensions)));
        info.MimeType = reinterpret_cast<const WCHAR*>(put(c.mime, wide_bytes(c.mime)));
        info.Flags = (encoders ? ImageCodecFlagsEncoder : ImageCodecFlagsDecoder) | ImageCodecFlagsSupportBitmap |
                     ImageCodecFlagsBuiltin;
        info.Version = 1;
        info.SigCount = 1;
        info.SigSize = static_cast<DWORD>(c.signature.size());
        info.SigPattern = put(c.signature.data(), c.signature.size());
        // An all-0xFF mask means every signature byte must match exactly.
        const std::vector<uint8_t> mask(c.signature.size(), 0xFF);
        info.SigMask = put(mask.data(), mask.size());
        std::memcpy(table.data() + i * sizeof(ImageCodecInfo), &info, sizeof(info));
    }
    *count = static_cast<UINT>(entries.size());
    return table;
}

GpStatus CodecsSize(bool encoders, UINT* count, UINT* size) {
    if (!count || !size) return InvalidParameter;
    *size = static_cast<UINT>(BuildTable(encoders, count).size());
    return Ok;
}

GpStatus CodecsTable(bool encoders, UINT count, UINT size, ImageCodecInfo* out) {
    if (!out) return InvalidParameter;
    UINT n = 0;
    // Built in the caller's buffer so that the string pointers point into it.
    std::vector<uint8_t> table = BuildTable(encoders, &n);
    // The caller's count and size must match a fresh build exactly, or nothing is copied.
    if (count != n || size != table.size()) return GenericError;
    auto* base = reinterpret_cast<uint8_t*>(out);
    std::memcpy(base, table.data(), table.size());
    // Pointers were made against the temporary buffer. Adding the distance between the two buffers
    // rebases them; for example, a string at table.data() + 200 becomes base + 200.
    const ptrdiff_t shift = base - table.data();
    for (UINT i = 0; i < n; ++i) {
        ImageCodecInfo& info = out[i];
        // Leaves null pointers, such as DllName, null.
        auto move = [shift](const auto* p) {
            return p ? reinterpret_cast<decltype(p)>(reinterpret_cast<const uint8_t*>(p) + shift) : p;
        };
        info.CodecName = move(info.CodecName);
        info.FormatDescription = move(info.FormatDescription);
        info.FilenameExtension = move(info.FilenameExtension);
        info.MimeType = move(info.MimeType);
        info.SigPattern = move(info.SigPattern);
        info.SigMask = move(info.SigMask);
    }
    return Ok;
}

GpStatus Encode(GpImage* image, const CLSID* encoder, const EncoderParameters* params, std::vector<uint8_t>* out) {
    Image* i = Lookup<Image>(image);
    if (!i || !encoder) return InvalidParameter;
    codec::Image pixels = orvo::gdi::ImageFromSurface(i->surface.get());
    // A failed conversion to pixels is reported as out of memory.
    if (!pixels.pixels) return OutOfMemory;
    if (i->opaque()) {
        const size_t n = static_cast<size_t>(pixels.width) * pixels.height;
        // Opaque images get their alpha byte forced to 0xFF, so encoders never see leftover bytes
        // there.
        for (size_t k = 0; k < n; ++k) pixels.pixels[k] |= 0xFF000000u;
    }
    pixels.has_alpha = !i->opaque() && PixelFormatHasAlpha(i->format);
    bool ok = false;
    if (*encoder == kPngEncoder) {
        ok = codec::EncodePng(pixels, out);
    } else if (*encoder == kJpegEncoder) {
        // The default quality is 75. The last matching EncoderQuality parameter wins, and its
        // value is passed on unclamped.
        int quality = 75;
        for (UINT k = 0; params && k < params->Count; ++k) {
            const EncoderParameter& p = params->Parameter[k];
            if (p.Guid == EncoderQuality && p.Type == EncoderParameterValueTypeLong && p.NumberOfValues >= 1 &&
                p.Value) {
                quality = static_cast<int>(*static_cast<const ULONG*>(p.Value));
            }
        }
        ok = codec::EncodeJpeg(pixels, quality, out);
    } else if (*encoder == kBmpEncoder) {
        ok = codec::EncodeBmp(pixels, out);
    } else {
        return FileNotFound;  // GDI+'s answer for an encoder it does not have
    }
    // Failure inside an encoder becomes Win32Error.
    return ok ? Ok : Win32Error;
}

}  // namespace

GpStatus GdipGetImageEncodersSize(UINT* count, UINT* size) {
    return CodecsSize(true, count, size);
}
GpStatus GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders) {
    return CodecsTable(true, count, size, encoders);
}

// The whole encoded buffer goes out in one Write. A failed or short write returns Win32Error, and
// a null stream is rejected before any encoding.
GpStatus GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder, const EncoderParameters* params) {
    if (!stream) return InvalidParameter;
    std::vector<uint8_t> bytes;
    const GpStatus status = Encode(image, encoder, params, &bytes);
    if (status != Ok) return status;
    ULONG written = 0;
    if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) || written != bytes.size()) {
        return Win32Error;
    }
    return Ok;
}
