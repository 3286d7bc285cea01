// Control: painting into the back buffer, composing into the host's compose buffer, showing on the
// screen, and the operations that change what is shown (bounds, visibility, enabling, transparency).
#include "controls/Control.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "controls/ControlCompose.h"
#include "controls/ControlGeometry.h"
#include "framework/BackBuffer.h"
#include "framework/ControlCode.h"
#include "framework/Drawing.h"
#include "framework/EntryList.h"
#include "framework/HandleOps.h"
#include "framework/SkinWindow.h"
#include "framework/Toolkit.h"
#include "framework/WindowProperties.h"
#include "platform/gdi/DcPixels.h"
#include "platform/win/Message.h"

namespace {

// The part `overlap` (host coordinates) of the control, from its present DC.
void BlendPart(HDC compose, const Control& control, const RectRecord& overlap) {
    if (!control.PresentDc() || overlap.width <= 0 || overlap.height <= 0) return;
    const RectRecord& host_rect = control.EntryHostRect();
    AlphaBlendDc(compose, overlap.left, overlap.top, overlap.width, overlap.height, control.PresentDc(),
                 overlap.left - host_rect.left, overlap.top - host_rect.top, overlap.width, overlap.height,
                 static_cast<std::uint8_t>(255 - control.CurrentTransparency()), AC_SRC_ALPHA);
}

// The batch being gathered (UI thread only): its host, its depth and the areas asked for.
struct GatheredBatch {
    HWND host = nullptr;
    int depth = 0;
    std::vector<RectRecord> composed;
    std::vector<RectRecord> shown;
    bool any_shown = false;  // a layered window shows itself whole even for an empty rectangle
};

GatheredBatch& Gathered() {
    static GatheredBatch batch;
    return batch;
}

bool Contains(const RectRecord& outer, const RectRecord& inner) {
    return inner.left >= outer.left && inner.top >= outer.top &&
           std::int64_t{inner.left} + inner.width <= std::int64_t{outer.left} + outer.width &&
           std::int64_t{inner.top} + inner.height <= std::int64_t{outer.top} + outer.height;
}

// Adds the area unless one already asked for holds it, dropping those it holds; empty areas (nothing
// to recompose or show) are left out.
void AddArea(std::vector<RectRecord>& areas, const RectRecord& area) {
    if (area.width <= 0 || area.height <= 0) return;
    for (const RectRecord& asked : areas) {
        if (Contains(asked, area)) return;
    }
    std::erase_if(areas, [&area](const RectRecord& asked) { return Contains(area, asked); });
    areas.push_back(area);
}

// What one control's blend into an area reads; equal states with tracked pixels blend the same.
struct LayerState {
    const Control* control = nullptr;
    ObjectHandle entry = 0;
    HDC dc = nullptr;
    bool tracked = false;  // the DC's pixels are known by their drawing version
    std::uint64_t serial = 0;
    std::uint64_t version = 0;
    RectRecord clipped;
    RectRecord host_rect;
    std::int32_t transparency = 0;

