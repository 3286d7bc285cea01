#include "platform/gdiplus/TurnedImage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

#include "platform/gdiplus/BlendOver.h"
#include "platform/gdiplus/OwnPassTarget.h"
#include "platform/gdiplus/OwnRectCoverage.h"

namespace orvo::gdiplus {
namespace {

thread_local bool t_use_own_turns = true;
thread_local bool t_use_wide_passes = true;

// Pixman's 16.16 fixed point.
using Fixed = std::int32_t;
constexpr std::int64_t kFixedOne = 1 << 16;
constexpr std::int64_t kFixedHalf = kFixedOne / 2;
// The largest matrix entry Cairo hands pixman (deltas must fit as well).
constexpr double kMaxEntry = 32767;
// Cairo's fixed-point epsilon (24.8) in its test for 90-degree turns and flips.
constexpr double kScalingEpsilon = 1.0 / 256;

// Cairo's double -> 16.16: the nearest value, ties to even.
Fixed ToFixed(double d) {
    return static_cast<Fixed>(std::nearbyint(d * 65536.0));
}

// A turn by a multiple of 90 degrees or a flip: Cairo may sample it nearest and does not correct the
// transform's rounding, so it is left to Cairo.
bool HasUnityScale(const cairo_matrix_t& m) {
    const double det = m.xx * m.yy - m.yx * m.xy;
    if (!(std::fabs(det * det - 1.0) < kScalingEpsilon)) return false;
    return (std::fabs(m.xy) < kScalingEpsilon && std::fabs(m.yx) < kScalingEpsilon) ||
           (std::fabs(m.xx) < kScalingEpsilon && std::fabs(m.yy) < kScalingEpsilon);
}

// The device -> image transform pixman samples with, and the whole pixels added to every device
// position before it is applied.
struct SourceTransform {
    std::int64_t m[2][3];
    int offset_x = 0;
    int offset_y = 0;
};

// A point through the transform at pixman's precision: whole parts exact, fractional parts rounded.
// Empty when the result does not fit 16.16.
std::optional<std::int64_t> Apply(const std::int64_t row[3], std::int64_t x, std::int64_t y) {
    const std::int64_t whole = row[0] * (x >> 16) + row[1] * (y >> 16) + row[2];
    const std::int64_t part = row[0] * (x & 0xFFFF) + row[1] * (y & 0xFFFF);
    const std::int64_t out = whole + ((part + kFixedHalf) >> 16);
    if (out < INT32_MIN || out > INT32_MAX) return std::nullopt;
    return out;
}

// What Cairo makes of the pattern matrix `pattern` (device -> image) for a drawing whose composite
// bounds are centred on (xc, yc): an integer offset split from the translation so that it stays small,
// the rest in 16.16, its translation corrected so that the centre maps where the double matrix maps it.
std::optional<SourceTransform> ToPixman(const cairo_matrix_t& pattern, double xc, double yc) {
    cairo_matrix_t m = pattern;
    cairo_matrix_translate(&m, 0, 0);
    SourceTransform out;
    if (m.x0 != 0.0 || m.y0 != 0.0) {
        // The offset t with |m(t)| smallest along both axes, of the four sign choices, or none.
        double tx = m.x0, ty = m.y0;
        double norm = std::max(std::fabs(tx), std::fabs(ty));
        for (int i = -1; i < 2; i += 2) {
            for (int j = -1; j < 2; j += 2) {
                double den = (m.xx + i) * (m.yy + j) - m.xy * m.yx;
                if (std::fabs(den) < DBL_EPSILON) continue;
                double x = m.y0 * m.xy - m.x0 * (m.yy + j);
                double y = m.x0 * m.yx - m.y0 * (m.xx + i);
                den = 1 / den;
                x *= den;
                y *= den;
                const double candidate = std::max(std::fabs(x), std::fabs(y));
                if (norm > candidate) {
                    norm = candidate;
                    tx = x;
                    ty = y;
                }
            }
        }
        tx = std::floor(tx);
        ty = std::floor(ty);
        if (!(std::fabs(tx) < INT32_MAX / 2 && std::fabs(ty) < INT32_MAX / 2)) return std::nullopt;
        out.offset_x = static_cast<int>(-tx);
        out.offset_y = static_cast<int>(-ty);
        cairo_matrix_translate(&m, tx, ty);
    }
    for (const double v : {m.xx, m.xy, m.x0, m.yx, m.yy, m.y0}) {
        if (!(std::fabs(v) <= kMaxEntry)) return std::nullopt;
    }
    out.m[0][0] = ToFixed(m.xx);
    out.m[0][1] = ToFixed(m.xy);
    out.m[0][2] = ToFixed(m.x0);
    out.m[1][0] = ToFixed(m.yx);
    out.m[1][1] = ToFixed(m.yy);
    out.m[1][2] = ToFixed(m.y0);
    cairo_matrix_t inverse = m;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return out;
    for (int round = 0; round < 5; ++round) {
        const std::optional<std::int64_t> px = Apply(out.m[0], ToFixed(xc), ToFixed(yc));
        const std::optional<std::int64_t> py = Apply(out.m[1], ToFixed(xc), ToFixed(yc));
        if (!px || !py) break;
        double x = static_cast<double>(*px) / 65536.0, y = static_cast<double>(*py) / 65536.0;
        cairo_matrix_transform_point(&inverse, &x, &y);
        x -= xc;
        y -= yc;
        cairo_matrix_transform_distance(&m, &x, &y);
        if (!(std::fabs(x) <= kMaxEntry && std::fabs(y) <= kMaxEntry)) return std::nullopt;
        const Fixed dx = ToFixed(x), dy = ToFixed(y);
        out.m[0][2] = static_cast<Fixed>(out.m[0][2] - dx);
        out.m[1][2] = static_cast<Fixed>(out.m[1][2] - dy);
        if (dx == 0 && dy == 0) break;
    }
    return out;
}

// Pixman's bilinear samples of an ARGB32 image with its edges padded, four at a time: 7-bit weights,
// each channel the weighted sum of the four neighbours truncated. The sums are taken down the columns
// first (16 bits hold one, 255 x 128) and then across: the same integers.
class Sampler {
  public:
    Sampler(const std::uint8_t* pixels, int stride, int width, int height)
        : m_pixels(pixels), m_stride(stride), m_width(width), m_height(height) {}

