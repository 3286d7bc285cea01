/*
 * Take stores the device context's serial and drawing count from DcDrawingVersion, and Holds reads
 * them again and compares. Any drawing or a different bitmap therefore breaks the mark.
 */
#include "controls/BufferMark.h"

#include "platform/gdi/DcPixels.h"

void BufferMark::Take(const BackBuffer& buffer) {
    // A null context or a failed read leaves the mark untaken.
    m_taken = buffer.dc && orvo::gdi::DcDrawingVersion(buffer.dc, &m_serial, &m_version);
}

bool BufferMark::Holds(const BackBuffer& buffer) const {
    std::uint64_t serial = 0;
    std::uint64_t version = 0;
    return m_taken && buffer.dc && orvo::gdi::DcDrawingVersion(buffer.dc, &serial, &version) && serial == m_serial &&
           version == m_version;
}
