#include "platform/gdiplus/OwnLineStroke.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvo::gdiplus {
namespace {

thread_local bool t_use_own_lines = true;

// Cairo's 24.8 fixed point for device coordinates.
using Fixed = std::int32_t;
constexpr int kFracBits = 8;
constexpr double kFixedOne = 1 << kFracBits;
// The scan converter's sampling grid per pixel: 256 columns (the input's precision) and 15 rows.
constexpr int kGridX = 256;
constexpr int kGridY = 15;
// Lines reaching farther than this (device pixels) along either axis, or lying farther out, are left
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
Fixed ToFixed(double d) {
    return static_cast<Fixed>(std::nearbyint(d * kFixedOne));
}

int FloorPixel(Fixed f) {
    return f >= 0 ? f >> kFracBits : -((-f - 1) >> kFracBits) - 1;
}

int CeilPixel(Fixed f) {
    return f > 0 ? ((f - 1) >> kFracBits) + 1 : -(-f >> kFracBits);
}

// a * b / c in 64 bits, truncated.
Fixed MulDiv(Fixed a, Fixed b, Fixed c) {
    return static_cast<Fixed>(static_cast<std::int64_t>(a) * b / c);
}

Fixed XForY(const Point& p1, const Point& p2, Fixed y) {
    if (y == p1.y) return p1.x;
    if (y == p2.y) return p2.x;
    Fixed x = p1.x;
    const Fixed dy = p2.y - p1.y;
    if (dy != 0) x += MulDiv(y - p1.y, p2.x - p1.x, dy);
    return x;
}

Fixed YForX(const Point& p1, const Point& p2, Fixed x) {
    if (x == p1.x) return p1.y;
    if (x == p2.x) return p2.y;
    Fixed y = p1.y;
    const Fixed dx = p2.x - p1.x;
    if (dx != 0) y += MulDiv(x - p1.x, p2.y - p1.y, dx);
    return y;
}

// An edge of the stroke's polygon: the line through p1 and p2 (p1 above), used from top to bottom.
struct PolygonEdge {
    Point p1;
    Point p2;
    Fixed top;
    Fixed bottom;
    int dir;
};

// The stroke's outline as Cairo's polygon holds it when it is limited to one box: edges leaving the
// box's sides replaced by pieces of those sides, and the extents of what was added.
class Polygon {
  public:
    explicit Polygon(const Box& limit) : m_limit(limit) {}

    void AddLine(Point p1, Point p2, int dir) {
        if (p1.y == p2.y) return;  // horizontal edges add nothing
        if (p1.y > p2.y) {
            std::swap(p1, p2);
            dir = -dir;
        }
        if (p2.y <= m_limit.p1.y || p1.y >= m_limit.p2.y) return;
        AddClipped(p1, p2, p1.y, p2.y, dir);
    }

    const PolygonEdge* begin() const { return m_edges.data(); }
    const PolygonEdge* end() const { return m_edges.data() + m_count; }
    bool Empty() const { return m_count == 0 || m_extents.p2.x <= m_extents.p1.x; }
    const Box& extents() const { return m_extents; }

  private:
    void Add(const Point& p1, const Point& p2, Fixed top, Fixed bottom, int dir) {
        if (m_count == m_edges.size()) return;  // four lines make at most twelve pieces
        m_edges[m_count++] = PolygonEdge{p1, p2, top, bottom, dir};
        if (top < m_extents.p1.y) m_extents.p1.y = top;
        if (bottom > m_extents.p2.y) m_extents.p2.y = bottom;
        if (p1.x < m_extents.p1.x || p1.x > m_extents.p2.x) {
            const Fixed x = top != p1.y ? XForY(p1, p2, top) : p1.x;
            if (x < m_extents.p1.x) m_extents.p1.x = x;
            if (x > m_extents.p2.x) m_extents.p2.x = x;
        }
        if (p2.x < m_extents.p1.x || p2.x > m_extents.p2.x) {
            const Fixed x = bottom != p2.y ? XForY(p1, p2, bottom) : p2.x;
            if (x < m_extents.p1.x) m_extents.p1.x = x;
            if (x > m_extents.p2.x) m_extents.p2.x = x;
        }
    }

