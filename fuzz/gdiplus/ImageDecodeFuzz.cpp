// Every image reader of the layer on the same bytes: by content, and each reader directly (so that a
// format's reader also sees data that starts with another magic), plus the icon-entry reader. Whatever
// any of them decodes is held to the picture bound, and a refusal leaves no pixels.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/gdiplus/codec/ImageCodec.h"

namespace {

using namespace orvo::codec;

void Check(DecodeResult (*decode)(const uint8_t*, size_t, Image*), const uint8_t* data, size_t size,
           std::vector<uint8_t>* encoded) {
    Image image;
    const DecodeResult result = decode(data, size, &image);
    if (!result) {
        if (image.pixels) std::abort();  // a failed decode leaves the image empty
        return;
    }
    if (!image.pixels || !PictureSizeAllowed(image.width, image.height)) std::abort();
    // Whatever decodes must also encode.
    EncodePng(image, encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    Check(DecodeImage, data, size, &out);
    Check(DecodeBmp, data, size, &out);
    Check(DecodeGif, data, size, &out);
    Check(DecodeIco, data, size, &out);
    Check(DecodeIconImage, data, size, &out);
    return 0;
}