    // The samples at the positions (x[i], y[i]) (16.16, image pixels, pixel centres at .5).
    __m128i Four(__m128i x, __m128i y) const {
        const __m128i left = _mm_sub_epi32(x, _mm_set1_epi32(kFixedHalf));
        const __m128i top = _mm_sub_epi32(y, _mm_set1_epi32(kFixedHalf));
        const __m128i weight_bits = _mm_set1_epi32(0x7F);
        const __m128i wx = _mm_and_si128(_mm_srai_epi32(left, 9), weight_bits);
        const __m128i wy = _mm_and_si128(_mm_srai_epi32(top, 9), weight_bits);
        const __m128i x1 = _mm_srai_epi32(left, 16), y1 = _mm_srai_epi32(top, 16);
        // Each sample's top pair of neighbours and bottom pair, as (left, right) in 64 bits.
        __m128i upper[4], lower[4];
        const __m128i inside = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi32(x1, _mm_set1_epi32(-1)), _mm_cmplt_epi32(x1, _mm_set1_epi32(m_width - 1))),
            _mm_and_si128(_mm_cmpgt_epi32(y1, _mm_set1_epi32(-1)), _mm_cmplt_epi32(y1, _mm_set1_epi32(m_height - 1))));
        if (_mm_movemask_epi8(inside) == 0xFFFF) {
            // x1 x 4 + y1 x stride, all below 2^15 (see PaintTurnedImage).
            alignas(16) std::int32_t at[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_madd_epi16(_mm_or_si128(x1, _mm_slli_epi32(y1, 16)),
                                                                           _mm_set1_epi32(m_stride << 16 | 4)));
            Neighbours(at, 4, upper, lower);
        } else {
            alignas(16) std::int32_t xs[4], ys[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(xs), x1);
            _mm_store_si128(reinterpret_cast<__m128i*>(ys), y1);
            PaddedNeighbours(xs, ys, 4, upper, lower);
        }
        // Vertical weights, each sample's four times: (a a a a b b b b) and (c c c c d d d d).
        const __m128i wy16 = _mm_packs_epi32(wy, wy);
        const __m128i wy_pairs = _mm_unpacklo_epi16(wy16, wy16);
        const __m128i wy_ab = _mm_unpacklo_epi32(wy_pairs, wy_pairs), wy_cd = _mm_unpackhi_epi32(wy_pairs, wy_pairs);
        // Horizontal weights as (128 - wx, wx) pairs.
        const __m128i wx_pairs = _mm_or_si128(_mm_slli_epi32(wx, 16), _mm_sub_epi32(_mm_set1_epi32(128), wx));
        const __m128i ab = Two(upper[0], upper[1], lower[0], lower[1], wy_ab, _mm_shuffle_epi32(wx_pairs, 0x00),
                               _mm_shuffle_epi32(wx_pairs, 0x55));
        const __m128i cd = Two(upper[2], upper[3], lower[2], lower[3], wy_cd, _mm_shuffle_epi32(wx_pairs, 0xAA),
                               _mm_shuffle_epi32(wx_pairs, 0xFF));
        return _mm_packus_epi16(ab, cd);
    }