    void AddClipped(const Point& p1, const Point& p2, Fixed top, Fixed bottom, int dir) {
        const Box& box = m_limit;
        if (top >= box.p2.y || bottom <= box.p1.y) return;
        const Point bottom_left{box.p1.x, box.p2.y};
        const Point top_right{box.p2.x, box.p1.y};
        Fixed top_y = std::max(top, box.p1.y);
        Fixed bottom_y = std::min(bottom, box.p2.y);
        const Fixed left = std::min(p1.x, p2.x);
        const Fixed right = std::max(p1.x, p2.x);
        if (box.p1.x <= left && right <= box.p2.x) {
            Add(p1, p2, top_y, bottom_y, dir);
        } else if (right <= box.p1.x) {
            Add(box.p1, bottom_left, top_y, bottom_y, dir);
        } else if (box.p2.x <= left) {
            Add(top_right, box.p2, top_y, bottom_y, dir);
        } else {
            // The edge crosses a side: the part outside runs along that side instead.
            if ((p1.x <= p2.x) == (p1.y <= p2.y)) {
                Fixed left_y = top_y;
                if (left < box.p1.x) {
                    left_y = YForX(p1, p2, box.p1.x);
                    if (XForY(p1, p2, left_y) < box.p1.x) ++left_y;
                }
                left_y = std::min(left_y, bottom_y);
                if (top_y < left_y) {
                    Add(box.p1, bottom_left, top_y, left_y, dir);
                    top_y = left_y;
                }
                Fixed right_y = bottom_y;
                if (right > box.p2.x) {
                    right_y = YForX(p1, p2, box.p2.x);
                    if (XForY(p1, p2, right_y) > box.p2.x) --right_y;
                }
                right_y = std::max(right_y, top_y);
                if (bottom_y > right_y) {
                    Add(top_right, box.p2, right_y, bottom_y, dir);
                    bottom_y = right_y;
                }
            } else {
                Fixed right_y = top_y;
                if (right > box.p2.x) {
                    right_y = YForX(p1, p2, box.p2.x);
                    if (XForY(p1, p2, right_y) > box.p2.x) ++right_y;
                }
                right_y = std::min(right_y, bottom_y);
                if (top_y < right_y) {
                    Add(top_right, box.p2, top_y, right_y, dir);
                    top_y = right_y;
                }
                Fixed left_y = bottom_y;
                if (left < box.p1.x) {
                    left_y = YForX(p1, p2, box.p1.x);
                    if (XForY(p1, p2, left_y) < box.p1.x) --left_y;
                }
                left_y = std::max(left_y, top_y);
                if (bottom_y > left_y) {
                    Add(box.p1, bottom_left, left_y, bottom_y, dir);
                    bottom_y = left_y;
                }
            }
            if (top_y != bottom_y) Add(p1, p2, top_y, bottom_y, dir);
        }
    }

    Box m_limit;
    std::array<PolygonEdge, 16> m_edges;  // each set when added
    std::size_t m_count = 0;
    Box m_extents{{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}};
};

// A position or step in exact parts: whole grid units and a remainder over the edge's height.
template <class T>
struct QuoRemOf {
    T quo = 0;
    T rem = 0;
};
using QuoRem = QuoRemOf<std::int64_t>;

// An edge while it is scan converted: its x on the current sampled row as quotient and remainder of
// the grid, stepped exactly from row to row.
struct ScanEdge {
    ScanEdge* next = nullptr;
    ScanEdge* prev = nullptr;
    int ytop = 0;
    int height_left = 0;  // sampled rows still to convert
    int dir = 0;
    int cell = 0;  // x rounded to the grid
    QuoRem x;
    QuoRem dxdy;       // per sampled row
    QuoRem dxdy_full;  // per pixel row
    std::int64_t dy = 0;
    int key() const { return cell; }
};

void StepBy(ScanEdge* e, const QuoRem& d) {
    if (e->dy == 0) return;
    e->x.quo += d.quo;
    e->x.rem += d.rem;
    if (e->x.rem < 0) {
        --e->x.quo;
        e->x.rem += e->dy;
    } else if (e->x.rem >= e->dy) {
        ++e->x.quo;
        e->x.rem -= e->dy;
    }
    e->cell = static_cast<int>(e->x.quo + (e->x.rem >= e->dy / 2));
}

// Two sorted runs of edges merged by key (x); on equal keys the order is the one Cairo's merge gives.
template <class Edge>
Edge* MergeLists(Edge* head_a, Edge* head_b) {
    Edge* head = nullptr;
    Edge** next = &head;
    Edge* prev = head_a->prev;
    int x = 0;
    if (head_a->key() <= head_b->key()) {
        head = head_a;
    } else {
        head = head_b;
        head_b->prev = prev;
        goto start_with_b;
    }
    for (;;) {
        x = head_b->key();
        while (head_a != nullptr && head_a->key() <= x) {
            prev = head_a;
            next = &head_a->next;
            head_a = head_a->next;
        }
        head_b->prev = prev;
        *next = head_b;
        if (head_a == nullptr) return head;
    start_with_b:
        x = head_a->key();
        while (head_b != nullptr && head_b->key() <= x) {
            prev = head_b;
            next = &head_b->next;
            head_b = head_b->next;
        }
        head_a->prev = prev;
        *next = head_a;
        if (head_b == nullptr) return head;
    }
}

// Cairo's merge sort of a list of new edges by key.
template <class Edge>
Edge* SortList(Edge* list, unsigned level, Edge** head_out) {
    Edge* head_other = list->next;
    if (head_other == nullptr) {
        *head_out = list;
        return nullptr;
    }
    Edge* remaining = head_other->next;
    if (list->key() <= head_other->key()) {
        *head_out = list;
        head_other->next = nullptr;
    } else {
        *head_out = head_other;
        head_other->prev = list->prev;
        head_other->next = list;
        list->prev = head_other;
        list->next = nullptr;
    }
    for (unsigned i = 0; i < level && remaining; ++i) {
        remaining = SortList(remaining, i, &head_other);
        *head_out = MergeLists(*head_out, head_other);
    }
    return remaining;
}

// Room for up to N objects made one at a time, none made before it is needed (a line's few edges
// are set up per line).
template <class T, std::size_t N>
class Slots {
    static_assert(std::is_trivially_destructible_v<T>);

  public:
    T* Make() { return m_used < N ? new (m_storage + m_used++ * sizeof(T)) T() : nullptr; }

