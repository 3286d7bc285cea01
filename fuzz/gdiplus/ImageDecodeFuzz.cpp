// Every image reader of the layer on the same bytes: by content, and each reader directly (so that a
// format's reader also sees data that starts with another magic), plus the icon-entry reader and the
// header's claimed size.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdiplus/codec/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvo::codec;
    Image image;
    (void)ClaimedImageSize(data, size);
    DecodeImage(data, size, &image);
    DecodeBmp(data, size, &image);
    DecodeGif(data, size, &image);
    DecodeIco(data, size, &image);
    DecodeIconImage(data, size, &image);
    if (image.pixels) {
        // Whatever decodes must also encode.
        std::vector<uint8_t> out;
        EncodePng(image, &out);
    }
    return 0;
}