    // The same layer in the same place, its pixels perhaps drawn anew.
    bool SameLayerAs(const LayerState& other) const {
        return tracked && other.tracked && entry == other.entry && dc == other.dc && serial == other.serial &&
               clipped == other.clipped && host_rect == other.host_rect && transparency == other.transparency;
    }
    bool SameAs(const LayerState& other) const { return SameLayerAs(other) && version == other.version; }
};

// The picture under an area's changing layer, kept from an earlier recompose of the same area: the
// background and the first `kept_count` layers blended, in a buffer of the area's size. The layers
// below a refreshed control (panels, pictures) seldom change, so the next recompose of the area
// starts from it rather than blending them all again. UI thread only.
struct KeptUnderlay {
    HWND host = nullptr;
    RectRecord area;
    HDC compose = nullptr;
    HDC background = nullptr;
    std::uint64_t background_serial = 0;
    std::uint64_t background_version = 0;
    std::vector<LayerState> layers;  // the area's layers at the last recompose, in paint order
    bool has_picture = false;
    std::size_t kept_count = 0;  // layers in the picture
    BackBuffer picture;
    // The pixels of the layer just above the picture (kept_count) inside the area as last blended,
    // rows of `refreshed_overlap` (host coordinates), and whether the compose buffer still holds the
    // last recompose of the area. When that layer alone is drawn anew, only the part where its
    // pixels differ from these is recomposed: elsewhere the full recompose would give the same.
    std::vector<std::uint32_t> refreshed_pixels;
    RectRecord refreshed_overlap;
    bool compose_current = false;
    // Who reads the refreshed layer's pixels, for the DC layer's "drawn since" (TakeDcPixels): a
    // number of this area's own, never reused, so that no later area reads as this one.
    const void* reader = nullptr;
    std::uint64_t last_use = 0;
    // The entries whose clipped rectangles meet the area, in paint order, as EntryList's layout
    // version `candidates_layout` left them (0: not gathered yet): while it holds, no other entry
    // can blend into the area, and the walk over all the window's entries is spared.
    std::vector<ObjectHandle> candidates;
    std::uint64_t candidates_layout = 0;
};

// The compose buffer's drawing version after the last recompose through kept pictures. Any other
// drawing into the buffer (its frame, caption buttons, whole-control blends, recomposes that leave
// a run out) changes the version, and no kept area of that buffer is then known to be current.
struct ComposeMark {
    HDC compose = nullptr;
    std::uint64_t serial = 0;
    std::uint64_t version = 0;
};
constexpr std::size_t kMostComposeMarks = 16;

constexpr std::size_t kMostKeptUnderlays = 12;
constexpr std::int64_t kMostKeptPixels = 300000;  // larger areas (whole pages) are recomposed in full

std::vector<KeptUnderlay>& KeptUnderlays() {
    // Never destroyed: the buffers would outlive the drawing layer at exit.
    static auto* kept = new std::vector<KeptUnderlay>();
    return *kept;
}

std::vector<ComposeMark>& ComposeMarks() {
    static auto* marks = new std::vector<ComposeMark>();
    return *marks;
}

// False when the compose buffer's pixels are not tracked (nothing kept can be trusted to be current).
// When it was drawn into other than by a recompose since `ComposeDrawnBy` last noted it, no kept
// area of it is current any more.
bool CheckComposeUnchanged(HDC compose) {
    std::uint64_t serial = 0;
    std::uint64_t version = 0;
    const bool tracked = orvo::gdi::DcDrawingVersion(compose, &serial, &version);
    std::vector<ComposeMark>& marks = ComposeMarks();
    const auto mark =
        std::find_if(marks.begin(), marks.end(), [&](const ComposeMark& m) { return m.compose == compose; });
    if (tracked && mark != marks.end() && mark->serial == serial && mark->version == version) return true;
    for (KeptUnderlay& kept : KeptUnderlays()) {
        if (kept.compose == compose) kept.compose_current = false;
    }
    return tracked;
}

// After a recompose drew `drawn` (host coordinates) of the compose buffer for `by`: the other kept
// areas it overlaps no longer hold their own last recompose there.
void ComposeDrawnBy(HDC compose, const KeptUnderlay& by, const RectRecord& drawn) {
    for (KeptUnderlay& kept : KeptUnderlays()) {
        RectRecord overlap{};
        if (&kept != &by && kept.compose == compose && IntersectRects(kept.area, drawn, &overlap)) {
            kept.compose_current = false;
        }
    }
    std::uint64_t serial = 0;
    std::uint64_t version = 0;
    if (!orvo::gdi::DcDrawingVersion(compose, &serial, &version)) return;
    std::vector<ComposeMark>& marks = ComposeMarks();
    std::erase_if(marks, [&](const ComposeMark& m) { return m.compose == compose; });
    if (marks.size() >= kMostComposeMarks) marks.erase(marks.begin());
    marks.push_back(ComposeMark{compose, serial, version});
}

// The layer's pixels inside `overlap` (host coordinates) into `rows`, and the part of the area
// drawn into since the last call for this kept area (all of `overlap` when unknown). False when
// the layer's pixels cannot be read.
bool ReadLayer(const LayerState& layer, const RectRecord& overlap, const void* reader, orvo::gdi::DcPixels* pixels,
               RectRecord* drawn) {
    orvo::gdi::TakenArea taken;
    if (!layer.dc || !orvo::gdi::TakeDcPixels(layer.dc, reader, pixels, &taken) || !pixels->data) return false;
    const int left = overlap.left - layer.host_rect.left;
    const int top = overlap.top - layer.host_rect.top;
    if (left < 0 || top < 0 || left + overlap.width > pixels->width || top + overlap.height > pixels->height) {
        return false;
    }
    *drawn = overlap;
    if (taken.known) {
        const RectRecord changed{static_cast<std::int32_t>(taken.changed.left) + layer.host_rect.left,
                                 static_cast<std::int32_t>(taken.changed.top) + layer.host_rect.top,
                                 static_cast<std::int32_t>(taken.changed.right - taken.changed.left),
                                 static_cast<std::int32_t>(taken.changed.bottom - taken.changed.top)};
        if (!IntersectRects(overlap, changed, drawn)) *drawn = RectRecord{};
    }
    return true;
}

const std::uint32_t* LayerRow(const orvo::gdi::DcPixels& pixels, const LayerState& layer, int host_y) {
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels.data) +
                                                  static_cast<std::ptrdiff_t>(host_y - layer.host_rect.top) *
                                                      pixels.stride) -
           layer.host_rect.left;
}