  private:
    alignas(T) unsigned char m_storage[N * sizeof(T)];
    std::size_t m_used = 0;
};

// Per-row lists of edges: in place for the few rows a short line covers, on the heap beyond.
template <class Edge>
class RowLists {
  public:
    explicit RowLists(std::size_t count) : m_count(count) {
        if (count > m_inline.size()) {
            m_heap.assign(count, nullptr);
        } else {
            std::fill_n(m_inline.begin(), count, nullptr);
        }
    }
    Edge*& operator[](std::size_t i) { return m_heap.empty() ? m_inline[i] : m_heap[i]; }
    Edge*& back() { return (*this)[m_count - 1]; }

  private:
    std::array<Edge*, 64> m_inline;  // the first m_count used
    std::vector<Edge*> m_heap;
    std::size_t m_count;
};

// Per-pixel coverage of one row of the converter's range, as Cairo's cell list accumulates it: the
// cells left of the range count only with their covered heights, those right of it not at all.
class Coverage {
  public:
    void Reset(int xmin, int xmax) {
        m_xmin = xmin;
        m_covered.assign(static_cast<std::size_t>(xmax - xmin), 0);
        m_uncovered.assign(static_cast<std::size_t>(xmax - xmin), 0);
        m_left = 0;
        m_touched = false;
    }

    void Add(int x, int uncovered_area, int covered_height) {
        m_touched = true;
        if (x < m_xmin) {
            m_left += covered_height;
            return;
        }
        const auto i = static_cast<std::size_t>(x - m_xmin);
        if (i >= m_covered.size()) return;
        m_covered[i] += covered_height;
        m_uncovered[i] += uncovered_area;
    }

    void AddSubspan(int x1, int x2) {
        if (x1 == x2) return;
        const int ix1 = x1 >> 8, fx1 = x1 & 255;
        const int ix2 = x2 >> 8, fx2 = x2 & 255;
        if (ix1 != ix2) {
            Add(ix1, 2 * fx1, 1);
            Add(ix2, -2 * fx2, -1);
        } else {
            Add(ix1, 2 * (fx1 - fx2), 0);
        }
    }

    // The analytic coverage of an edge over a whole pixel row, from its x at the row's top to its x at
    // the next row's top (the edge holds x at the middle of the first sampled row); steps the edge to
    // the next row.
    void RenderEdge(ScanEdge* edge, int sign) {
        QuoRem x1 = edge->x;
        StepBy(edge, edge->dxdy_full);
        QuoRem x2 = edge->x;
        const std::int64_t dy = edge->dy;
        if (dy != 0) {
            for (QuoRem* x : {&x1, &x2}) {
                x->quo -= edge->dxdy.quo / 2;
                x->rem -= edge->dxdy.rem / 2;
                if (x->rem < 0) {
                    --x->quo;
                    x->rem += dy;
                } else if (x->rem >= dy) {
                    ++x->quo;
                    x->rem -= dy;
                }
            }
        }
        int ix1 = static_cast<int>(x1.quo >> 8), fx1 = static_cast<int>(x1.quo & 255);
        int ix2 = static_cast<int>(x2.quo >> 8), fx2 = static_cast<int>(x2.quo & 255);
        if (ix1 == ix2) {
            Add(ix1, sign * (fx1 + fx2) * kGridY, sign * kGridY);
            return;
        }
        if (ix2 < ix1) {
            std::swap(ix1, ix2);
            std::swap(fx1, fx2);
            std::swap(x1, x2);
        }
        const std::int64_t dx = (x2.quo - x1.quo) * dy + (x2.rem - x1.rem);
        std::int64_t tmp = static_cast<std::int64_t>(ix1 + 1) * kGridX * dy;
        tmp -= x1.quo * dy + x1.rem;
        tmp *= kGridY;
        QuoRem y{tmp / dx, tmp % dx};
        Add(ix1, static_cast<int>(sign * y.quo * (kGridX + fx1)), static_cast<int>(sign * y.quo));
        std::int64_t y_last = y.quo;
        if (ix1 + 1 < ix2) {
            const QuoRem full{kGridY * kGridX * dy / dx, kGridY * kGridX * dy % dx};
            ++ix1;
            do {
                y.quo += full.quo;
                y.rem += full.rem;
                if (y.rem >= dx) {
                    ++y.quo;
                    y.rem -= dx;
                }
                Add(ix1, static_cast<int>(sign * (y.quo - y_last) * kGridX), static_cast<int>(sign * (y.quo - y_last)));
                y_last = y.quo;
                ++ix1;
            } while (ix1 != ix2);
        }
        Add(ix2, static_cast<int>(sign * (kGridY - y_last) * fx2), static_cast<int>(sign * (kGridY - y_last)));
    }

    // The row's alpha per pixel of the range (0 where nothing covers it); false when no cell was made.
    bool Alphas(std::vector<std::uint8_t>* out) const {
        out->assign(m_covered.size(), 0);
        if (!m_touched) return false;
        auto cover = static_cast<std::int16_t>(m_left);
        cover = static_cast<std::int16_t>(cover * kGridX * 2);
        for (std::size_t i = 0; i < m_covered.size(); ++i) {
            cover = static_cast<std::int16_t>(cover + m_covered[i] * kGridX * 2);
            const int area = static_cast<std::int16_t>(cover - m_uncovered[i]);
            (*out)[i] = static_cast<std::uint8_t>((area + (area << 4) + 256) >> 9);
        }
        return true;
    }

