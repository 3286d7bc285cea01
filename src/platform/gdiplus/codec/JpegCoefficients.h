#pragma once
// The coefficient store of a multi-scan (progressive) JPEG decoded at a reduced scale. libjpeg keeps
// every coefficient of the whole frame until the last scan has been read: 128 bytes per 8 x 8 block,
// 384 MB for a 64 M pixel 4:4:4 photo, whatever the size the picture is decoded at. A component
// decoded at M/8 of its size (libjpeg's scaled inverse DCT) needs only the top-left M x M
// coefficients of each block; of the others the refinement scans read only whether they are zero.
// The store keeps those M x M coefficients and one bit per other coefficient: 10 bytes a block at an
// eighth, 40 at a half. The coefficients left out are taken as zero by the inverse DCT, which filters
// the picture down a little more softly than libjpeg's own reduced transforms do.
// The store takes the place of libjpeg's virtual block arrays through the methods of its memory
// manager (jpeg_memory_mgr is part of libjpeg's interface); components decoded at full scale keep
// libjpeg's own arrays. Its memory comes from libjpeg's image pool and goes with the decode.
// Threads: one decode's; the state hangs off that decode's client_data.

#include <cstddef>

struct jpeg_decompress_struct;

namespace orvo::codec {

// Most coefficient memory one decode may keep (bytes), libjpeg's own arrays included: a 64 M pixel
// 4:4:4 photo takes 120 MB at a half, 30 MB at an eighth.
constexpr std::size_t kMaxJpegCoefficientBytes = std::size_t{256} << 20;

// Installs the store on a decode whose output scale is set, between jpeg_calc_output_dimensions and
// jpeg_start_decompress; takes client_data. A decode whose coefficients would need more than
// kMaxJpegCoefficientBytes fails in jpeg_start_decompress through libjpeg's error_exit, before that
// memory is taken; JpegCoefficientsOverLimit then answers true.
void UseCompactJpegCoefficients(jpeg_decompress_struct* info);
// The coefficient memory the decode asked for (bytes); 0 for a single-scan picture, which has none.
std::size_t JpegCoefficientBytes(const jpeg_decompress_struct* info);
bool JpegCoefficientsOverLimit(const jpeg_decompress_struct* info);

}  // namespace orvo::codec
