#pragma once
// What the scans of one JPEG decode cost, counted from their headers. Each scan walks every block of
// its components, however narrow its band and however few bytes of data it holds, so its cost is known
// from its header alone. A decode is refused once its scans number more than kMaxJpegScans, read a
// coefficient in more scans than a valid progression can, or walk more blocks in all than
// kMaxJpegBlockWalks: a bound in blocks, the same for every picture, not a multiple of the picture's
// own size. The headers of a multi-scan picture are counted from its bytes before any scan is decoded
// (CountHeaders), and each again as the JPEG library reads it (Count), which holds the bound should the
// library ever find a scan the walk over the bytes did not.
// Threads: one decode's.

#include <cstddef>
#include <cstdint>

#include "platform/gdiplus/codec/JpegCoefficients.h"

struct jpeg_decompress_struct;

namespace orvo::codec {

// A valid progression reads each coefficient of a component in at most 14 scans: the first, at a point
// transform of at most 13 bits, and one refinement per bit. A coefficient read more often is read by
// scans that repeat one another.
constexpr int kMaxJpegScansPerCoefficient = 14;
// Most blocks the scans of one decode may walk, all scans together: what libjpeg's standard progression
// needs for a picture at the coefficient block limit (six walks over every block for grey and CMYK, fewer
// for colour), about 100 M, a few seconds of work. The longest progressions cjpeg writes (100 scans)
// stay within it for pictures of up to 40 M pixels.
constexpr std::uint64_t kMaxJpegBlockWalks = 6 * std::uint64_t{kMaxJpegCoefficientBlocks};

enum class JpegScanVerdict { Within, TooManyScans, Rereads, TooManyWalks };

class JpegScanBudget {
  public:
    // For the frame libjpeg read with jpeg_read_header; `info` outlives the budget.
    explicit JpegScanBudget(const jpeg_decompress_struct& info);

    // Counts one scan over the frame's components at `component_indices` (invalid ones are left out)
    // whose band is first..last of the zig-zag order (a sequential scan reads all 64 coefficients,
    // whatever its header says); Within until the scans go over one of the bounds.
    [[nodiscard]] JpegScanVerdict Count(const int* component_indices, int count, int first, int last);
    // Counts the header of every scan in the bytes, from the start of image to the end of image or of
    // the bytes; stops at the first that goes over a bound. The bytes are walked as the JPEG library
    // reads them: marker segments by their lengths, a scan's data up to the next marker that is no
    // restart marker or stuffed byte.
    [[nodiscard]] JpegScanVerdict CountHeaders(const std::uint8_t* data, std::size_t size);

  private:
    static constexpr int kComponents = 10;  // libjpeg's MAX_COMPONENTS
    static constexpr int kCoefficients = 64;

    const jpeg_decompress_struct* m_info;
    int m_scans = 0;
    std::uint64_t m_walked = 0;                             // blocks of each scan's components, summed
    std::uint8_t m_reads[kComponents][kCoefficients] = {};  // per component and coefficient: scans that read it
};

}  // namespace orvo::codec