  private:
    int m_xmin = 0;
    std::vector<int> m_covered;
    std::vector<int> m_uncovered;
    int m_left = 0;
    bool m_touched = false;
};

// Cairo's antialiasing scan converter (non-zero winding) over the pixel range [xmin, xmax) x
// [ymin, ymax), calling blit(y, rows, alphas) for each run of rows with the same coverage.
class ScanConverter {
  public:
    ScanConverter(int xmin, int ymin, int xmax, int ymax)
        : m_xmin(xmin),
          m_xmax(xmax),
          m_ymin(ymin * kGridY),
          m_ymax(ymax * kGridY),
          m_buckets(static_cast<std::size_t>(ymax - ymin)) {
        m_head.height_left = INT_MAX;
        m_head.cell = INT_MIN;
        m_head.next = &m_tail;
        m_tail.prev = &m_head;
        m_tail.cell = INT_MAX;
        m_tail.height_left = INT_MAX;
        m_coverage.Reset(xmin, xmax);
    }

    void AddEdge(const PolygonEdge& edge) {
        int ytop = static_cast<int>((static_cast<std::int64_t>(kGridY) * edge.top + 128) >> kFracBits);
        if (ytop < m_ymin) ytop = m_ymin;
        int ybot = static_cast<int>((static_cast<std::int64_t>(kGridY) * edge.bottom + 128) >> kFracBits);
        if (ybot > m_ymax) ybot = m_ymax;
        if (ybot <= ytop) return;
        ScanEdge* e = m_edges.Make();
        if (!e) return;  // four lines make at most twelve edges
        e->ytop = ytop;
        e->height_left = ybot - ytop;
        const Point* p1 = &edge.p1;
        const Point* p2 = &edge.p2;
        e->dir = edge.dir;
        if (edge.p2.y <= edge.p1.y) {
            e->dir = -edge.dir;
            std::swap(p1, p2);
        }
        if (p2->x == p1->x) {
            e->cell = p1->x;
            e->x.quo = p1->x;
            e->dy = 0;
        } else {
            const std::int64_t ex = static_cast<std::int64_t>(p2->x - p1->x) * kGridX;
            const std::int64_t ey = static_cast<std::int64_t>(p2->y - p1->y) * kGridY * (2 << kFracBits);
            e->dxdy.quo = ex * (2 << kFracBits) / ey;
            e->dxdy.rem = ex * (2 << kFracBits) % ey;
            std::int64_t tmp = static_cast<std::int64_t>(2 * ytop + 1) << kFracBits;
            tmp -= static_cast<std::int64_t>(p1->y) * kGridY * 2;
            tmp *= ex;
            e->x.quo = tmp / ey;
            e->x.rem = tmp % ey;
            e->x.quo += p1->x;
            if (e->x.rem < 0) {
                --e->x.quo;
                e->x.rem += ey;
            } else if (e->x.rem >= ey) {
                ++e->x.quo;
                e->x.rem -= ey;
            }
            if (e->height_left >= kGridY) {
                tmp = ex * (2 * kGridY << kFracBits);
                e->dxdy_full.quo = tmp / ey;
                e->dxdy_full.rem = tmp % ey;
            }
            e->cell = static_cast<int>(e->x.quo + (e->x.rem >= ey / 2));
            e->dy = ey;
        }
        ScanEdge** bucket = &m_buckets[static_cast<std::size_t>((ytop - m_ymin) / kGridY)];
        e->next = *bucket;
        *bucket = e;
    }

    template <class Blit>
    void Render(Blit blit) {
        const int h = (m_ymax - m_ymin) / kGridY;
        const int ymin_i = m_ymin / kGridY;
        if (m_xmin >= m_xmax) return;
        std::array<ScanEdge*, kGridY> rows{};
        std::vector<std::uint8_t> alphas;
        for (int i = 0, j = 0; i < h; i = j) {
            bool full = false;
            j = i + 1;
            // A row where no edge starts below its first sampled row may be converted whole.
            if (FillRows(m_buckets[static_cast<std::size_t>(i)], (i + ymin_i) * kGridY, &rows) == 0) {
                if (rows[0]) {
                    Merge(rows[0]);
                    rows[0] = nullptr;
                }
                if (m_head.next == &m_tail) {
                    m_min_height = INT_MAX;
                    m_is_vertical = true;
                    while (j < h && !m_buckets[static_cast<std::size_t>(j)]) ++j;
                    continue;
                }
                full = CanDoFullRow();
            }
            if (full) {
                FullRow();
                if (m_is_vertical) {
                    while (j < h && !m_buckets[static_cast<std::size_t>(j)] && m_min_height >= 2 * kGridY) {
                        m_min_height -= kGridY;
                        ++j;
                    }
                    if (j != i + 1) StepEdges(j - (i + 1));
                }
            } else {
                for (int sub = 0; sub < kGridY; ++sub) {
                    if (rows[static_cast<std::size_t>(sub)]) {
                        Merge(rows[static_cast<std::size_t>(sub)]);
                        rows[static_cast<std::size_t>(sub)] = nullptr;
                    }
                    SubRow();
                }
            }
            if (m_coverage.Alphas(&alphas)) blit(i + ymin_i, j - i, alphas);
            m_coverage.Reset(m_xmin, m_xmax);
            m_min_height -= kGridY;
        }
    }

  private:
    bool CanDoFullRow() {
        if (m_min_height <= 0) {
            int min_height = INT_MAX;
            bool vertical = true;
            for (ScanEdge* e = m_head.next; e != nullptr; e = e->next) {
                if (e->height_left < min_height) min_height = e->height_left;
                vertical = vertical && e->dy == 0;
            }
            m_is_vertical = vertical;
            m_min_height = min_height;
        }
        if (m_min_height < kGridY) return false;
        int prev_x = INT_MIN;
        for (ScanEdge* e = m_head.next; e != &m_tail; e = e->next) {
            int cell = e->cell;
            if (e->dy != 0) {
                ScanEdge copy = *e;
                StepBy(&copy, e->dxdy_full);
                cell = copy.cell;
            }
            if (cell < prev_x) return false;
            prev_x = cell;
        }
        return true;
    }

