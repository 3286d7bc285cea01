#pragma once
// A stand-in control for the window tests: it records the codes it receives, blends a solid colour
// into its host's compose buffer on kCodePresent and releases itself on kCodeDestroy.

#include <utility>
#include <vector>

#include "framework/ControlCode.h"
#include "framework/ControlEntry.h"
#include "framework/Drawing.h"
#include "framework/EntryList.h"
#include "framework/SkinWindow.h"
#include "framework/WindowProperties.h"

namespace orvo::test {

// Every code any probe received, in order: (handle, code).
inline std::vector<std::pair<ObjectHandle, std::int32_t>>& CodeLog() {
    static std::vector<std::pair<ObjectHandle, std::int32_t>> log;
    return log;
}

class ProbeControl : public ControlEntry {
  public:
    explicit ProbeControl(ARGB colour = 0xFF00C000) : m_colour(colour) {}

    // Places the control on the window (parent 0) or inside another probe, at the end of the parent's
    // block, with its rectangle in window coordinates.
    void Place(const SkinWindow& window, const RectRecord& rect, ProbeControl* parent = nullptr) {
        m_handle = OwnHandle();
        m_host_window = window.Hwnd();
        m_parent = parent ? parent->OwnHandle() : window.Handle();
        m_depth = parent ? parent->m_depth + 1 : 1;
        m_host_rect = rect;
        m_clipped_rect = rect;
        m_visible = true;
        InsertEntryAfter(BlockEnd(m_parent), m_handle);
    }

    std::int32_t Dispatch(std::int32_t code, LPARAM, LPARAM) override {
        CodeLog().emplace_back(OwnHandle(), code);
        if (code == kCodePresent && m_host_window) {
            auto* graphics = GetWindowPropAs<GpGraphics*>(m_host_window, PropComposeGraphics);
            FillSolidRect(graphics, m_colour, m_clipped_rect.left, m_clipped_rect.top, m_clipped_rect.width,
                          m_clipped_rect.height);
        }
        if (code == kCodeDestroy) {
            m_host_window = nullptr;
            m_depth = 0;
            m_visible = false;
        }
        return 0;
    }

    ARGB m_colour;
};

}  // namespace orvo::test
