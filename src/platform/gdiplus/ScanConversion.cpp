#include "platform/gdiplus/ScanConversion.h"

#include <algorithm>
#include <climits>
#include <new>
#include <type_traits>

namespace orvo::gdiplus::scan {
namespace {

// The scan converter's sampling grid per pixel: 256 columns (the input's precision) and 15 rows.
constexpr int kGridX = 256;
constexpr int kGridY = 15;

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

}  // namespace

void Polygon::AddLine(Point p1, Point p2, int dir) {
    if (p1.y == p2.y) return;  // horizontal edges add nothing
    if (p1.y > p2.y) {
        std::swap(p1, p2);
        dir = -dir;
    }
    if (p2.y <= m_limit.p1.y || p1.y >= m_limit.p2.y) return;
    AddClipped(p1, p2, p1.y, p2.y, dir);
}

void Polygon::Add(const Point& p1, const Point& p2, Fixed top, Fixed bottom, int dir) {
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

void Polygon::AddClipped(const Point& p1, const Point& p2, Fixed top, Fixed bottom, int dir) {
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

namespace {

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
    // The rows of the grid per whole pixel column, over the distance x moves in one pixel row (the
    // same for every row the edge crosses whole); set with dxdy_full.
    std::int64_t run = 0;
    QuoRem rows_per_column;
    int key() const { return cell; }
};

// a / b and a % b for 0 <= a and 0 < b, both below 2^53, with a small quotient (the grid rows an edge
// takes to reach a pixel's side): a division of doubles, corrected to the exact integers, costs a
// fraction of a 64-bit integer division.
QuoRem DivideSmall(std::int64_t a, std::int64_t b) {
    auto q = static_cast<std::int64_t>(static_cast<double>(a) / static_cast<double>(b));
    std::int64_t r = a - q * b;
    while (r < 0) {
        --q;
        r += b;
    }
    while (r >= b) {
        ++q;
        r -= b;
    }
    return {q, r};
}

// x with a remainder in [-dy, 2 dy) brought back within [0, dy). Without branches: which way it goes
// changes from row to row, and a mispredicted branch costs more than the arithmetic.
QuoRem Normalised(QuoRem x, std::int64_t dy) {
    const std::int64_t below = x.rem >> 63;  // -1 when negative
    x.quo += below;
    x.rem += dy & below;
    const std::int64_t above = ~((x.rem - dy) >> 63);  // -1 when at least dy
    x.quo -= above;
    x.rem -= dy & above;
    return x;
}

// x moved by d (|d.rem| < dy), its remainder kept within [0, dy).
QuoRem Stepped(QuoRem x, const QuoRem& d, std::int64_t dy) {
    return Normalised(QuoRem{x.quo + d.quo, x.rem + d.rem}, dy);
}

// x rounded to the grid.
int CellOf(const QuoRem& x, std::int64_t dy) {
    return static_cast<int>(x.quo + (x.rem >= dy / 2));
}

inline void StepBy(ScanEdge* e, const QuoRem& d) {
    if (e->dy == 0) return;
    e->x = Stepped(e->x, d, e->dy);
    e->cell = CellOf(e->x, e->dy);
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
        const auto count = static_cast<std::size_t>(xmax - xmin);
        if (xmin == m_xmin && count == m_covered.size()) {
            ForEachCell([this](std::size_t i) { m_covered[i] = m_uncovered[i] = 0; });
            std::fill(m_cells.begin(), m_cells.end(), 0);
        } else {
            m_xmin = xmin;
            m_covered.assign(count, 0);
            m_uncovered.assign(count, 0);
            m_cells.assign((count + 63) / 64, 0);
        }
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
        m_cells[i / 64] |= std::uint64_t{1} << (i % 64);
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
            const QuoRem back{-(edge->dxdy.quo / 2), -(edge->dxdy.rem / 2)};
            x1 = Stepped(x1, back, dy);
            x2 = Stepped(x2, back, dy);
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
        QuoRem y = tmp >= 0 ? DivideSmall(tmp, dx) : QuoRem{tmp / dx, tmp % dx};
        Add(ix1, static_cast<int>(sign * y.quo * (kGridX + fx1)), static_cast<int>(sign * y.quo));
        std::int64_t y_last = y.quo;
        if (ix1 + 1 < ix2) {
            const QuoRem full =
                dx == edge->run ? edge->rows_per_column : QuoRem{kGridY * kGridX * dy / dx, kGridY * kGridX * dy % dx};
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
    bool Alphas(std::vector<std::uint8_t>* out) {
        if (!m_touched) return false;
        const std::size_t count = m_covered.size();
        out->resize(count);
        std::uint8_t* alphas = out->data();
        const auto alpha = [](int area) { return static_cast<std::uint8_t>((area + (area << 4) + 256) >> 9); };
        auto cover = static_cast<std::int16_t>(m_left);
        cover = static_cast<std::int16_t>(cover * kGridX * 2);
        // Between the cells an edge touched the coverage stays what it was left of them.
        std::size_t from = 0;
        ForEachCell([&](std::size_t i) {
            std::fill(alphas + from, alphas + i, alpha(cover));
            cover = static_cast<std::int16_t>(cover + m_covered[i] * kGridX * 2);
            alphas[i] = alpha(static_cast<std::int16_t>(cover - m_uncovered[i]));
            from = i + 1;
        });
        std::fill(alphas + from, alphas + count, alpha(cover));
        return true;
    }

  private:
    // Calls f(i) for each cell added to, from left to right.
    template <class F>
    void ForEachCell(F f) const {
        for (std::size_t word = 0; word < m_cells.size(); ++word) {
            for (std::uint64_t bits = m_cells[word]; bits != 0; bits &= bits - 1) {
                f(word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
            }
        }
    }

    int m_xmin = 0;
    std::vector<int> m_covered;
    std::vector<int> m_uncovered;
    std::vector<std::uint64_t> m_cells;  // a bit for each cell added to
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
                e->run = tmp < 0 ? -tmp : tmp;
                if (e->run != 0) {
                    e->rows_per_column = {kGridY * kGridX * ey / e->run, kGridY * kGridX * ey % e->run};
                }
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
            const int cell = e->dy != 0 ? CellOf(Stepped(e->x, e->dxdy_full, e->dy), e->dy) : e->cell;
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

}  // namespace

void ConvertAntialiased(const Polygon& polygon, int x1, int y1, int x2, int y2, AlphaRows blit) {
    ScanConverter converter(x1, y1, x2, y2);
    for (const PolygonEdge& edge : polygon) converter.AddEdge(edge);
    converter.Render(blit);
}

void ConvertMono(const Polygon& polygon, int x1, int y1, int x2, int y2, CoveredSpans span) {
    MonoConverter converter(x1, y1, x2, y2);
    for (const PolygonEdge& edge : polygon) converter.AddEdge(edge);
    converter.Render(span);
}

}  // namespace orvo::gdiplus::scan