    void Merge(ScanEdge* unsorted) {
        SortList(unsorted, UINT_MAX, &unsorted);
        m_head.next = MergeLists(m_head.next, unsorted);
    }

    // Puts the edges starting in a pixel row into the lists of their sampled rows; the last of those
    // rows that holds one.
    int FillRows(ScanEdge* edge, int y, std::array<ScanEdge*, kGridY>* rows) {
        int min_height = m_min_height;
        bool vertical = m_is_vertical;
        int last = 0;
        while (edge) {
            ScanEdge* next = edge->next;
            const auto sub = static_cast<std::size_t>(edge->ytop - y);
            if ((*rows)[sub]) (*rows)[sub]->prev = edge;
            edge->next = (*rows)[sub];
            edge->prev = nullptr;
            (*rows)[sub] = edge;
            if (edge->height_left < min_height) min_height = edge->height_left;
            vertical = vertical && edge->dy == 0;
            edge = next;
            last = std::max(last, static_cast<int>(sub));
        }
        m_is_vertical = vertical;
        m_min_height = min_height;
        return last;
    }

    void SubRow() {
        ScanEdge* edge = m_head.next;
        int xstart = INT_MIN, prev_x = INT_MIN;
        int winding = 0;
        while (edge != &m_tail) {
            ScanEdge* next = edge->next;
            const int xend = edge->cell;
            if (--edge->height_left) {
                StepBy(edge, edge->dxdy);
                if (edge->cell < prev_x) {
                    ScanEdge* pos = edge->prev;
                    pos->next = next;
                    next->prev = pos;
                    do {
                        pos = pos->prev;
                    } while (edge->cell < pos->cell);
                    pos->next->prev = edge;
                    edge->next = pos->next;
                    edge->prev = pos;
                    pos->next = edge;
                } else {
                    prev_x = edge->cell;
                }
                m_min_height = -1;
            } else {
                edge->prev->next = next;
                next->prev = edge->prev;
            }
            winding += edge->dir;
            if (winding == 0) {
                if (next->cell != xend) {
                    m_coverage.AddSubspan(xstart, xend);
                    xstart = INT_MIN;
                }
            } else if (xstart == INT_MIN) {
                xstart = xend;
            }
            edge = next;
        }
    }

    void Dec(ScanEdge* e, int h) {
        e->height_left -= h;
        if (e->height_left == 0) {
            e->prev->next = e->next;
            e->next->prev = e->prev;
            m_min_height = -1;
        }
    }

    void FullRow() {
        ScanEdge* left = m_head.next;
        while (left != &m_tail) {
            Dec(left, kGridY);
            int winding = left->dir;
            ScanEdge* right = left->next;
            for (;;) {
                Dec(right, kGridY);
                winding += right->dir;
                if (winding == 0 && right->next->cell != right->cell) break;
                StepBy(right, right->dxdy_full);
                right = right->next;
            }
            m_coverage.RenderEdge(left, +1);
            m_coverage.RenderEdge(right, -1);
            left = right->next;
        }
    }

    void StepEdges(int rows) {
        const int count = rows * kGridY;
        for (ScanEdge* e = m_head.next; e != &m_tail; e = e->next) {
            e->height_left -= count;
            if (e->height_left == 0) {
                e->prev->next = e->next;
                e->next->prev = e->prev;
                m_min_height = -1;
            }
        }
    }

    int m_xmin;
    int m_xmax;
    int m_ymin;  // in grid rows
    int m_ymax;
    RowLists<ScanEdge> m_buckets;  // edges by the pixel row they start in
    Slots<ScanEdge, 16> m_edges;
    ScanEdge m_head;
    ScanEdge m_tail;
    int m_min_height = 0;
    bool m_is_vertical = true;
    Coverage m_coverage;
};

// Cairo's scan converter without antialiasing (non-zero winding): each pixel row sampled once, just
// above its middle, a pixel taken when its middle lies inside; calls span(y, rows, x1, x2) for each
// run of covered pixels [x1, x2) on `rows` rows from y.
class MonoConverter {
  public:
    MonoConverter(int xmin, int ymin, int xmax, int ymax)
        : m_xmin(xmin), m_xmax(xmax), m_ymin(ymin), m_ymax(ymax), m_buckets(static_cast<std::size_t>(ymax - ymin + 1)) {
        m_buckets.back() = &m_tail;  // stops the run of rows without new edges
        m_head.height_left = INT_MAX;
        m_head.vertical = true;
        m_head.x.quo = (INT_MIN >> kFracBits) * 256;
        m_head.next = &m_tail;
        m_tail.prev = &m_head;
        m_tail.x.quo = (INT_MAX >> kFracBits) * 256;
        m_tail.height_left = INT_MAX;
        m_tail.vertical = true;
    }

