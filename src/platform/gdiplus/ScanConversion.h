#pragma once
// Cairo's way from a polygon to pixel coverage, reproduced bit for bit for the layer's own passes
// (straight line strokes, turned rectangles): device points in 24.8 fixed point, the polygon limited
// to one box as Cairo clips it, and Cairo's two scan converters (antialiased: a 256 x 15 grid per
// pixel, analytic coverage on rows where no edge starts below the row's top, ends or crosses,
// sampled rows elsewhere; without antialiasing: one sample per pixel), both with non-zero winding.
// Internal. Pure computation; any thread.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvo::gdiplus::scan {

// Cairo's 24.8 fixed point for device coordinates.
using Fixed = std::int32_t;
constexpr int kFracBits = 8;
constexpr double kFixedOne = 1 << kFracBits;
// Shapes reaching farther than this (device pixels) along either axis, or lying farther out, are left
// to Cairo, whose scan converter does part of its arithmetic in 32 bits.
constexpr double kMaxSpan = 1024;
constexpr double kMaxCoordinate = 16384;

struct Point {
    Fixed x;
    Fixed y;
};

struct Box {
    Point p1;
    Point p2;
};

// Cairo's double -> 24.8: the nearest value, ties to even.
inline Fixed ToFixed(double d) {
    return static_cast<Fixed>(std::nearbyint(d * kFixedOne));
}

inline int FloorPixel(Fixed f) {
    return f >= 0 ? f >> kFracBits : -((-f - 1) >> kFracBits) - 1;
}

inline int CeilPixel(Fixed f) {
    return f > 0 ? ((f - 1) >> kFracBits) + 1 : -(-f >> kFracBits);
}

// An edge of a polygon: the line through p1 and p2 (p1 above), used from top to bottom.
struct PolygonEdge {
    Point p1;
    Point p2;
    Fixed top;
    Fixed bottom;
    int dir;
};

// An outline of at most four lines as Cairo's polygon holds it when it is limited to one box: edges
// leaving the box's sides replaced by pieces of those sides, and the extents of what was added.
class Polygon {
  public:
    explicit Polygon(const Box& limit) : m_limit(limit) {}

    // One line of the outline, in the order Cairo adds them; dir is its winding (+1 or -1).
    void AddLine(Point p1, Point p2, int dir);

    const PolygonEdge* begin() const { return m_edges.data(); }
    const PolygonEdge* end() const { return m_edges.data() + m_count; }
    bool Empty() const { return m_count == 0 || m_extents.p2.x <= m_extents.p1.x; }
    const Box& extents() const { return m_extents; }

  private:
    void Add(const Point& p1, const Point& p2, Fixed top, Fixed bottom, int dir);
    void AddClipped(const Point& p1, const Point& p2, Fixed top, Fixed bottom, int dir);

    Box m_limit;
    std::array<PolygonEdge, 16> m_edges;  // each set when added
    std::size_t m_count = 0;
    Box m_extents{{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}};
};

// A call passed down to a converter without copying or allocating: refers to a callable that outlives
// the call it is passed to.
template <class Signature>
class CallbackRef;

template <class R, class... Args>
class CallbackRef<R(Args...)> {
  public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CallbackRef>>>
    CallbackRef(F&& f)  // NOLINT(google-explicit-constructor): passed as a lambda
        : m_object(const_cast<void*>(static_cast<const void*>(&f))), m_call([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return m_call(m_object, std::forward<Args>(args)...); }

  private:
    void* m_object;
    R (*m_call)(void*, Args...);
};

// Called with the coverage of `rows` pixel rows from y (all alike): one alpha per pixel of the
// converter's range, 0 where nothing covers it.
using AlphaRows = CallbackRef<void(int y, int rows, const std::vector<std::uint8_t>& alphas)>;
// Called for each run of covered pixels [x1, x2) on `rows` rows from y.
using CoveredSpans = CallbackRef<void(int y, int rows, int x1, int x2)>;

// Converts the polygon over the pixel range [x1, x2) x [y1, y2) as Cairo's antialiasing converter
// does; rows left without coverage are not reported.
void ConvertAntialiased(const Polygon& polygon, int x1, int y1, int x2, int y2, AlphaRows blit);

// Converts the polygon over the pixel range [x1, x2) x [y1, y2) as Cairo's converter without
// antialiasing does: each pixel row sampled once, just above its middle, a pixel taken when its
// middle lies inside.
void ConvertMono(const Polygon& polygon, int x1, int y1, int x2, int y2, CoveredSpans span);

}  // namespace orvo::gdiplus::scan
