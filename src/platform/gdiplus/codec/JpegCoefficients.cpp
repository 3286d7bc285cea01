#include "platform/gdiplus/codec/JpegCoefficients.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

#include <jerror.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvo::codec {
namespace {

// The natural position (row * 8 + column) of each coefficient in zig-zag order, the order of a
// scan's band.
constexpr std::array<std::uint8_t, DCTSIZE2> kZigZag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                                        12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                                        35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                                        58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The coefficients of a zig-zag band: those the store keeps (with their place among a block's kept
// values), the others as a mask of natural positions, and all of them in order, each with its place
// among the kept values or -1.
struct Band {
    int first = -1;
    int last = -1;
    int kept_count = 0;
    std::uint8_t kept_position[DCTSIZE2];
    std::uint8_t kept_index[DCTSIZE2];
    std::uint64_t unkept_mask = 0;
    int count = 0;
    std::uint8_t position[DCTSIZE2];
    std::int8_t index[DCTSIZE2];
};

// Each byte of a block's non-zero bits as the eight coefficients (0 or 1) it stands for.
struct BitExpansion {
    JCOEF values[256][8];
    constexpr BitExpansion() : values() {
        for (int byte = 0; byte < 256; ++byte) {
            for (int bit = 0; bit < 8; ++bit) values[byte][bit] = static_cast<JCOEF>((byte >> bit) & 1);
        }
    }
};
constexpr BitExpansion kBitExpansion;

// Bands of up to this many coefficients are filled in one by one; wider ones a whole block at a time,
// which costs less than a walk through their positions.
constexpr int kNarrowBand = 8;

// Bit p set when the block's coefficient at natural position p is not zero.
std::uint64_t NonZeroBits(const JCOEF* block) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t zeros = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + part * 16));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + part * 16 + 8));
        const __m128i packed = _mm_packs_epi16(_mm_cmpeq_epi16(low, zero), _mm_cmpeq_epi16(high, zero));
        zeros |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(packed)) & 0xFFFFu)
                 << (part * 16);
    }
    return ~zeros;
#else
    std::uint64_t bits = 0;
    for (int position = 0; position < DCTSIZE2; ++position) {
        bits |= static_cast<std::uint64_t>(block[position] != 0) << position;
    }
    return bits;
#endif
}

// One component's blocks. libjpeg is handed a window of whole blocks; when the window moves, what it
// held is put back (only the band of the scan it was handed out for, the only coefficients the
// entropy decoder may have changed) and the rows asked for are filled in: during a scan only the
// scan's band, whose coefficients kept as a bit read as 1 when they are not zero (all a refinement
// scan asks of them); for the inverse DCT the kept coefficients, zero elsewhere. The bits are kept by
// block row, and only for rows where one of them was ever set: a row of blocks with no coefficient
// beyond the kept ones (a flat or smooth part of a picture) costs its kept values only.
struct CompactArray {
    CompactArray* next;
    JDIMENSION blocks_per_row;
    JDIMENSION rows;
    JDIMENSION max_access;
    int side;  // the component's scaled block size: its top-left side x side coefficients are kept
    JCOEF* kept;
    // Per block row, none until a bit is set: per block, bit p set when the coefficient at natural
    // position p, one not kept, is not 0.
    std::uint64_t** nonzero_rows;
    JBLOCKARRAY window;
    JDIMENSION window_start;
    JDIMENSION window_rows;
    bool window_written;  // handed out for a scan: put back before the window moves
    Band band;            // the band of that scan
};

struct StoreState {
    jvirt_barray_ptr (*library_request)(j_common_ptr, int, boolean, JDIMENSION, JDIMENSION, JDIMENSION);
    void (*library_realize)(j_common_ptr);
    JBLOCKARRAY (*library_access)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean);
    CompactArray* arrays;
    int requests;  // block arrays asked for so far: libjpeg asks one per component, in component order
    std::size_t blocks;
    bool over_limit;
};

