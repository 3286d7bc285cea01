// Every image reader of the layer on the same bytes: by content, and each reader directly (so that a
// format's reader also sees data that starts with another magic), plus the icon-entry reader. Whatever
// any of them decodes is held to the picture bound, and a refusal leaves no pixels. The decode by
// content runs at a drawn size taken from the input's last byte (a side of 0 to 15 pixels each, 0 for
// the picture's own size), at the picture check's 1 x 1 and whole: all three give the same answer, the
// picture's own size alike, and a picture no smaller than it is drawn at, no larger than the whole.

#include <algorithm>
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

// The decode by content at the three sizes.
void CheckDrawnSizes(const uint8_t* data, size_t size, std::vector<uint8_t>* encoded) {
    const DrawnSize drawn = size > 0 ? DrawnSize{data[size - 1] & 0x0F, data[size - 1] >> 4} : DrawnSize{};
    Image whole;
    Image check;
    Image shown;
    const DecodeResult whole_result = DecodeImage(data, size, &whole);
    const DecodeResult check_result = DecodeImage(data, size, &check, DrawnSize{1, 1});
    const DecodeResult shown_result = DecodeImage(data, size, &shown, drawn);
    if (whole_result.status != check_result.status || whole_result.status != shown_result.status) std::abort();
    if (!whole_result) {
        if (whole.pixels || check.pixels || shown.pixels) std::abort();
        return;
    }
    for (const Image* image : {&check, &shown}) {
        if (!image->pixels || image->width > whole.width || image->height > whole.height) std::abort();
        if (image->natural_width != whole.natural_width || image->natural_height != whole.natural_height) std::abort();
    }
    if (drawn.width > 0 && drawn.height > 0 &&
        (shown.width < std::min(drawn.width, whole.width) || shown.height < std::min(drawn.height, whole.height))) {
        std::abort();
    }
    EncodePng(shown, encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    CheckDrawnSizes(data, size, &out);
    Check(DecodeBmp, data, size, &out);
    Check(DecodeGif, data, size, &out);
    Check(DecodeIco, data, size, &out);
    Check(DecodeIconImage, data, size, &out);
    return 0;
}