// Keeps the refreshed layer's pixels inside the area for the next recompose to compare with.
void KeepRefreshedPixels(KeptUnderlay& kept, const LayerState& layer, const RectRecord& overlap) {
    orvo::gdi::DcPixels pixels;
    RectRecord drawn{};
    if (!layer.tracked || !ReadLayer(layer, overlap, kept.reader, &pixels, &drawn)) {
        kept.refreshed_pixels.clear();
        kept.refreshed_overlap = RectRecord{};
        return;
    }
    kept.refreshed_overlap = overlap;
    kept.refreshed_pixels.resize(static_cast<std::size_t>(overlap.width) * static_cast<std::size_t>(overlap.height));
    for (int y = overlap.top; y < overlap.top + overlap.height; ++y) {
        std::copy_n(LayerRow(pixels, layer, y) + overlap.left, overlap.width,
                    kept.refreshed_pixels.data() + static_cast<std::size_t>(y - overlap.top) * overlap.width);
    }
}

// Where the refreshed layer's pixels differ from the kept ones (bringing those up to date), host
// coordinates; empty when none do. False when they cannot be compared.
bool ChangedPixels(KeptUnderlay& kept, const LayerState& layer, RectRecord* changed) {
    const RectRecord& overlap = kept.refreshed_overlap;
    orvo::gdi::DcPixels pixels;
    RectRecord drawn{};
    if (!ReadLayer(layer, overlap, kept.reader, &pixels, &drawn)) return false;
    int left = overlap.left + overlap.width, right = overlap.left, top = -1, bottom = -1;
    for (int y = drawn.top; y < drawn.top + drawn.height; ++y) {
        const std::uint32_t* row = LayerRow(pixels, layer, y);
        std::uint32_t* old =
            kept.refreshed_pixels.data() + static_cast<std::size_t>(y - overlap.top) * overlap.width - overlap.left;
        const int from = drawn.left;
        int first = 0;
        int last = 0;
        if (!orvo::gdi::ChangedSpan(row + from, old + from, drawn.width, &first, &last)) continue;
        first += from;
        last += from;
        std::copy(row + first, row + last + 1, old + first);
        left = std::min(left, first);
        right = std::max(right, last + 1);
        if (top < 0) top = y;
        bottom = y + 1;
    }
    *changed = top < 0 ? RectRecord{} : RectRecord{left, top, right - left, bottom - top};
    return true;
}

// Where a layer's pixels are not all zero, kept for its DC's drawing version: a blend of pixels that
// are all zero (transparent colour, as a panel over a whole page mostly is) leaves the compose buffer
// as it is, so a layer above a recomposed part is blended only where it holds such pixels. UI thread.
struct InkedBox {
    HDC dc = nullptr;
    std::uint64_t serial = 0;
    std::uint64_t version = 0;
    RectRecord box;  // the layer's buffer coordinates; empty when every pixel is zero
};
constexpr std::size_t kMostInkedBoxes = 16;