StoreState* StateOf(j_common_ptr common) {
    return static_cast<StoreState*>(common->client_data);
}

std::size_t BlocksOf(const CompactArray& array) {
    return static_cast<std::size_t>(array.blocks_per_row) * array.rows;
}

int KeptPerBlock(const CompactArray& array) {
    return array.side * array.side;
}

void SetBand(const CompactArray& array, int first, int last, Band* band) {
    band->first = first;
    band->last = last;
    band->kept_count = 0;
    band->unkept_mask = 0;
    band->count = 0;
    for (int k = first; k <= last; ++k) {
        const std::uint8_t position = kZigZag[static_cast<std::size_t>(k)];
        const int row = position >> 3;
        const int column = position & 7;
        band->position[band->count] = position;
        band->index[band->count] = -1;
        if (row < array.side && column < array.side) {
            const auto index = static_cast<std::uint8_t>(row * array.side + column);
            band->kept_position[band->kept_count] = position;
            band->kept_index[band->kept_count] = index;
            band->index[band->count] = static_cast<std::int8_t>(index);
            ++band->kept_count;
        } else {
            band->unkept_mask |= std::uint64_t{1} << position;
        }
        ++band->count;
    }
}

// The window's blocks put back into the store, the band of its scan only. A block row's bits are
// made when the first of them is set; libjpeg's error exit leaves here when the memory is not there.
void PutBack(j_common_ptr common, CompactArray* array) {
    const Band& band = array->band;
    const int per_block = KeptPerBlock(*array);
    for (JDIMENSION r = 0; r < array->window_rows; ++r) {
        const JDIMENSION block_row = array->window_start + r;
        const std::size_t first_block = static_cast<std::size_t>(block_row) * array->blocks_per_row;
        JCOEF* kept = array->kept + first_block * static_cast<std::size_t>(per_block);
        std::uint64_t*& nonzero = array->nonzero_rows[block_row];
        const JBLOCKROW row = array->window[r];
        for (JDIMENSION b = 0; b < array->blocks_per_row; ++b, kept += per_block) {
            const JCOEF* block = row[b];
            for (int i = 0; i < band.kept_count; ++i) kept[band.kept_index[i]] = block[band.kept_position[i]];
            if (band.unkept_mask == 0) continue;
            const std::uint64_t bits = NonZeroBits(block) & band.unkept_mask;
            if (!nonzero) {
                if (bits == 0) continue;
                const std::size_t bytes = sizeof(std::uint64_t) * array->blocks_per_row;
                nonzero = static_cast<std::uint64_t*>((*common->mem->alloc_large)(common, JPOOL_IMAGE, bytes));
                std::memset(nonzero, 0, bytes);
            }
            nonzero[b] = (nonzero[b] & ~band.unkept_mask) | bits;
        }
    }
    array->window_written = false;
}

// The rows filled in for a scan: the band's kept coefficients as they are, the others as their bit
// (the scan reads and writes its band only, and only the band is put back).
void FillForScan(CompactArray* array) {
    const Band& band = array->band;
    const int per_block = KeptPerBlock(*array);
    for (JDIMENSION r = 0; r < array->window_rows; ++r) {
        const JDIMENSION block_row = array->window_start + r;
        const std::size_t first_block = static_cast<std::size_t>(block_row) * array->blocks_per_row;
        const JCOEF* kept = array->kept + first_block * static_cast<std::size_t>(per_block);
        const std::uint64_t* nonzero = array->nonzero_rows[block_row];
        JBLOCKROW row = array->window[r];
        const bool narrow = band.count <= kNarrowBand;
        if (!narrow && !nonzero) std::memset(row, 0, sizeof(JBLOCK) * array->blocks_per_row);
        for (JDIMENSION b = 0; b < array->blocks_per_row; ++b, kept += per_block) {
            JCOEF* block = row[b];
            const std::uint64_t bits = nonzero ? nonzero[b] : 0;
            if (narrow) {
                for (int i = 0; i < band.count; ++i) {
                    const int position = band.position[i];
                    block[position] =
                        band.index[i] >= 0 ? kept[band.index[i]] : static_cast<JCOEF>((bits >> position) & 1);
                }
                continue;
            }
            if (nonzero) {
                for (int part = 0; part < DCTSIZE2 / 8; ++part) {
                    std::memcpy(block + part * 8, kBitExpansion.values[(bits >> (part * 8)) & 0xFF], sizeof(JCOEF) * 8);
                }
            }
            for (int i = 0; i < band.kept_count; ++i) block[band.kept_position[i]] = kept[band.kept_index[i]];
        }
    }
}

