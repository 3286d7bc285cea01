#pragma once
// Pictures for tests and benchmarks of the picture bound and of what a decode costs: headers that
// claim more than their bytes hold, large but simple photos written row by row (a 48 M pixel JPEG
// costs one row of memory to make and a few hundred kB of bytes), textured photos that cost what
// real ones do to store and decode, and JPEGs whose scans repeat.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::testing {

using PictureBytes = std::vector<std::uint8_t>;

// The colours of the large pictures: the left half of every row is kLeftColour, the right half
// kRightColour (opaque 0xAARRGGBB).
inline constexpr std::uint32_t kLeftColour = 0xFFC03020u;
inline constexpr std::uint32_t kRightColour = 0xFF2040C0u;

// One scan of a progression: the components it holds (their indices), its band of zig-zag
// coefficients and its successive approximation bits (high 0 for a band's first scan).
struct JpegScan {
    std::vector<int> components;
    int first = 0;
    int last = 0;
    int high = 0;
    int low = 0;
};

struct PhotoOptions {
    bool progressive = false;
    bool cmyk = false;         // four components, inverted as Adobe writes them, with its marker
    bool full_chroma = false;  // 4:4:4 instead of 4:2:0
    bool grey = false;         // one component, the luminance of the colours
    // Progressive in six scans: each component's DC, then each component's AC, each scan of its own.
    bool scan_per_component = false;
    // Progressive in these scans (libjpeg checks that they make a valid progression).
    std::vector<JpegScan> scans = {};
};

// A progression of a grey picture: the DC in a first scan at `top_bit` and a refinement for each bit
// below, and each of the AC bands (first and last zig-zag coefficient) likewise, bit by bit; the band
// numbered `split` split in two in its last refinement. Eight bands from bit 10 (libjpeg's highest)
// make 99 scans, 100 with a split: the longest progressions cjpeg writes.
std::vector<JpegScan> GreyProgression(const std::vector<std::pair<int, int>>& bands, int top_bit,
                                      std::size_t split = SIZE_MAX);

// A flat mid-grey progressive JPEG of width x height in the given scans of its one component, its
// data written here rather than by libjpeg: a scan of the DC takes a bit a block, a scan of AC bands a
// few bytes, so that a picture at the block bound with 99 scans is made in a moment (23 MB).
PictureBytes FlatGreyJpeg(int width, int height, const std::vector<JpegScan>& scans);
// libjpeg's standard progression of a grey picture (six scans, as cjpeg -progressive writes it).
std::vector<JpegScan> StandardGreyProgression();

// A baseline (or progressive) 4:2:0 JPEG of width x height, quality 90.
PictureBytes LargeJpeg(int width, int height, bool progressive = false);
PictureBytes LargeJpeg(int width, int height, const PhotoOptions& options);
// An opaque RGB PNG of width x height.
PictureBytes LargePng(int width, int height);
// LargePng whose compressed stream goes on after the rows with `zero_bytes` zeros (a thousandth of
// that in bytes), in the same IDAT chunk.
PictureBytes PngWithTrailingZeros(int width, int height, std::size_t zero_bytes);
// The two halves of the large pictures under a fine texture (a smooth swell and noise of about 10
// levels a channel), so that they take the bytes and the decoding time of a real photo: a JPEG of
// quality 90 and a PNG.
PictureBytes PhotoJpeg(int width, int height, PhotoOptions options = {});
PictureBytes PhotoPng(int width, int height);
// PNGs of the colour types and chunks a reader has to convert, width x height in gradients with noise.
enum class PngKind {
    Rgb,
    RgbWithAlpha,
    PaletteWithTransparency,  // 16 colours, 4 of them partly or wholly transparent
    GreyWithAlpha16,          // 16 bits a sample
    LinearRgb,                // gAMA of 1.0
};
// An opaque RGB PNG of gradients with noise whose samples have `bit_depth` bits (8 or 16): a 16-bit
// sample is its 8-bit twin's times 257. The colour chunk says how the samples are coded.
enum class PngColourChunk { Absent, Srgb, Linear };
PictureBytes PngTwin(int width, int height, int bit_depth, PngColourChunk chunk);
PictureBytes PngOfKind(int width, int height, PngKind kind);
// The JPEG with `repeats` more copies of its scan number `scan` (0 the first) right after it;
// LargeJpeg's progressive ones have 10 scans, the first the DC of all three components and the last
// a refinement of the luminance's AC. Empty when it has no such scan.
PictureBytes JpegWithRepeatedScan(const PictureBytes& jpeg, int scan, int repeats);

// A PNG whose header (with a valid checksum) claims width x height over the data of one pixel.
PictureBytes PngClaiming(std::uint32_t width, std::uint32_t height);
// A JPEG (a progressive one with `progressive`) whose frame header claims width x height over the
// data of an 8 x 8 picture; with stray_byte, one byte that is no marker stands just before the frame
// header.
PictureBytes JpegClaiming(std::uint16_t width, std::uint16_t height, bool stray_byte = false, bool progressive = false);
// The JPEG cut `scan_bytes` bytes into the data of its first scan, as a download cut short leaves it;
// empty when it has no scan or the scan's data is shorter.
PictureBytes JpegCutInFirstScan(const PictureBytes& jpeg, std::size_t scan_bytes);
// A grey progressive JPEG whose frame header claims width x height, cut six bytes into the data of
// its first scan (the DC of a textured 64 x 64 picture): 144 bytes.
PictureBytes JpegCutShort(std::uint16_t width, std::uint16_t height);
// The JPEG as libjpeg decodes it on its own (its own coefficient arrays and block smoothing) at
// eighths / 8 of its size, in the layer's pixels; empty when libjpeg fails. For comparisons.
codec::Image LibjpegDecode(const PictureBytes& jpeg, int eighths);
// A 24-bit BMP header claiming width x height (negative: rows top-down) with no pixels after it.
PictureBytes BmpClaiming(std::int32_t width, std::int32_t height);
// A GIF with a two-colour palette whose logical screen is screen_width x screen_height and whose
// first frame, at (left, top), claims frame_width x frame_height and holds one pixel of data.
PictureBytes GifWithFrame(int screen_width, int screen_height, int left, int top, int frame_width, int frame_height);
// An .ico file whose one entry (directory size 256 x 256) is the given PNG.
PictureBytes IcoWrapping(const PictureBytes& png);

}  // namespace orvo::testing