std::vector<InkedBox>& InkedBoxes() {
    static auto* boxes = new std::vector<InkedBox>();
    return *boxes;
}

// The box of the non-zero pixels; absent when they cannot be read.
std::optional<RectRecord> InkedBoxOf(HDC dc) {
    static const char s_reader = 0;  // who reads the pixels, for the DC layer's "drawn since"
    orvo::gdi::DcPixels pixels;
    orvo::gdi::TakenArea ignored;
    if (!orvo::gdi::TakeDcPixels(dc, &s_reader, &pixels, &ignored) || !pixels.data) return std::nullopt;
    int left = pixels.width, right = 0, top = -1, bottom = -1;
    for (int y = 0; y < pixels.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels.data) +
                                                                 static_cast<std::ptrdiff_t>(y) * pixels.stride);
        const std::uint32_t* end = row + pixels.width;
        const std::uint32_t* first = std::find_if(row, end, [](std::uint32_t p) { return p != 0; });
        if (first == end) continue;
        const std::uint32_t* last =
            std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first + 1), [](std::uint32_t p) {
                return p != 0;
            }).base();
        left = std::min(left, static_cast<int>(first - row));
        right = std::max(right, static_cast<int>(last - row));
        if (top < 0) top = y;
        bottom = y + 1;
    }
    return top < 0 ? RectRecord{} : RectRecord{left, top, right - left, bottom - top};
}

// The part of `overlap` (host coordinates) where the layer may change the compose buffer: where its
// pixels are not all zero. Empty when it changes nothing there.
RectRecord InkedPart(const LayerState& layer, const RectRecord& overlap) {
    if (!layer.tracked) return overlap;
    std::vector<InkedBox>& boxes = InkedBoxes();
    auto found = std::find_if(boxes.begin(), boxes.end(), [&](const InkedBox& b) { return b.dc == layer.dc; });
    if (found == boxes.end() || found->serial != layer.serial || found->version != layer.version) {
        if (found != boxes.end()) boxes.erase(found);
        const std::optional<RectRecord> box = InkedBoxOf(layer.dc);
        if (!box) return overlap;
        if (boxes.size() >= kMostInkedBoxes) boxes.erase(boxes.begin());
        boxes.push_back(InkedBox{layer.dc, layer.serial, layer.version, *box});
        found = boxes.end() - 1;
    }
    const RectRecord inked{found->box.left + layer.host_rect.left, found->box.top + layer.host_rect.top,
                           found->box.width, found->box.height};
    RectRecord part{};
    if (!IntersectRects(inked, overlap, &part)) return RectRecord{};
    return part;
}

std::size_t FirstDifference(const std::vector<LayerState>& before, const std::vector<LayerState>& now) {
    const std::size_t common = std::min(before.size(), now.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (!before[i].SameAs(now[i])) return i;
    }
    return common;
}

// The recompose of a kept area whose compose buffer still holds its last recompose, when nothing
// but the pixels of the layer just above the kept picture changed since: only where those differ
// is recomposed (nothing when none do). False (nothing done) otherwise.
bool RecomposeChangedPart(KeptUnderlay& kept, const std::vector<LayerState>& layers, std::size_t unchanged) {
    if (unchanged == layers.size() && kept.layers.size() == layers.size()) return true;  // nothing changed
    const std::size_t refreshed = kept.kept_count;
    if (!kept.has_picture || unchanged != refreshed || refreshed >= layers.size() ||
        kept.layers.size() != layers.size() || kept.refreshed_pixels.empty() ||
        !layers[refreshed].SameLayerAs(kept.layers[refreshed])) {
        return false;
    }
    for (std::size_t i = refreshed + 1; i < layers.size(); ++i) {
        if (!layers[i].SameAs(kept.layers[i])) return false;
    }
    RectRecord changed{};
    if (!ChangedPixels(kept, layers[refreshed], &changed)) return false;
    if (changed.width > 0 && changed.height > 0) {
        BitBlt(kept.compose, changed.left, changed.top, changed.width, changed.height, kept.picture.dc,
               changed.left - kept.area.left, changed.top - kept.area.top, SRCCOPY);
        for (std::size_t i = refreshed; i < layers.size(); ++i) {
            RectRecord overlap{};
            if (!IntersectRects(layers[i].control->EntryClippedRect(), changed, &overlap)) continue;
            // The layers above are unchanged: where they are all zero they blend nothing.
            if (i > refreshed) overlap = InkedPart(layers[i], overlap);
            BlendPart(kept.compose, *layers[i].control, overlap);
        }
    }
    kept.layers = layers;
    return true;
}