// The rows filled in for the inverse DCT: the kept coefficients, zero elsewhere.
void FillForOutput(CompactArray* array) {
    const int side = array->side;
    const int per_block = KeptPerBlock(*array);
    for (JDIMENSION r = 0; r < array->window_rows; ++r) {
        const std::size_t first_block = static_cast<std::size_t>(array->window_start + r) * array->blocks_per_row;
        const JCOEF* kept = array->kept + first_block * static_cast<std::size_t>(per_block);
        JBLOCKROW row = array->window[r];
        std::memset(row, 0, sizeof(JBLOCK) * array->blocks_per_row);
        for (JDIMENSION b = 0; b < array->blocks_per_row; ++b, kept += per_block) {
            JCOEF* block = row[b];
            for (int u = 0; u < side; ++u) {
                for (int v = 0; v < side; ++v) block[u * DCTSIZE + v] = kept[u * side + v];
            }
        }
    }
}

// The scaled block size of the component a request is for, DCTSIZE when it is decoded at full scale
// or the request is not one for a component's coefficients as the store knows them.
int ScaledSide(j_common_ptr common, int request, JDIMENSION blocks_per_row, JDIMENSION rows) {
    if (!common->is_decompressor) return DCTSIZE;
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (request < 0 || request >= info->num_components || !info->comp_info) return DCTSIZE;
    const jpeg_component_info& component = info->comp_info[request];
    const auto round_up = [](JDIMENSION value, int factor) {
        const auto f = static_cast<JDIMENSION>(factor);
        return f == 0 ? value : (value + f - 1) / f * f;
    };
    if (round_up(component.width_in_blocks, component.h_samp_factor) != blocks_per_row ||
        round_up(component.height_in_blocks, component.v_samp_factor) != rows) {
        return DCTSIZE;
    }
#if JPEG_LIB_VERSION >= 70
    if (component.DCT_h_scaled_size != component.DCT_v_scaled_size) return DCTSIZE;
    const int side = component.DCT_h_scaled_size;
#else
    const int side = component.DCT_scaled_size;
#endif
    return side >= 1 && side < DCTSIZE ? side : DCTSIZE;
}

jvirt_barray_ptr RequestBlocks(j_common_ptr common, int pool, boolean pre_zero, JDIMENSION blocks_per_row,
                               JDIMENSION rows, JDIMENSION max_access) {
    StoreState* state = StateOf(common);
    const int side = ScaledSide(common, state->requests++, blocks_per_row, rows);
    const std::size_t blocks = static_cast<std::size_t>(blocks_per_row) * rows;
    if (side == DCTSIZE || pool != JPOOL_IMAGE || blocks == 0 || max_access == 0) {
        state->blocks += blocks;
        return state->library_request(common, pool, pre_zero, blocks_per_row, rows, max_access);
    }
    void* place = (*common->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(CompactArray));
    auto* array = new (place) CompactArray{};
    array->blocks_per_row = blocks_per_row;
    array->rows = rows;
    array->max_access = max_access;
    array->side = side;
    array->next = state->arrays;
    state->arrays = array;
    state->blocks += blocks;
    return reinterpret_cast<jvirt_barray_ptr>(array);
}