    void AddEdge(const PolygonEdge& edge) {
        const int ytop = std::max(RoundDown(edge.top), m_ymin);
        const int ybot = std::min(RoundDown(edge.bottom), m_ymax);
        if (ybot <= ytop) return;
        Edge* e = m_edges.Make();
        if (!e) return;  // four lines make at most twelve edges
        e->height_left = ybot - ytop;
        e->dir = edge.dir;
        const Fixed dx = edge.p2.x - edge.p1.x;
        const Fixed dy = edge.p2.y - edge.p1.y;
        if (dx == 0) {
            e->vertical = true;
            e->x = {edge.p1.x, 0};
            e->dy = 0;
        } else {
            e->vertical = false;
            e->dxdy = FlooredMulDivRem(dx, 256, dy);
            e->dy = dy;
            e->x = FlooredMulDivRem(ytop * 256 + 127 - edge.p1.y, dx, dy);
            e->x.quo += edge.p1.x;
            e->x.rem -= dy;
        }
        Edge** bucket = &m_buckets[static_cast<std::size_t>(ytop - m_ymin)];
        if (*bucket) (*bucket)->prev = e;
        e->next = *bucket;
        e->prev = nullptr;
        *bucket = e;
    }

    template <class Span>
    void Render(Span span) {
        const int h = m_ymax - m_ymin;
        for (int i = 0, j = 0; i < h; i = j) {
            j = i + 1;
            if (Edge* added = m_buckets[static_cast<std::size_t>(i)]) {
                for (Edge* e = added; m_is_vertical && e; e = e->next) m_is_vertical = e->vertical;
                SortList(added, UINT_MAX, &added);
                m_head.next = MergeLists(m_head.next, added);
            }
            if (m_is_vertical) {
                Edge* e = m_head.next;
                int min_height = e->height_left;
                for (; e != &m_tail; e = e->next) min_height = std::min(min_height, e->height_left);
                while (--min_height >= 1 && m_buckets[static_cast<std::size_t>(j)] == nullptr) ++j;
                if (j != i + 1) StepEdges(j - (i + 1));
            }
            Row(m_ymin + i, j - i, span);
            if (m_head.next == &m_tail) m_is_vertical = true;
        }
    }

  private:
    using QuoRem32 = QuoRemOf<std::int32_t>;

    struct Edge {
        Edge* next = nullptr;
        Edge* prev = nullptr;
        int height_left = 0;
        int dir = 0;
        bool vertical = false;
        std::int32_t dy = 0;
        QuoRem32 x;
        QuoRem32 dxdy;
        int key() const { return x.quo; }
    };

    static int RoundDown(Fixed f) { return (f + 127) >> kFracBits; }

    static QuoRem32 FlooredMulDivRem(int x, int a, int b) {
        const long long xa = static_cast<long long>(x) * a;
        QuoRem32 qr{static_cast<std::int32_t>(xa / b), static_cast<std::int32_t>(xa % b)};
        if ((xa >= 0) != (b >= 0) && qr.rem) {
            qr.quo -= 1;
            qr.rem += b;
        }
        return qr;
    }

    template <class Span>
    void Row(int y, int rows, Span& span) {
        Edge* edge = m_head.next;
        int xstart = INT_MIN, prev_x = INT_MIN;
        int winding = 0;
        while (edge != &m_tail) {
            Edge* next = edge->next;
            const int xend = RoundDown(edge->x.quo);
            if (--edge->height_left) {
                if (!edge->vertical) {
                    edge->x.quo += edge->dxdy.quo;
                    edge->x.rem += edge->dxdy.rem;
                    if (edge->x.rem >= 0) {
                        ++edge->x.quo;
                        edge->x.rem -= edge->dy;
                    }
                }
                if (edge->x.quo < prev_x) {
                    Edge* pos = edge->prev;
                    pos->next = next;
                    next->prev = pos;
                    do {
                        pos = pos->prev;
                    } while (edge->x.quo < pos->x.quo);
                    pos->next->prev = edge;
                    edge->next = pos->next;
                    edge->prev = pos;
                    pos->next = edge;
                } else {
                    prev_x = edge->x.quo;
                }
            } else {
                edge->prev->next = next;
                next->prev = edge->prev;
            }
            winding += edge->dir;
            if (winding == 0) {
                if (RoundDown(next->x.quo) > xend + 1) {
                    const int x1 = std::max(xstart, m_xmin), x2 = std::min(xend, m_xmax);
                    if (x2 > x1) span(y, rows, x1, x2);
                    xstart = INT_MIN;
                }
            } else if (xstart == INT_MIN) {
                xstart = xend;
            }
            edge = next;
        }
    }

    void StepEdges(int count) {
        for (Edge* e = m_head.next; e != &m_tail; e = e->next) {
            e->height_left -= count;
            if (!e->height_left) {
                e->prev->next = e->next;
                e->next->prev = e->prev;
            }
        }
    }

    int m_xmin;
    int m_xmax;
    int m_ymin;
    int m_ymax;
    RowLists<Edge> m_buckets;  // edges by the row they start in, and a stop after the last row
    Slots<Edge, 16> m_edges;
    Edge m_head;
    Edge m_tail;
    bool m_is_vertical = true;
};

// The premultiplied pixel Cairo makes of a colour: each channel times alpha in double, to 16 bits
// rounded, then the high byte.
std::uint32_t CairoPixel(ARGB colour) {
    const auto to_short = [](double d) {
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(d * 65535.0 + 0.5));
    };
    const double alpha = (colour >> 24) / 255.0;
    const double red = ((colour >> 16) & 0xFF) / 255.0;
    const double green = ((colour >> 8) & 0xFF) / 255.0;
    const double blue = (colour & 0xFF) / 255.0;
    return (to_short(alpha) >> 8) << 24 | (to_short(red * alpha) >> 8) << 16 | (to_short(green * alpha) & 0xFF00) |
           to_short(blue * alpha) >> 8;
}

