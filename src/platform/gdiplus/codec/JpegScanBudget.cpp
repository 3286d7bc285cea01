#include "platform/gdiplus/codec/JpegScanBudget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "platform/gdiplus/codec/ImageCodec.h"

namespace orvo::codec {

JpegScanBudget::JpegScanBudget(const jpeg_decompress_struct& info) : m_info(&info) {
    static_assert(kComponents == MAX_COMPONENTS && kCoefficients == DCTSIZE2);
}

JpegScanVerdict JpegScanBudget::Count(const int* component_indices, int count, int first, int last) {
    if (++m_scans > kMaxJpegScans) return JpegScanVerdict::TooManyScans;
    if (m_info->progressive_mode) {
        first = std::clamp(first, 0, kCoefficients - 1);
        last = std::clamp(last, first, kCoefficients - 1);
    } else {
        first = 0;
        last = kCoefficients - 1;
    }
    for (int c = 0; c < std::min(count, MAX_COMPS_IN_SCAN); ++c) {
        const int index = component_indices[c];
        if (index < 0 || index >= m_info->num_components || index >= kComponents) continue;
        const jpeg_component_info& component = m_info->comp_info[index];
        m_walked += static_cast<std::uint64_t>(component.width_in_blocks) * component.height_in_blocks;
        std::uint8_t* reads = m_reads[index];
        for (int k = first; k <= last; ++k) {
            if (++reads[k] > kMaxJpegScansPerCoefficient) return JpegScanVerdict::Rereads;
        }
    }
    return m_walked > kMaxJpegBlockWalks ? JpegScanVerdict::TooManyWalks : JpegScanVerdict::Within;
}

JpegScanVerdict JpegScanBudget::CountHeaders(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        // The next marker: 0xFF, any fill bytes, then its code. Bytes before it are a scan's data or
        // garbage, which the library passes over too.
        const void* found = std::memchr(data + at, 0xFF, size - at);
        if (!found) break;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data) + 1;
        while (at < size && data[at] == 0xFF) ++at;
        if (at >= size) break;
        const std::uint8_t code = data[at++];
        if (code == 0xD9) break;  // end of image: the library reads no further
        // A stuffed 0xFF in a scan's data (code 0), restart markers, start of image and codes below
        // 0xC0 carry no segment; the library fails on or passes over each of those alone.
        if (code < 0xC0 || (code >= 0xD0 && code <= 0xD8)) continue;
        if (size - at < 2) break;
        const std::size_t length = (static_cast<std::size_t>(data[at]) << 8) | data[at + 1];
        if (code == 0xDA) {
            // Start of scan: the number of components n, n pairs (component id, tables), the band
            // (first, last) and the bits; the library fails on any other length.
            const int n = size - at > 2 ? data[at + 2] : -1;
            if (n < 0 || n > MAX_COMPS_IN_SCAN || length != static_cast<std::size_t>(2 * n + 6) || size - at < length) {
                break;
            }
            int indices[MAX_COMPS_IN_SCAN];
            int ids[MAX_COMPS_IN_SCAN];
            for (int i = 0; i < n; ++i) {
                // An id already in the scan stands for the one above the highest so far, as the
                // library reads it.
                int id = data[at + 3 + 2 * static_cast<std::size_t>(i)];
                if (std::find(ids, ids + i, id) != ids + i) id = *std::max_element(ids, ids + i) + 1;
                ids[i] = id;
                indices[i] = -1;
                for (int c = 0; c < m_info->num_components; ++c) {
                    if (m_info->comp_info[c].component_id == id) {
                        indices[i] = c;
                        break;
                    }
                }
            }
            const std::size_t band = at + 3 + 2 * static_cast<std::size_t>(n);
            const JpegScanVerdict verdict = Count(indices, n, data[band], data[band + 1]);
            if (verdict != JpegScanVerdict::Within) return verdict;
        }
        // A length under 2 leaves the library right after it.
        at += std::max<std::size_t>(length, 2);
    }
    return JpegScanVerdict::Within;
}

}  // namespace orvo::codec