    // Four's samples at eight positions, the same integers with 256-bit arithmetic: each 128-bit half
    // of a register does what Four does for samples 0 to 3 for samples 0 to 3 and 4 to 7 in turn.
    __attribute__((target("avx2"))) __m256i Eight(__m256i x, __m256i y) const {
        const __m256i left = _mm256_sub_epi32(x, _mm256_set1_epi32(kFixedHalf));
        const __m256i top = _mm256_sub_epi32(y, _mm256_set1_epi32(kFixedHalf));
        const __m256i weight_bits = _mm256_set1_epi32(0x7F);
        const __m256i wx = _mm256_and_si256(_mm256_srai_epi32(left, 9), weight_bits);
        const __m256i wy = _mm256_and_si256(_mm256_srai_epi32(top, 9), weight_bits);
        const __m256i x1 = _mm256_srai_epi32(left, 16), y1 = _mm256_srai_epi32(top, 16);
        __m128i upper[8], lower[8];
        const __m256i inside =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(x1, _mm256_set1_epi32(-1)),
                                              _mm256_cmpgt_epi32(_mm256_set1_epi32(m_width - 1), x1)),
                             _mm256_and_si256(_mm256_cmpgt_epi32(y1, _mm256_set1_epi32(-1)),
                                              _mm256_cmpgt_epi32(_mm256_set1_epi32(m_height - 1), y1)));
        if (_mm256_movemask_epi8(inside) == -1) {
            alignas(32) std::int32_t at[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                               _mm256_madd_epi16(_mm256_or_si256(x1, _mm256_slli_epi32(y1, 16)),
                                                 _mm256_set1_epi32(m_stride << 16 | 4)));
            Neighbours(at, 8, upper, lower);
        } else {
            alignas(32) std::int32_t xs[8], ys[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(xs), x1);
            _mm256_store_si256(reinterpret_cast<__m256i*>(ys), y1);
            PaddedNeighbours(xs, ys, 8, upper, lower);
        }
        // As in Four, within each half: samples (0, 1 | 4, 5) and (2, 3 | 6, 7).
        const __m256i wy16 = _mm256_packs_epi32(wy, wy);
        const __m256i wy_pairs = _mm256_unpacklo_epi16(wy16, wy16);
        const __m256i wy_ab = _mm256_unpacklo_epi32(wy_pairs, wy_pairs);
        const __m256i wy_cd = _mm256_unpackhi_epi32(wy_pairs, wy_pairs);
        const __m256i wx_pairs =
            _mm256_or_si256(_mm256_slli_epi32(wx, 16), _mm256_sub_epi32(_mm256_set1_epi32(128), wx));
        const __m256i ab =
            TwoWide(Pair(upper[0], upper[1], upper[4], upper[5]), Pair(lower[0], lower[1], lower[4], lower[5]), wy_ab,
                    _mm256_shuffle_epi32(wx_pairs, 0x00), _mm256_shuffle_epi32(wx_pairs, 0x55));
        const __m256i cd =
            TwoWide(Pair(upper[2], upper[3], upper[6], upper[7]), Pair(lower[2], lower[3], lower[6], lower[7]), wy_cd,
                    _mm256_shuffle_epi32(wx_pairs, 0xAA), _mm256_shuffle_epi32(wx_pairs, 0xFF));
        return _mm256_packus_epi16(ab, cd);
    }

  private:
    // The top and bottom pairs of neighbours (left, right in 64 bits) of `count` samples whose top
    // left neighbours lie at the byte offsets `at`, every neighbour inside the image.
    void Neighbours(const std::int32_t* at, int count, __m128i* upper, __m128i* lower) const {
        for (int i = 0; i < count; ++i) {
            upper[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m_pixels + at[i]));
            lower[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m_pixels + at[i] + m_stride));
        }
    }

    // The same for top left neighbours at (xs, ys) in pixels, anywhere: the edges are padded.
    void PaddedNeighbours(const std::int32_t* xs, const std::int32_t* ys, int count, __m128i* upper,
                          __m128i* lower) const {
        for (int i = 0; i < count; ++i) {
            const int lx = std::clamp(xs[i], 0, m_width - 1), rx = std::clamp(xs[i] + 1, 0, m_width - 1);
            const std::int32_t* row1 = Row(std::clamp(ys[i], 0, m_height - 1));
            const std::int32_t* row2 = Row(std::clamp(ys[i] + 1, 0, m_height - 1));
            upper[i] = _mm_unpacklo_epi32(_mm_cvtsi32_si128(row1[lx]), _mm_cvtsi32_si128(row1[rx]));
            lower[i] = _mm_unpacklo_epi32(_mm_cvtsi32_si128(row2[lx]), _mm_cvtsi32_si128(row2[rx]));
        }
    }

    const std::int32_t* Row(int y) const {
        return reinterpret_cast<const std::int32_t*>(m_pixels + static_cast<std::ptrdiff_t>(y) * m_stride);
    }

    // Two samples' channels in 16 bits from their neighbours, vertical weights (each sample's four
    // times) and horizontal weight pairs.
    static __m128i Two(__m128i upper_a, __m128i upper_b, __m128i lower_a, __m128i lower_b, __m128i wy, __m128i wx_a,
                       __m128i wx_b) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i upper = _mm_unpacklo_epi32(upper_a, upper_b);  // left a, left b, right a, right b
        const __m128i lower = _mm_unpacklo_epi32(lower_a, lower_b);
        const __m128i upper_left = _mm_unpacklo_epi8(upper, zero), upper_right = _mm_unpackhi_epi8(upper, zero);
        const __m128i lower_left = _mm_unpacklo_epi8(lower, zero), lower_right = _mm_unpackhi_epi8(lower, zero);
        // upper x (128 - wy) + lower x wy
        const __m128i left =
            _mm_add_epi16(_mm_slli_epi16(upper_left, 7), _mm_mullo_epi16(_mm_sub_epi16(lower_left, upper_left), wy));
        const __m128i right =
            _mm_add_epi16(_mm_slli_epi16(upper_right, 7), _mm_mullo_epi16(_mm_sub_epi16(lower_right, upper_right), wy));
        // left x (128 - wx) + right x wx, then / 2^14
        const __m128i a = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(left, right), wx_a), 14);
        const __m128i b = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(left, right), wx_b), 14);
        return _mm_packs_epi32(a, b);
    }

    // Two neighbour pairs (left, right) of samples a and b in the low half as Two takes them, and two
    // more in the high half.
    __attribute__((target("avx2"))) static __m256i Pair(__m128i low_a, __m128i low_b, __m128i high_a, __m128i high_b) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi32(low_a, low_b)),
                                       _mm_unpacklo_epi32(high_a, high_b), 1);
    }

    // Two for the pairs of samples in each half: upper and lower hold (left a, left b, right a, right b)
    // per half, as Two makes them.
    __attribute__((target("avx2"))) static __m256i TwoWide(__m256i upper, __m256i lower, __m256i wy, __m256i wx_a,
                                                           __m256i wx_b) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i upper_left = _mm256_unpacklo_epi8(upper, zero), upper_right = _mm256_unpackhi_epi8(upper, zero);
        const __m256i lower_left = _mm256_unpacklo_epi8(lower, zero), lower_right = _mm256_unpackhi_epi8(lower, zero);
        const __m256i left = _mm256_add_epi16(_mm256_slli_epi16(upper_left, 7),
                                              _mm256_mullo_epi16(_mm256_sub_epi16(lower_left, upper_left), wy));
        const __m256i right = _mm256_add_epi16(_mm256_slli_epi16(upper_right, 7),
                                               _mm256_mullo_epi16(_mm256_sub_epi16(lower_right, upper_right), wy));
        const __m256i a = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(left, right), wx_a), 14);
        const __m256i b = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(left, right), wx_b), 14);
        return _mm256_packs_epi32(a, b);
    }

    const std::uint8_t* m_pixels;
    int m_stride;
    int m_width;
    int m_height;
};