// Recomposes `area` as RecomposeArea does (no run left out), starting from the kept picture of the
// layers below the first one that changed. False (nothing done) when the area cannot be kept: an
// empty or too large area, or a background whose pixels are not tracked.
bool RecomposeFromKeptUnderlay(HWND host, const RectRecord& area, HDC compose, HDC background) {
    if (!background || area.width <= 0 || area.height <= 0) return false;
    if (std::int64_t{area.width} * area.height > kMostKeptPixels) return false;
    std::uint64_t background_serial = 0;
    std::uint64_t background_version = 0;
    if (!orvo::gdi::DcDrawingVersion(background, &background_serial, &background_version)) return false;

    static std::uint64_t s_uses = 0;
    std::vector<KeptUnderlay>& all = KeptUnderlays();
    auto found = std::find_if(all.begin(), all.end(), [&](const KeptUnderlay& k) {
        return k.host == host && k.area == area && k.compose == compose && k.background == background;
    });
    if (found == all.end()) {
        if (all.size() >= kMostKeptUnderlays) {
            all.erase(std::min_element(all.begin(), all.end(), [](const KeptUnderlay& a, const KeptUnderlay& b) {
                return a.last_use < b.last_use;
            }));
        }
        KeptUnderlay fresh;
        fresh.host = host;
        fresh.area = area;
        fresh.compose = compose;
        fresh.background = background;
        static std::uintptr_t s_readers = 0;
        fresh.reader = reinterpret_cast<const void*>(++s_readers);
        all.push_back(std::move(fresh));
        found = all.end() - 1;
    }
    KeptUnderlay& kept = *found;
    kept.last_use = ++s_uses;

    if (kept.candidates_layout != EntryList.layout_version) {
        kept.candidates.clear();
        ObjectHandle entry = static_cast<ObjectHandle>(GetWindowProp(host, PropWindowHandle));
        while (NextEntry(entry) && entry > 0) {
            const ControlEntry* placed = ControlFromHandle(entry);
            RectRecord overlap{};
            if (placed && IntersectRects(placed->EntryClippedRect(), area, &overlap)) kept.candidates.push_back(entry);
        }
        kept.candidates_layout = EntryList.layout_version;
    }
    std::vector<LayerState> layers;
    layers.reserve(kept.candidates.size());
    for (const ObjectHandle entry : kept.candidates) {
        const Control* control = ControlObject(entry);
        // A control without pixels (none painted yet) blends nothing: it is no layer.
        if (!control || !control->IsShown() || !control->PresentDc()) continue;
        LayerState layer;
        layer.control = control;
        layer.entry = entry;
        layer.dc = control->PresentDc();
        layer.tracked = layer.dc && orvo::gdi::DcDrawingVersion(layer.dc, &layer.serial, &layer.version);
        layer.clipped = control->EntryClippedRect();
        layer.host_rect = control->EntryHostRect();
        layer.transparency = control->CurrentTransparency();
        layers.push_back(layer);
    }

    // A layer drawn since only in parts that lie outside the area shows there what it showed.
    for (std::size_t i = 0; i < std::min(kept.layers.size(), layers.size()); ++i) {
        LayerState& layer = layers[i];
        const LayerState& before = kept.layers[i];
        if (!layer.SameLayerAs(before) || layer.version == before.version) continue;
        RectRecord overlap{};
        IntersectRects(layer.clipped, area, &overlap);
        overlap.left -= layer.host_rect.left;
        overlap.top -= layer.host_rect.top;
        if (layer.control->BufferUnchangedIn(layer.serial, before.version, layer.version, overlap)) {
            layer.version = before.version;
        }
    }
    const bool same_background =
        kept.background_serial == background_serial && kept.background_version == background_version;
    const std::size_t unchanged = same_background ? FirstDifference(kept.layers, layers) : 0;
    const bool had_layers = !kept.layers.empty() || kept.background_serial != 0;
    const bool compose_tracked = CheckComposeUnchanged(compose);
    if (compose_tracked && kept.compose_current && same_background && RecomposeChangedPart(kept, layers, unchanged)) {
        ComposeDrawnBy(compose, kept, kept.refreshed_overlap);
        return true;
    }
    std::size_t start = 0;
    if (kept.has_picture && kept.kept_count <= unchanged) {
        BitBlt(compose, area.left, area.top, area.width, area.height, kept.picture.dc, 0, 0, SRCCOPY);
        start = kept.kept_count;
    } else {
        kept.has_picture = false;
        BitBlt(compose, area.left, area.top, area.width, area.height, background, area.left, area.top, SRCCOPY);
    }
    // Keep the picture under the first layer that changed since the last time, when that is above
    // what is kept (on the first recompose nothing is known yet).
    const bool take = had_layers && unchanged > start;
    const auto keep_picture = [&] {
        if (kept.picture.width != area.width || kept.picture.height != area.height || !kept.picture.dc) {
            kept.picture = CreateBackBuffer(area.width, area.height);
        }
        kept.has_picture = kept.picture.dc && BitBlt(kept.picture.dc, 0, 0, area.width, area.height, compose, area.left,
                                                     area.top, SRCCOPY);
        kept.kept_count = unchanged;
    };
    for (std::size_t i = start; i < layers.size(); ++i) {
        if (take && i == unchanged) keep_picture();
        RectRecord overlap{};
        IntersectRects(layers[i].control->EntryClippedRect(), area, &overlap);
        // Above the first layer that changed the layers seldom change: where they are all zero they
        // blend nothing.
        if (i > unchanged) overlap = InkedPart(layers[i], overlap);
        BlendPart(compose, *layers[i].control, overlap);
    }
    if (take && unchanged == layers.size()) keep_picture();
    if (kept.has_picture && kept.kept_count < layers.size()) {
        RectRecord overlap{};
        IntersectRects(layers[kept.kept_count].control->EntryClippedRect(), area, &overlap);
        KeepRefreshedPixels(kept, layers[kept.kept_count], overlap);
    } else {
        kept.refreshed_pixels.clear();
    }
    kept.layers = std::move(layers);
    kept.background_serial = background_serial;
    kept.background_version = background_version;
    kept.compose_current = compose_tracked;
    ComposeDrawnBy(compose, kept, area);
    return true;
}

}  // namespace

