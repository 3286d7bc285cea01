#include "platform/gdiplus/MovedImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <emmintrin.h>
#include <immintrin.h>

#include "platform/gdiplus/BlendOver.h"
#include "platform/gdiplus/OwnPassTarget.h"

namespace orvo::gdiplus {
namespace {

thread_local bool t_use_own_moves = true;

// The largest move this pass takes (Cairo hands pixman moves in 16.16 with deltas that fit as well).
constexpr double kMaxMove = 16384;

// A move in 16.16 when the double holds one exactly.
std::optional<std::int64_t> ExactFixed(double d) {
    const double scaled = d * 65536.0;
    if (!(std::fabs(d) <= kMaxMove) || scaled != std::floor(scaled)) return std::nullopt;
    return static_cast<std::int64_t>(scaled);
}

// a mod n in [0, n).
int Mod(std::int64_t a, int n) {
    const std::int64_t r = a % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

// The image row read for row `y`, as `extend` says beyond the image; null when it is transparent.
const std::uint32_t* ImageRow(const std::uint8_t* pixels, int stride, int height, cairo_extend_t extend,
                              std::int64_t y) {
    std::int64_t at = y;
    switch (extend) {
        case CAIRO_EXTEND_REPEAT:
            at = Mod(y, height);
            break;
        case CAIRO_EXTEND_REFLECT:
            at = Mod(y, 2 * height);
            if (at >= height) at = 2 * height - at - 1;
            break;
        case CAIRO_EXTEND_PAD:
            at = std::clamp<std::int64_t>(y, 0, height - 1);
            break;
        default:
            if (y < 0 || y >= height) return nullptr;
            break;
    }
    return reinterpret_cast<const std::uint32_t*>(pixels + at * stride);
}

// `count` pixels of an image row (null: transparent) from column `first` on, as `extend` says beyond
// its ends. Points into the row itself when they are one run of it, else into `buffer`.
const std::uint32_t* RowPixels(const std::uint32_t* row, int width, cairo_extend_t extend, std::int64_t first,
                               int count, std::vector<std::uint32_t>& buffer) {
    if (row && extend == CAIRO_EXTEND_REPEAT && Mod(first, width) + count <= width) return row + Mod(first, width);
    if (row && first >= 0 && first + count <= width) return row + first;
    buffer.resize(static_cast<std::size_t>(count));
    std::uint32_t* out = buffer.data();
    if (!row) {
        std::fill(out, out + count, 0u);
        return out;
    }
    switch (extend) {
        case CAIRO_EXTEND_REPEAT:
            for (int done = 0, at = Mod(first, width); done < count; at = 0) {
                const int run = std::min(count - done, width - at);
                std::memcpy(out + done, row + at, static_cast<std::size_t>(run) * 4);
                done += run;
            }
            break;
        case CAIRO_EXTEND_REFLECT:
            for (int i = 0; i < count; ++i) {
                const int at = Mod(first + i, 2 * width);
                out[i] = row[at < width ? at : 2 * width - at - 1];
            }
            break;
        case CAIRO_EXTEND_PAD:
            for (int i = 0; i < count; ++i) out[i] = row[std::clamp<std::int64_t>(first + i, 0, width - 1)];
            break;
        default:
            for (int i = 0; i < count; ++i) {
                const std::int64_t at = first + i;
                out[i] = at >= 0 && at < width ? row[at] : 0;
            }
            break;
    }
    return out;
}

// Two pixels' channels (16 bits each) sampled between their top-left, top-right, bottom-left and
// bottom-right neighbours with pixman's 7-bit weights: the column sums first (top x (128 - wy) +
// bottom x wy fits 16 bits), then across in 32 bits, the total truncated.
__m128i BilinearTwo(__m128i top_left, __m128i top_right, __m128i bottom_left, __m128i bottom_right, __m128i wy,
                    __m128i wx_pairs) {
    const __m128i left =
        _mm_add_epi16(_mm_slli_epi16(top_left, 7), _mm_mullo_epi16(_mm_sub_epi16(bottom_left, top_left), wy));
    const __m128i right =
        _mm_add_epi16(_mm_slli_epi16(top_right, 7), _mm_mullo_epi16(_mm_sub_epi16(bottom_right, top_right), wy));
    const __m128i first = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(left, right), wx_pairs), 14);
    const __m128i second = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(left, right), wx_pairs), 14);
    return _mm_packs_epi32(first, second);
}