// The first pixels of a row, eight at a time with Sampler::Eight, while eight remain: the row's
// pixels, its mask values and the position of its first pixel and the step between two (16.16).
// Answers how many pixels it drew (a multiple of eight); Four draws the rest.
__attribute__((target("avx2"))) int TurnEights(const Sampler& sampler, std::uint32_t* row, const std::uint8_t* mask_row,
                                               int width, Fixed start_x, Fixed start_y, Fixed step_x, Fixed step_y) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i fx = _mm256_add_epi32(_mm256_set1_epi32(start_x), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(step_x)));
    __m256i fy = _mm256_add_epi32(_mm256_set1_epi32(start_y), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(step_y)));
    const __m256i step8_x = _mm256_set1_epi32(step_x * 8), step8_y = _mm256_set1_epi32(step_y * 8);
    int x = 0;
    for (; x + 8 <= width; x += 8, fx = _mm256_add_epi32(fx, step8_x), fy = _mm256_add_epi32(fy, step8_y)) {
        std::uint64_t masks = 0;
        std::memcpy(&masks, mask_row + x, 8);
        if (masks == 0) continue;
        const __m256i samples = sampler.Eight(fx, fy);
        BlendEight(row + x, masks, samples);
    }
    return x;
}

}  // namespace

void UseOwnTurnedImages(bool use) {
    t_use_own_turns = use;
}