ComposeBatch::ComposeBatch(HWND host) {
    GatheredBatch& batch = Gathered();
    if (batch.depth > 0) {
        if (batch.host == host) {
            ++batch.depth;
            m_counted = true;
        }
        return;
    }
    if (!host || !GetWindowPropAs<HDC>(host, PropBackgroundDc)) return;
    batch = GatheredBatch{};
    batch.host = host;
    batch.depth = 1;
    m_counted = true;
}

ComposeBatch::~ComposeBatch() {
    if (!m_counted) return;
    GatheredBatch& batch = Gathered();
    if (--batch.depth > 0) return;
    GatheredBatch done = std::move(batch);
    batch = GatheredBatch{};
    for (const RectRecord& area : done.composed) RecomposeArea(done.host, area, 0, 0);
    if (done.any_shown && done.shown.empty()) done.shown.push_back(RectRecord{});
    for (RectRecord& area : done.shown) {
        SendMessageW(done.host, UpdateRectMessageId, 0, reinterpret_cast<LPARAM>(&area));
    }
}

bool ComposeBatch::Recompose(HWND host, const RectRecord& area) {
    GatheredBatch& batch = Gathered();
    if (batch.depth == 0 || batch.host != host) return false;
    AddArea(batch.composed, area);
    return true;
}