// Four samples at one fractional place: pixels i..i+3 of rows `top` and `bottom` and the next ones
// (read only when wx is not 0), weighted (128 - wx, wx) across and (128 - wy, wy) down.
__m128i BilinearFour(const std::uint32_t* top, const std::uint32_t* bottom, int wx, int wy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i tl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
    const __m128i bl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
    const __m128i tr = wx ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 1)) : tl;
    const __m128i br = wx ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 1)) : bl;
    const __m128i wy16 = _mm_set1_epi16(static_cast<short>(wy));
    const __m128i wx_pairs = _mm_set1_epi32((wx << 16) | (128 - wx));
    const __m128i low = BilinearTwo(_mm_unpacklo_epi8(tl, zero), _mm_unpacklo_epi8(tr, zero),
                                    _mm_unpacklo_epi8(bl, zero), _mm_unpacklo_epi8(br, zero), wy16, wx_pairs);
    const __m128i high = BilinearTwo(_mm_unpackhi_epi8(tl, zero), _mm_unpackhi_epi8(tr, zero),
                                     _mm_unpackhi_epi8(bl, zero), _mm_unpackhi_epi8(br, zero), wy16, wx_pairs);
    return _mm_packus_epi16(low, high);
}

// BilinearFour halfway between pixels both ways (a texture at whole world pixels under GDI+'s pixel
// centres): every weight is 64, so each channel is the sum of the four neighbours / 4, truncated.
__m128i MiddleFour(const std::uint32_t* top, const std::uint32_t* bottom) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i tl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
    const __m128i tr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 1));
    const __m128i bl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
    const __m128i br = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 1));
    const __m128i low = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(tl, zero), _mm_unpacklo_epi8(tr, zero)),
                                      _mm_add_epi16(_mm_unpacklo_epi8(bl, zero), _mm_unpacklo_epi8(br, zero)));
    const __m128i high = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(tl, zero), _mm_unpackhi_epi8(tr, zero)),
                                       _mm_add_epi16(_mm_unpackhi_epi8(bl, zero), _mm_unpackhi_epi8(br, zero)));
    return _mm_packus_epi16(_mm_srli_epi16(low, 2), _mm_srli_epi16(high, 2));
}

// MiddleFour's samples blended over a row's first pixels eight at a time with 256-bit arithmetic, while
// eight remain; answers how many pixels it drew.
__attribute__((target("avx2"))) int MiddleEights(const std::uint32_t* top, const std::uint32_t* bottom,
                                                 const std::uint8_t* mask_row, std::uint32_t* row, int width) {
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        std::uint64_t masks = 0;
        std::memcpy(&masks, mask_row + x, 8);
        if (masks == 0) continue;
        const __m256i tl = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + x));
        const __m256i tr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + x + 1));
        const __m256i bl = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + x));
        const __m256i br = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + x + 1));
        const __m256i low =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(tl, zero), _mm256_unpacklo_epi8(tr, zero)),
                             _mm256_add_epi16(_mm256_unpacklo_epi8(bl, zero), _mm256_unpacklo_epi8(br, zero)));
        const __m256i high =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(tl, zero), _mm256_unpackhi_epi8(tr, zero)),
                             _mm256_add_epi16(_mm256_unpackhi_epi8(bl, zero), _mm256_unpackhi_epi8(br, zero)));
        const __m256i samples = _mm256_packus_epi16(_mm256_srli_epi16(low, 2), _mm256_srli_epi16(high, 2));
        BlendEight(row + x, masks, samples);
    }
    return x;
}

}  // namespace

void UseOwnMovedImages(bool use) {
    t_use_own_moves = use;
}

