#pragma once
// The coefficient store of a multi-scan (progressive) JPEG decoded at a reduced scale. libjpeg keeps
// every coefficient of the whole frame until the last scan has been read: 128 bytes per 8 x 8 block,
// 384 MB for a 64 M pixel 4:4:4 photo, whatever the size the picture is decoded at. A component
// decoded at M/8 of its size (libjpeg's scaled inverse DCT) needs only the top-left M x M
// coefficients of each block; of the others the refinement scans read only whether they are zero.
// The store keeps those M x M coefficients and one bit per other coefficient: 10 bytes a block at an
// eighth, 40 at a half; the bits of a row of blocks are kept only once one of them is set, so a flat
// or smooth picture costs 2 bytes a block at an eighth. The coefficients left out are taken as zero by the inverse DCT,
// which filters the picture down a little more softly than libjpeg's own reduced transforms do. The store takes the
// place of libjpeg's virtual block arrays through the methods of its memory manager (jpeg_memory_mgr is part of
// libjpeg's interface); components decoded at full scale keep libjpeg's own arrays. Its memory comes from libjpeg's
// image pool and goes with the decode. Threads: one decode's; the state hangs off that decode's client_data.

#include <cstddef>

struct jpeg_decompress_struct;

namespace orvo::codec {

// Most 8 x 8 blocks of coefficients one decode may keep, all components together: a picture of a
// thousand million pixels in one component, as large as the picture bound lets a JPEG be. The limit
// is the same at every scale, so a picture decoded small and decoded for a larger drawing is refused
// alike; the memory it leaves is bounded by the scale the picture bound leaves, about 256 MB for
// four components at most (a 64 M pixel 4:4:4 photo takes 120 MB at a half, 30 MB at an eighth).
constexpr std::size_t kMaxJpegCoefficientBlocks = std::size_t{1} << 24;

// Installs the store on a decode whose output scale is set, between jpeg_calc_output_dimensions and
// jpeg_start_decompress; takes client_data. A decode that would keep more than
// kMaxJpegCoefficientBlocks blocks fails in jpeg_start_decompress through libjpeg's error_exit,
// before any of that memory is taken; JpegCoefficientsOverLimit then answers true.
void UseCompactJpegCoefficients(jpeg_decompress_struct* info);
// The blocks of coefficients the decode asked to keep; 0 for a single-scan picture, which keeps none.
std::size_t JpegCoefficientBlocks(const jpeg_decompress_struct* info);
bool JpegCoefficientsOverLimit(const jpeg_decompress_struct* info);

}  // namespace orvo::codec