bool ComposeBatch::Show(HWND host, const RectRecord& area) {
    GatheredBatch& batch = Gathered();
    if (batch.depth == 0 || batch.host != host) return false;
    AddArea(batch.shown, area);
    batch.any_shown = true;
    return true;
}

void RecomposeArea(HWND host, const RectRecord& area, ObjectHandle skip_first, ObjectHandle skip_last) {
    if (!host) return;
    HDC compose = GetWindowPropAs<HDC>(host, PropComposeDc);
    HDC background = GetWindowPropAs<HDC>(host, PropBackgroundDc);
    if (!compose) return;
    if (skip_first == 0 && skip_last == 0 && RecomposeFromKeptUnderlay(host, area, compose, background)) return;
    if (background && area.width > 0 && area.height > 0) {
        BitBlt(compose, area.left, area.top, area.width, area.height, background, area.left, area.top, SRCCOPY);
    }
    bool skipping = false;
    ObjectHandle entry = static_cast<ObjectHandle>(GetWindowProp(host, PropWindowHandle));
    while (NextEntry(entry) && entry > 0) {
        if (entry == skip_first) skipping = true;
        const bool skip = skipping;
        if (entry == skip_last) skipping = false;
        if (skip) continue;
        const ControlEntry* placed = ControlFromHandle(entry);
        RectRecord overlap{};
        if (!placed || !IntersectRects(placed->EntryClippedRect(), area, &overlap)) continue;
        const Control* control = ControlObject(entry);
        if (control && control->IsShown()) BlendPart(compose, *control, overlap);
    }
}

// kCodePresent: the whole clipped rectangle, over what the compose buffer holds.
void Control::BlendWhole() {
    HDC compose = GetWindowPropAs<HDC>(m_host_window, PropComposeDc);
    if (compose) BlendPart(compose, *this, m_clipped_rect);
}

void Control::Paint(bool always, bool skip) {
    if (!m_back_buffer.dc) {
        // Without a buffer a control blends nothing, as a transparent buffer would: one whose Draw
        // would leave it transparent needs none, and a hidden one owes the paint until it is shown.
        const bool owed = !DrawsNothing() && !always && !IsShown();
        m_paint_owed = false;
        if (owed) {
            m_paint_owed = true;
            return;
        }
        if (!DrawsNothing()) EnsureBackBuffer();
    }
    if (!m_back_buffer.dc) {
        if (always || (!skip && IsShown())) Present();
        return;
    }
    m_paint_owed = false;
    if (!m_draw_covers_buffer) GdipGraphicsClear(m_back_buffer.graphics, 0);
    Draw(m_back_buffer.graphics);
    if (always || (!skip && IsShown())) Present();
}

void Control::EnsureBackBuffer() {
    if (m_back_buffer.dc || !m_created) return;
    m_back_buffer = CreateBackBuffer(m_rect.width, m_rect.height);
    if (!m_present_dc) m_present_dc = m_back_buffer.dc;
    // The picture the eager buffer would hold: the paint that was owed, before anything else draws.
    if (m_paint_owed && m_back_buffer.dc) Paint(false, true);
}

void Control::PayOwedPaints() {
    ObjectHandle entry = m_handle;
    do {
        Control* control = ControlObject(entry);
        if (control && control->m_paint_owed && control->IsShown()) control->EnsureBackBuffer();
    } while (NextEntry(entry) && EntryDepth(entry) > m_depth);
}

bool Control::DrawsNothing() const {
    return false;
}

void Control::Present(HDC dc) {
    m_present_dc = dc ? dc : m_back_buffer.dc;
    if (ComposeBatch::Recompose(m_host_window, m_clipped_rect)) return;
    RecomposeArea(m_host_window, m_clipped_rect, 0, 0);
}

bool Control::LeaveRefreshOut() {
    if (!m_host_window || GetWindowProp(m_host_window, PropOutOfSight) != 1) return false;
    m_refresh_left_out = true;
    return true;
}