void UseWidePasses(bool use) {
    t_use_wide_passes = use;
}

bool WidePassesInUse() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && t_use_wide_passes;
}

namespace {

// The pass for one drawing, set up once and then painting rows through their coverage.
class TurnedPass {
  public:
    // False when the drawing is of a kind left to Cairo (see PaintTurnedImage); `mask` may be null
    // when the coverage comes row by row.
    bool Begin(const DrawContext& dc, cairo_surface_t* image, const cairo_matrix_t& matrix, cairo_filter_t filter,
               cairo_surface_t* mask) {
        if (!t_use_own_turns || filter != CAIRO_FILTER_BILINEAR) return false;
        const std::optional<PassTargetSize> size = OwnPassTarget(dc, image, mask);
        if (!size) return false;
        m_target = cairo_get_target(dc.cr());
        m_width = size->width;
        m_height = size->height;
        // Cairo centres its transform's correction on the composite bounds: the whole target when no
        // clip cuts it.
        const cairo_rectangle_int_t whole{0, 0, m_width, m_height};
        if (cairo_region_contains_rectangle(dc.clip().rects.get(), &whole) != CAIRO_REGION_OVERLAP_IN) return false;

        // The pattern matrix as Cairo builds it: the inverse of the matrix the source was set under,
        // then the source's placement at the image's origin.
        cairo_matrix_t inverse = matrix;
        if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;
        cairo_matrix_t placed;
        cairo_matrix_init_translate(&placed, -0.0, -0.0);
        cairo_matrix_t pattern;
        cairo_matrix_multiply(&pattern, &inverse, &placed);
        // Scales alone go through pixman's own fast paths.
        if ((pattern.xy == 0 && pattern.yx == 0) || HasUnityScale(pattern)) return false;
        const std::optional<SourceTransform> transform = ToPixman(pattern, m_width / 2., m_height / 2.);
        // Four steps along a row fit 16.16 (the steps of a turn are at most one pixel).
        if (!transform || std::abs(transform->m[0][0]) >= 1 << 28 || std::abs(transform->m[1][0]) >= 1 << 28) {
            return false;
        }
        m_transform = *transform;
        m_start_x = std::int64_t{transform->offset_x} << 16 | kFixedHalf;
        m_start_y = std::int64_t{transform->offset_y} << 16 | kFixedHalf;
        // Every position fits 16.16 when the corners' do (the transform is affine).
        for (const auto& [cx, cy] : {std::pair{0, 0}, {m_width, 0}, {0, m_height}, {m_width, m_height}}) {
            const std::int64_t x = m_start_x + (std::int64_t{cx} << 16), y = m_start_y + (std::int64_t{cy} << 16);
            if (!Apply(transform->m[0], x, y) || !Apply(transform->m[1], x, y)) return false;
        }

        cairo_surface_flush(m_target);
        cairo_surface_flush(image);
        if (mask) cairo_surface_flush(mask);
        const std::uint8_t* pixels = cairo_image_surface_get_data(image);
        const int image_stride = cairo_image_surface_get_stride(image);
        const int image_width = cairo_image_surface_get_width(image);
        const int image_height = cairo_image_surface_get_height(image);
        m_out = cairo_image_surface_get_data(m_target);
        m_out_stride = cairo_image_surface_get_stride(m_target);
        // The sampler's offsets are products of 16-bit numbers.
        if (!pixels || (mask && !cairo_image_surface_get_data(mask)) || !m_out || image_width <= 0 ||
            image_height <= 0 || image_stride >= 1 << 15 || image_height >= 1 << 15) {
            return false;
        }
        // The image is read along slanted lines, which the processor does not see coming: between two
        // drawings of a turning picture (ticks apart) it has left the caches, and reading it in turned
        // order waits for every line of it in turn. Asked for in memory order first, it streams in.
        const std::ptrdiff_t image_bytes = static_cast<std::ptrdiff_t>(image_height) * image_stride;
        for (std::ptrdiff_t at = 0; at < image_bytes; at += 64)
            _mm_prefetch(reinterpret_cast<const char*>(pixels + at), _MM_HINT_T0);
        m_sampler.emplace(pixels, image_stride, image_width, image_height);
        m_step_x = static_cast<Fixed>(transform->m[0][0]);
        m_step_y = static_cast<Fixed>(transform->m[1][0]);
        // Eight steps fit 16.16 as well.
        m_wide = WidePassesInUse() && std::abs(m_step_x) < 1 << 27 && std::abs(m_step_y) < 1 << 27;
        return true;
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Paints the pixels [x1, x2) of row y through `coverage` (one value for each, from x1's).
    void Row(int y, const std::uint8_t* coverage, int x1, int x2) const {
        auto* row = reinterpret_cast<std::uint32_t*>(m_out + static_cast<std::ptrdiff_t>(y) * m_out_stride) + x1;
        const std::int64_t sy = m_start_y + (std::int64_t{y} << 16);
        const auto row_x = static_cast<Fixed>(*Apply(m_transform.m[0], m_start_x, sy));
        const auto row_y = static_cast<Fixed>(*Apply(m_transform.m[1], m_start_x, sy));
        const Fixed first_x = Along(row_x, x1, m_step_x), first_y = Along(row_y, x1, m_step_y);
        const int count = x2 - x1;
        const int done =
            m_wide ? TurnEights(*m_sampler, row, coverage, count, first_x, first_y, m_step_x, m_step_y) : 0;
        __m128i fx = _mm_add_epi32(_mm_set1_epi32(Along(first_x, done, m_step_x)),
                                   _mm_setr_epi32(0, m_step_x, 2 * m_step_x, 3 * m_step_x));
        __m128i fy = _mm_add_epi32(_mm_set1_epi32(Along(first_y, done, m_step_y)),
                                   _mm_setr_epi32(0, m_step_y, 2 * m_step_y, 3 * m_step_y));
        const __m128i step4_x = _mm_set1_epi32(m_step_x * 4), step4_y = _mm_set1_epi32(m_step_y * 4);
        for (int x = done; x < count; x += 4, fx = _mm_add_epi32(fx, step4_x), fy = _mm_add_epi32(fy, step4_y)) {
            const int n = std::min(4, count - x);
            const std::uint32_t masks = MaskFour(coverage + x, n);
            if (masks != 0) BlendFour(row + x, masks, m_sampler->Four(fx, fy), n);
        }
    }

    void End() const { cairo_surface_mark_dirty(m_target); }

  private:
    // Pixman steps along a row by the transform's first column, in 32 bits.
    static Fixed Along(Fixed start, int count, Fixed step) {
        return static_cast<Fixed>(static_cast<std::uint32_t>(start) +
                                  static_cast<std::uint32_t>(count) * static_cast<std::uint32_t>(step));
    }

    cairo_surface_t* m_target = nullptr;
    int m_width = 0;
    int m_height = 0;
    SourceTransform m_transform;
    std::int64_t m_start_x = 0;
    std::int64_t m_start_y = 0;
    std::uint8_t* m_out = nullptr;
    int m_out_stride = 0;
    std::optional<Sampler> m_sampler;
    Fixed m_step_x = 0;
    Fixed m_step_y = 0;
    bool m_wide = false;
};

}  // namespace

bool PaintTurnedImage(const DrawContext& dc, cairo_surface_t* image, const cairo_matrix_t& matrix,
                      cairo_filter_t filter, cairo_surface_t* mask) {
    TurnedPass pass;
    if (!mask || !pass.Begin(dc, image, matrix, filter, mask)) return false;
    const std::uint8_t* coverage = cairo_image_surface_get_data(mask);
    const int mask_stride = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < pass.height(); ++y)
        pass.Row(y, coverage + static_cast<std::ptrdiff_t>(y) * mask_stride, 0, pass.width());
    pass.End();
    return true;
}

bool PaintTurnedRect(const DrawContext& dc, cairo_surface_t* image, const cairo_matrix_t& matrix, cairo_filter_t filter,
                     double x, double y, double width, double height, cairo_antialias_t antialias) {
    TurnedPass pass;
    if (!pass.Begin(dc, image, matrix, filter, nullptr)) return false;
    const bool painted = OwnRectCoverageRows(matrix, x, y, width, height, pass.width(), pass.height(), antialias,
                                             [&](int row, int rows, int x1, const std::vector<std::uint8_t>& alphas) {
                                                 const int x2 = x1 + static_cast<int>(alphas.size());
                                                 for (int r = row; r < row + rows; ++r)
                                                     pass.Row(r, alphas.data(), x1, x2);
                                             });
    if (painted) pass.End();
    return painted;
}

}  // namespace orvo::gdiplus