bool PaintMovedImage(const DrawContext& dc, cairo_surface_t* image, cairo_extend_t extend,
                     const cairo_matrix_t& to_image, cairo_surface_t* mask, const cairo_rectangle_int_t& area) {
    if (!t_use_own_moves || !image || !mask) return false;
    // A matrix that only moves, by an amount 16.16 holds exactly: every pixel is sampled at the same
    // fraction of a pixel, which Cairo's conversion for pixman neither rounds nor corrects. Cairo
    // samples a whole-pixel move as a copy and any other bilinearly (its filter for a texture); both
    // are the bilinear sample below, whose weights are then 0.
    if (to_image.xx != 1.0 || to_image.yx != 0.0 || to_image.xy != 0.0 || to_image.yy != 1.0) return false;
    const std::optional<std::int64_t> move_x = ExactFixed(to_image.x0), move_y = ExactFixed(to_image.y0);
    if (!move_x || !move_y) return false;
    const std::optional<PassTargetSize> size = OwnPassTarget(dc, image, mask);
    if (!size) return false;
    cairo_surface_t* target = cairo_get_target(dc.cr());
    const int width = size->width, height = size->height;
    if (area.x < 0 || area.y < 0 || area.width <= 0 || area.height <= 0 || area.x + area.width > width ||
        area.y + area.height > height) {
        return false;
    }
    if (cairo_region_contains_rectangle(dc.clip().rects.get(), &area) != CAIRO_REGION_OVERLAP_IN) return false;

    cairo_surface_flush(target);
    cairo_surface_flush(image);
    cairo_surface_flush(mask);
    const std::uint8_t* pixels = cairo_image_surface_get_data(image);
    const int image_stride = cairo_image_surface_get_stride(image);
    const int image_width = cairo_image_surface_get_width(image), image_height = cairo_image_surface_get_height(image);
    const std::uint8_t* coverage = cairo_image_surface_get_data(mask);
    const int mask_stride = cairo_image_surface_get_stride(mask);
    std::uint8_t* out = cairo_image_surface_get_data(target);
    const int out_stride = cairo_image_surface_get_stride(target);
    if (!pixels || !coverage || !out || image_width <= 0 || image_height <= 0) return false;

    // Device pixel x is sampled at image position x + 0.5 + move: between pixels floor(x + move) and
    // the next, 7-bit weight wx on the next; likewise down.
    const std::int64_t left = (std::int64_t{area.x} << 16) + *move_x;
    const std::int64_t first_column = left >> 16;
    const int wx = static_cast<int>((left >> 9) & 0x7F);
    const int columns = area.width + (wx ? 1 : 0) + 3;  // and what the last group of four reads past the end
    const bool wide = WidePassesInUse();
    std::vector<std::uint32_t> top_buffer, bottom_buffer;
    const std::uint32_t* kept_row = nullptr;  // the image row last read as a bottom row
    const std::uint32_t* kept_pixels = nullptr;
    for (int y = area.y; y < area.y + area.height; ++y) {
        const std::int64_t place = (std::int64_t{y} << 16) + *move_y;
        const int wy = static_cast<int>((place >> 9) & 0x7F);
        const std::uint32_t* top_row = ImageRow(pixels, image_stride, image_height, extend, place >> 16);
        const std::uint32_t* bottom_row =
            wy ? ImageRow(pixels, image_stride, image_height, extend, (place >> 16) + 1) : top_row;
        if (!top_row && !bottom_row) continue;  // transparent: the target stays
        // A row's bottom pixels are the next row's top ones.
        const std::uint32_t* top = nullptr;
        if (top_row && top_row == kept_row) {
            std::swap(top_buffer, bottom_buffer);  // (kept_pixels may point into it)
            top = kept_pixels;
        } else {
            top = RowPixels(top_row, image_width, extend, first_column, columns, top_buffer);
        }
        const std::uint32_t* bottom =
            wy ? RowPixels(bottom_row, image_width, extend, first_column, columns, bottom_buffer) : top;
        kept_row = wy ? bottom_row : nullptr;
        kept_pixels = bottom;
        const bool middle = wx == 64 && wy == 64;
        const std::uint8_t* mask_row = coverage + static_cast<std::ptrdiff_t>(y) * mask_stride + area.x;
        auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * out_stride) + area.x;
        const int done = middle && wide ? MiddleEights(top, bottom, mask_row, row, area.width) : 0;
        for (int x = done; x < area.width; x += 4) {
            const int count = std::min(4, area.width - x);
            const std::uint32_t masks = MaskFour(mask_row + x, count);
            if (masks == 0) continue;
            const __m128i samples = middle               ? MiddleFour(top + x, bottom + x)
                                    : wx == 0 && wy == 0 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x))
                                                         : BilinearFour(top + x, bottom + x, wx, wy);
            BlendFour(row + x, masks, samples, count);
        }
    }
    cairo_surface_mark_dirty(target);
    return true;
}

}  // namespace orvo::gdiplus