void Control::Refresh() {
    if (LeaveRefreshOut()) return;
    Paint(false, false);
    Invalidate(true);
}

void Control::RefreshPart(const RectRecord& part) {
    if (LeaveRefreshOut()) return;
    std::uint64_t serial = 0;
    std::uint64_t before = 0;
    const bool tracked = orvo::gdi::DcDrawingVersion(m_back_buffer.dc, &serial, &before);
    Draw(m_back_buffer.graphics);
    std::uint64_t after = 0;
    if (tracked && orvo::gdi::DcDrawingVersion(m_back_buffer.dc, &serial, &after)) {
        m_part_drawn.Note(serial, before, after, part);
    }
    RectRecord area{m_host_rect.left + part.left, m_host_rect.top + part.top, part.width, part.height};
    if (!m_host_window || !IntersectRects(area, m_clipped_rect, &area)) return;
    if (IsShown()) {
        m_present_dc = m_back_buffer.dc;
        if (!ComposeBatch::Recompose(m_host_window, area)) RecomposeArea(m_host_window, area, 0, 0);
    }
    // A repaint still pending for the whole control stays pending.
    if (ComposeBatch::Show(m_host_window, area)) return;
    SendMessageW(m_host_window, UpdateRectMessageId, 0, reinterpret_cast<LPARAM>(&area));
}

void Control::Invalidate(bool now) {
    if (!m_host_window) return;
    if (now) {
        m_repaint_pending = false;
        if (ComposeBatch::Show(m_host_window, m_clipped_rect)) return;
        SendMessageW(m_host_window, UpdateRectMessageId, 0, reinterpret_cast<LPARAM>(&m_clipped_rect));
        return;
    }
    m_repaint_pending = true;
    if (SkinWindow* host = GetWindowPropAs<SkinWindow*>(m_host_window, PropWindowObject)) {
        host->ScheduleRepaint();
    } else {
        SetWindowProp(m_host_window, PropRepaintPending, 1);
    }
}

bool Control::SetBounds(std::optional<std::int32_t> left, std::optional<std::int32_t> top,
                        std::optional<std::int32_t> width, std::optional<std::int32_t> height) {
    const RectRecord next{left.value_or(m_rect.left), top.value_or(m_rect.top), width.value_or(m_rect.width),
                          height.value_or(m_rect.height)};
    const bool sized = next.width != m_rect.width || next.height != m_rect.height;
    const bool moved = next.left != m_rect.left || next.top != m_rect.top;
    if (!sized && !moved) return false;

    // The old place shows what lies beneath again. The control's descendants move with it, so they
    // are left out too (re-blending them there would leave their ghosts behind).
    RecomposeArea(m_host_window, m_clipped_rect, m_handle, BlockEnd(m_handle));
    // A control without a buffer yet gets one at the new size when it needs it.
    if (sized && m_back_buffer.dc) {
        m_back_buffer = CreateBackBuffer(next.width, next.height);
        m_present_dc = m_back_buffer.dc;
    }
    m_rect = next;
    if (sized) Dispatch(kCodeResized, 0, 0);
    if (moved) Dispatch(kCodeMoved, 0, 0);
    Dispatch(kCodeGeometry, 0, 0);
    BroadcastToDescendants(m_handle, kCodeGeometry, 0, 0);
    Paint(false, false);
    return true;
}

bool Control::Visible(std::optional<bool> value) {
    if (value) {
        m_visible = *value;
        Dispatch(kCodeVisibleChanged, *value ? 1 : 0, 0);
        if (*value) PayOwedPaints();
        Present();
        Invalidate(false);
    }
    return m_visible;
}

bool Control::Disabled(std::optional<bool> value) {
    if (value) {
        m_disabled = *value;
        Dispatch(kCodeEnabledChanged, *value ? 0 : 1, 0);
        Refresh();
    }
    return m_disabled;
}

std::int32_t Control::Transparency(std::optional<std::int32_t> value, std::optional<bool> repaint) {
    if (value) {
        m_transparency = *value;
        if (repaint.value_or(false)) Invalidate(false);
    }
    return m_transparency;
}