void RealizeArrays(j_common_ptr common) {
    StoreState* state = StateOf(common);
    if (state->blocks > kMaxJpegCoefficientBlocks) {
        state->over_limit = true;
        ERREXIT(common, JERR_OUT_OF_MEMORY);
    }
    state->library_realize(common);
    for (CompactArray* array = state->arrays; array; array = array->next) {
        if (array->kept) continue;
        const std::size_t blocks = BlocksOf(*array);
        const std::size_t kept_bytes = blocks * static_cast<std::size_t>(KeptPerBlock(*array)) * sizeof(JCOEF);
        array->kept = static_cast<JCOEF*>((*common->mem->alloc_large)(common, JPOOL_IMAGE, kept_bytes));
        std::memset(array->kept, 0, kept_bytes);
        const std::size_t table_bytes = array->rows * sizeof(std::uint64_t*);
        array->nonzero_rows =
            static_cast<std::uint64_t**>((*common->mem->alloc_large)(common, JPOOL_IMAGE, table_bytes));
        std::memset(array->nonzero_rows, 0, table_bytes);
        array->window = (*common->mem->alloc_barray)(common, JPOOL_IMAGE, array->blocks_per_row, array->max_access);
    }
}

JBLOCKARRAY AccessBlocks(j_common_ptr common, jvirt_barray_ptr handle, JDIMENSION start_row, JDIMENSION num_rows,
                         boolean writable) {
    StoreState* state = StateOf(common);
    CompactArray* array = state->arrays;
    while (array && reinterpret_cast<jvirt_barray_ptr>(array) != handle) array = array->next;
    if (!array) return state->library_access(common, handle, start_row, num_rows, writable);
    if (!array->kept || num_rows > array->max_access || start_row > array->rows || num_rows > array->rows - start_row) {
        ERREXIT(common, JERR_BAD_VIRTUAL_ACCESS);
    }
    if (array->window_written) PutBack(common, array);
    array->window_start = start_row;
    array->window_rows = num_rows;
    if (writable) {
        const auto* info = reinterpret_cast<j_decompress_ptr>(common);
        // A sequential scan writes every coefficient; a progressive one its band (checked by libjpeg).
        int first = 0;
        int last = DCTSIZE2 - 1;
        if (common->is_decompressor && info->progressive_mode) {
            first = info->Ss < 0 ? 0 : info->Ss > DCTSIZE2 - 1 ? DCTSIZE2 - 1 : info->Ss;
            last = info->Se < first ? first : info->Se > DCTSIZE2 - 1 ? DCTSIZE2 - 1 : info->Se;
        }
        if (array->band.first != first || array->band.last != last) SetBand(*array, first, last, &array->band);
        FillForScan(array);
        array->window_written = true;
    } else {
        // As many rows as the window holds: libjpeg's block smoothing reads rows past those it asks
        // for, which its own arrays keep in memory whole.
        array->window_rows = std::min(array->max_access, array->rows - start_row);
        FillForOutput(array);
    }
    return array->window;
}

}  // namespace

void UseCompactJpegCoefficients(jpeg_decompress_struct* info) {
    auto* common = reinterpret_cast<j_common_ptr>(info);
    void* place = (*info->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(StoreState));
    auto* state = new (place) StoreState{};
    state->library_request = info->mem->request_virt_barray;
    state->library_realize = info->mem->realize_virt_arrays;
    state->library_access = info->mem->access_virt_barray;
    info->client_data = state;
    info->mem->request_virt_barray = RequestBlocks;
    info->mem->realize_virt_arrays = RealizeArrays;
    info->mem->access_virt_barray = AccessBlocks;
}

std::size_t JpegCoefficientBlocks(const jpeg_decompress_struct* info) {
    const auto* state = static_cast<const StoreState*>(info->client_data);
    return state ? state->blocks : 0;
}

bool JpegCoefficientsOverLimit(const jpeg_decompress_struct* info) {
    const auto* state = static_cast<const StoreState*>(info->client_data);
    return state && state->over_limit;
}

}  // namespace orvo::codec