// Cairo's in-place span blend for an opaque colour: a lerp with its rounding (0x7f).
std::uint32_t Mul8x2(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = (a & 0x00FF00FF) * b + 0x007F007F;
    return ((t + ((t >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
}

std::uint32_t Add8x2(std::uint32_t a, std::uint32_t b) {
    std::uint32_t t = a + b;
    t |= 0x01000100 - ((t >> 8) & 0x00FF00FF);
    return t & 0x00FF00FF;
}

std::uint32_t Lerp(std::uint32_t src, std::uint32_t a, std::uint32_t dst) {
    const std::uint32_t ia = 255 - a;
    return Add8x2(Mul8x2(src, a), Mul8x2(dst, ia)) | Add8x2(Mul8x2(src >> 8, a), Mul8x2(dst >> 8, ia)) << 8;
}

// Each channel of x times a / 255, rounded (0x80); two channels at a time as pixman does.
std::uint32_t MulUn8x4(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0x00FF00FF) * a + 0x00800080;
    t = ((t + ((t >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    x = ((x >> 8) & 0x00FF00FF) * a + 0x00800080;
    x = (x + ((x >> 8) & 0x00FF00FF)) & 0xFF00FF00;
    return x + t;
}

// Channel by channel x + y, saturated.
std::uint32_t AddUn8x4(std::uint32_t x, std::uint32_t y) {
    std::uint32_t t = (x & 0x00FF00FF) + (y & 0x00FF00FF);
    t |= 0x01000100 - ((t >> 8) & 0x00FF00FF);
    std::uint32_t u = ((x >> 8) & 0x00FF00FF) + ((y >> 8) & 0x00FF00FF);
    u |= 0x01000100 - ((u >> 8) & 0x00FF00FF);
    return (t & 0x00FF00FF) | (u & 0x00FF00FF) << 8;
}

// Pixman's OVER of a solid colour through an A8 mask value m.
std::uint32_t Over(std::uint32_t src, std::uint32_t m, std::uint32_t dst) {
    if (m != 255) src = MulUn8x4(src, m);
    return AddUn8x4(MulUn8x4(dst, 255 - (src >> 24)), src);
}

// The device box the stroke is limited to: the target, cut to the clip when that is one rectangle.
// False for a clip Cairo would not treat as one box.
bool LimitBox(const DrawContext& dc, cairo_rectangle_int_t* out) {
    const cairo_rectangle_int_t whole{0, 0, dc.width(), dc.height()};
    const cairo_region_t* rects = dc.clip().rects.get();
    if (!rects) return false;
    if (cairo_region_contains_rectangle(rects, &whole) == CAIRO_REGION_OVERLAP_IN) {
        *out = whole;
        return true;
    }
    if (cairo_region_num_rectangles(rects) != 1) return false;
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(rects, 0, &r);
    const int x1 = std::max(r.x, 0), y1 = std::max(r.y, 0);
    const int x2 = std::min(r.x + r.width, whole.width), y2 = std::min(r.y + r.height, whole.height);
    if (x2 <= x1 || y2 <= y1) return false;
    *out = cairo_rectangle_int_t{x1, y1, x2 - x1, y2 - y1};
    return true;
}

}  // namespace

bool OwnLineFits(const Graphics& g, const Pen& pen, const cairo_matrix_t& shape) {
    if (!t_use_own_lines || pen.brush || pen.dash_style != DashStyleSolid || pen.unit != UnitWorld) return false;
    if (pen.start_cap == LineCapRound || pen.start_cap == LineCapRoundAnchor || pen.start_cap == LineCapSquare ||
        pen.start_cap == LineCapSquareAnchor) {
        return false;
    }
    if (!std::isfinite(pen.width)) return false;
    if (CompositingOperator(g.state.compositing) != CAIRO_OPERATOR_OVER) return false;
    return shape.xx == 1 && shape.yy == 1 && shape.xy == 0 && shape.yx == 0 && std::isfinite(shape.x0) &&
           std::isfinite(shape.y0);
}

bool StrokeOwnLine(DrawContext& dc, const Graphics& g, const Pen& pen, const cairo_matrix_t& shape, double x1,
                   double y1, double x2, double y2) {
    if (dc.has_mask()) return false;
    cairo_surface_t* target = dc.surface();
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
        return false;
    }
    double offset_x = 0, offset_y = 0, scale_x = 1, scale_y = 1;
    cairo_surface_get_device_offset(target, &offset_x, &offset_y);
    cairo_surface_get_device_scale(target, &scale_x, &scale_y);
    if (offset_x != 0 || offset_y != 0 || scale_x != 1 || scale_y != 1) return false;
    cairo_rectangle_int_t clip;
    if (!LimitBox(dc, &clip)) return false;

    // The path as cairo_move_to/cairo_line_to store it: through the matrix (which only moves) in double,
    // then to 24.8.
    const double dx1 = x1 + shape.x0, dy1 = y1 + shape.y0, dx2 = x2 + shape.x0, dy2 = y2 + shape.y0;
    for (double v : {dx1, dy1, dx2, dy2}) {
        if (!(std::fabs(v) <= kMaxCoordinate)) return false;
    }
    if (std::fabs(dx2 - dx1) > kMaxSpan || std::fabs(dy2 - dy1) > kMaxSpan) return false;
    const Point p1{ToFixed(dx1), ToFixed(dy1)};
    const Point p2{ToFixed(dx2), ToFixed(dy2)};
    const double width = pen.width < 1.0 ? 1.0 : static_cast<double>(pen.width);
    const double half = width / 2.;
    const bool smooth = SmoothingAntialias(g.state.smoothing) != CAIRO_ANTIALIAS_NONE;

    auto* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    const auto row_at = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    };
    const std::uint32_t pixel = CairoPixel(pen.colour);
    const bool opaque = (pixel >> 24) == 0xFF;
    const auto fill = [&](int from_x, int from_y, int to_x, int to_y) {
        for (int y = from_y; y < to_y; ++y) {
            std::uint32_t* d = row_at(y);
            for (int x = from_x; x < to_x; ++x) d[x] = opaque ? pixel : Over(pixel, 255, d[x]);
        }
    };

    // A point with flat caps leaves no mark.
    if (p1.x == p2.x && p1.y == p2.y) {
        dc.NotePainted();
        return true;
    }
    // Cairo strokes a horizontal or vertical line with mitred joins (a miter limit of at least the
    // square root of two) as a box; without antialiasing it rounds the box's sides to whole pixels
    // (halves down) and fills it. Antialiased, such a box is blended by another converter, left to
    // Cairo. With other joins the line takes the polygon's way below.
    if ((p1.x == p2.x || p1.y == p2.y) && pen.join != LineJoinBevel && pen.join != LineJoinRound &&
        static_cast<double>(pen.miter_limit) >= std::numbers::sqrt2) {
        if (smooth) return false;
        Box box{{std::min(p1.x, p2.x), std::min(p1.y, p2.y)}, {std::max(p1.x, p2.x), std::max(p1.y, p2.y)}};
        if (p1.y == p2.y) {
            const Fixed half_y = ToFixed(half);
            box.p1.y -= half_y;
            box.p2.y += half_y;
        } else {
            const Fixed half_x = ToFixed(half);
            box.p1.x -= half_x;
            box.p2.x += half_x;
        }
        const auto round_down = [](Fixed f) { return FloorPixel(f + 127); };
        dc.NotePainted();
        fill(std::max(round_down(box.p1.x), clip.x), std::max(round_down(box.p1.y), clip.y),
             std::min(round_down(box.p2.x), clip.x + clip.width), std::min(round_down(box.p2.y), clip.y + clip.height));
        return true;
    }

    // The stroker's face: the unit direction (normalised twice when the matrix is not the identity,
    // as Cairo maps it back to user space and normalises again), turned and scaled to half the width.
    double sx = (p2.x - p1.x) / kFixedOne, sy = (p2.y - p1.y) / kFixedOne;
    double mag = std::hypot(sx, sy);
    sx /= mag;
    sy /= mag;
    if (shape.x0 != 0 || shape.y0 != 0) {
        mag = std::hypot(sx, sy);
        sx /= mag;
        sy /= mag;
    }
    const Point offset{ToFixed(-sy * half), ToFixed(sx * half)};
    const Point start_ccw{p1.x + offset.x, p1.y + offset.y};
    const Point start_cw{p1.x - offset.x, p1.y - offset.y};
    const Point end_ccw{p2.x + offset.x, p2.y + offset.y};
    const Point end_cw{p2.x - offset.x, p2.y - offset.y};

    // The contours in the order Cairo adds them: one side and the far cap, the near cap, the other side.
    const Box limit{{clip.x * 256, clip.y * 256}, {(clip.x + clip.width) * 256, (clip.y + clip.height) * 256}};
    Polygon polygon(limit);
    polygon.AddLine(start_ccw, end_ccw, -1);
    polygon.AddLine(end_ccw, end_cw, -1);
    polygon.AddLine(start_cw, start_ccw, -1);
    polygon.AddLine(start_cw, end_cw, 1);
    dc.NotePainted();
    if (polygon.Empty()) return true;

    // The converter's range: the clip box cut to the polygon's extents rounded out.
    const Box& e = polygon.extents();
    const int rx1 = std::max(clip.x, FloorPixel(e.p1.x)), ry1 = std::max(clip.y, FloorPixel(e.p1.y));
    const int rx2 = std::min(clip.x + clip.width, CeilPixel(e.p2.x));
    const int ry2 = std::min(clip.y + clip.height, CeilPixel(e.p2.y));
    if (rx2 <= rx1 || ry2 <= ry1) return true;

    if (!smooth) {
        MonoConverter converter(rx1, ry1, rx2, ry2);
        for (const PolygonEdge& edge : polygon) converter.AddEdge(edge);
        converter.Render([&](int y, int rows, int from, int to) { fill(from, y, to, y + rows); });
        return true;
    }
    ScanConverter converter(rx1, ry1, rx2, ry2);
    for (const PolygonEdge& edge : polygon) converter.AddEdge(edge);
    converter.Render([&](int y, int rows, const std::vector<std::uint8_t>& alphas) {
        for (int row = y; row < y + rows; ++row) {
            std::uint32_t* d = row_at(row) + rx1;
            for (std::size_t i = 0; i < alphas.size(); ++i) {
                const std::uint32_t a = alphas[i];
                if (a == 0) continue;
                if (opaque) {
                    d[i] = a == 255 ? pixel : Lerp(pixel, a, d[i]);
                } else {
                    d[i] = Over(pixel, a, d[i]);
                }
            }
        }
    });
    return true;
}

void UseOwnLineStrokes(bool use) {
    t_use_own_lines = use;
}

}  // namespace orvo::gdiplus
