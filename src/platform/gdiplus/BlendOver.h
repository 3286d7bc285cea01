#pragma once
// Premultiplied source-over blending through a coverage value with pixman's arithmetic (each product
// x * a / 255 rounded as pixman rounds it, sums saturated), for the layer's own compositing passes
// that must give Cairo's pixels bit for bit.
// Internal. Pure functions; any thread.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>
#include <immintrin.h>

namespace orvo::gdiplus {

// Whether the passes that use these take eight pixels at a time with 256-bit integer arithmetic
// (AVX2): the processor has it and UseWidePasses(false) was not called on this thread.
bool WidePassesInUse();
// For tests and benchmarks: false keeps the passes to four pixels at a time (this thread only).
void UseWidePasses(bool use);

// x * a / 255 per channel, rounded as pixman rounds.
inline std::uint32_t MultiplyChannels(std::uint32_t x, std::uint32_t a) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t t = ((x >> shift) & 0xFF) * a + 0x80;
        out |= ((t + (t >> 8)) >> 8) << shift;
    }
    return out;
}

// Source (premultiplied) over the target pixel through a mask value.
inline std::uint32_t Over(std::uint32_t source, std::uint32_t mask, std::uint32_t target) {
    if (mask != 0xFF) source = MultiplyChannels(source, mask);
    const std::uint32_t alpha = source >> 24;
    if (alpha == 0xFF) return source;
    if (source == 0) return target;
    const std::uint32_t under = MultiplyChannels(target, 0xFF - alpha);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        out |= std::min<std::uint32_t>(((under >> shift) & 0xFF) + ((source >> shift) & 0xFF), 0xFF) << shift;
    }
    return out;
}

namespace blend_detail {

// x * a / 255 in each 16-bit lane (x, a <= 255): (t + (t >> 8)) >> 8 with t = x * a + 0x80 is the
// high half of t * 0x101.
inline __m128i Multiply16(__m128i x, __m128i a) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x101));
}

// Two pixels (16 bits a channel) through their masks (each pixel's four times), over two targets.
inline __m128i OverTwo(__m128i source, __m128i mask, __m128i target) {
    const __m128i masked = Multiply16(source, mask);
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(masked, 0xFF), 0xFF);
    return _mm_add_epi16(masked, Multiply16(target, _mm_xor_si128(alpha, _mm_set1_epi16(0xFF))));
}

}  // namespace blend_detail

// Over for four pixels at once, four mask values in the low 32 bits of `masks`: the same integers
// (a masked source of 0 leaves the target, an opaque one replaces it, as the scalar form does).
inline __m128i OverFour(__m128i source, __m128i masks, __m128i target) {
    using namespace blend_detail;
    const __m128i zero = _mm_setzero_si128();
    const __m128i m16 = _mm_unpacklo_epi8(masks, zero);
    const __m128i m_pairs = _mm_unpacklo_epi16(m16, m16);
    const __m128i m_low = _mm_unpacklo_epi32(m_pairs, m_pairs), m_high = _mm_unpackhi_epi32(m_pairs, m_pairs);
    const __m128i low = OverTwo(_mm_unpacklo_epi8(source, zero), m_low, _mm_unpacklo_epi8(target, zero));
    const __m128i high = OverTwo(_mm_unpackhi_epi8(source, zero), m_high, _mm_unpackhi_epi8(target, zero));
    // Each channel is at most 255 + 255: saturate as pixman's sum does.
    return _mm_packus_epi16(low, high);
}

// The mask values of four pixels in one word, the first pixel's lowest; past a row's end (count < 4)
// they are 0.
inline std::uint32_t MaskFour(const std::uint8_t* mask, int count) {
    std::uint32_t masks = 0;
    if (count >= 4) {
        std::memcpy(&masks, mask, 4);
        return masks;
    }
    for (int i = 0; i < count; ++i) masks |= std::uint32_t{mask[i]} << (8 * i);
    return masks;
}

// Four samples through MaskFour's `masks` over the pixels at `row`: the first `count` of them at a
// row's end. Fully covered transparent pixels (the common case inside a shape) take the samples.
inline void BlendFour(std::uint32_t* row, std::uint32_t masks, __m128i samples, int count) {
    if (count >= 4) {
        const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        const bool clear = _mm_movemask_epi8(_mm_cmpeq_epi32(under, _mm_setzero_si128())) == 0xFFFF;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row),
                         masks == 0xFFFFFFFFu && clear
                             ? samples
                             : OverFour(samples, _mm_cvtsi32_si128(static_cast<int>(masks)), under));
        return;
    }
    alignas(16) std::uint32_t sample[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sample), samples);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t mask = (masks >> (8 * i)) & 0xFF;
        if (mask != 0) row[i] = Over(sample[i], mask, row[i]);
    }
}

// Eight samples through eight mask bytes over the pixels at `row`, as two BlendFour. AVX2 passes only.
__attribute__((target("avx2"))) inline void BlendEight(std::uint32_t* row, std::uint64_t masks, __m256i samples) {
    const __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    if (masks == ~std::uint64_t{0} && _mm256_testz_si256(under, under)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), samples);  // the common case
        return;
    }
    BlendFour(row, static_cast<std::uint32_t>(masks), _mm256_castsi256_si128(samples), 4);
    BlendFour(row + 4, static_cast<std::uint32_t>(masks >> 32), _mm256_extracti128_si256(samples, 1), 4);
}

}  // namespace orvo::gdiplus
