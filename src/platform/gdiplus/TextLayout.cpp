/*
 * Lays GDI+ strings out with Pango. TextBlock converts the UTF-16 text to UTF-8 with a
 * unit-to-byte map, builds a Key from everything that shapes the line breaks, and fetches an Entry
 * from a per-thread least-recently-used cache; on a miss MakeEntry builds the PangoLayout and
 * records each line's metrics once. The block then keeps the lines that fit the rectangle's
 * height, applies padding and alignment itself, and for vertical text rotates its coordinates into
 * the rectangle. Each block takes its own layout reference, so eviction does not free lines it
 * still uses.
 */
#include "platform/gdiplus/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <string>
#include <unordered_map>

namespace orvo::gdiplus {
namespace {

// Entries per thread; the 513th addition evicts the least recently used.
constexpr size_t kCacheSize = 512;

// The per-thread Pango contexts: grey or aliased glyphs, horizontal or vertical. Glyph positions
// are never hinted, so both qualities lay text out identically.
PangoContext* Context(TextQuality quality, bool vertical) {
    struct Contexts {
        PangoContext* ctx[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
        ~Contexts() {
            for (auto& row : ctx) {
                for (PangoContext* c : row) {
                    if (c) g_object_unref(c);
                }
            }
        }
    };
    thread_local Contexts contexts;
    // The slot is indexed [Mono][vertical] and filled on first use, so each thread builds at most
    // four contexts, freed by the Contexts destructor at thread exit.
    PangoContext*& slot = contexts.ctx[quality == TextQuality::Mono][vertical];
    if (!slot) {
        slot = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options,
                                         quality == TextQuality::Mono ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(slot, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(slot, 96);
        if (vertical) {
            pango_context_set_base_gravity(slot, PANGO_GRAVITY_EAST);
            pango_context_set_gravity_hint(slot, PANGO_GRAVITY_HINT_NATURAL);
        }
    }
    return slot;
}

// Per-line metrics in pixels, measured once per cached layout; origin_shift is the x of the line's
// own logical extent, which TextBlock negates so each line's box starts at 0 before alignment.
struct LineInfo {
    int index = 0;  // line number in the layout
    double origin_shift = 0;
    double top = 0, height = 0, baseline = 0;
    // full_width keeps trailing blanks; trimmed_width drops trailing spaces and tabs and any
    // line-break characters after them.
    double full_width = 0, trimmed_width = 0;
    int start_byte = 0, end_byte = 0;
};

struct Entry {
    PangoLayout* layout = nullptr;
    std::vector<LineInfo> lines;
    ~Entry() {
        if (layout) g_object_unref(layout);
    }
};

// Everything that can change the layout: width and height are in Pango units and -1 when
// unbounded, ellipsize is a PangoEllipsizeMode with 0 for none.
struct Key {
    std::string text;
    std::string family;
    double size;
    int style;
    int quality;
    bool vertical;
    int width;
    int height;
    int ellipsize;
    bool operator==(const Key& o) const {
        return text == o.text && family == o.family && size == o.size && style == o.style && quality == o.quality &&
               vertical == o.vertical && width == o.width && height == o.height && ellipsize == o.ellipsize;
    }
};

struct KeyHash {
    size_t operator()(const Key& k) const {
        size_t h = std::hash<std::string>()(k.text);
        // The flag word packs style, quality, direction and ellipsis mode; any overlap in its bits
        // only adds collisions, which operator== settles.
        auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>()(k.family));
        mix(std::hash<double>()(k.size));
        mix(static_cast<size_t>(k.style) | (static_cast<size_t>(k.quality) << 8) | (size_t(k.vertical) << 9) |
            (static_cast<size_t>(k.ellipsize) << 10));
        mix(static_cast<size_t>(k.width));
        mix(static_cast<size_t>(k.height));
        return h;
    }
};

// Least-recently-used map: m_order runs from most to least recent and m_index points at each key's
// list node, which splice keeps valid when moving it.
class Cache {
  public:
    std::shared_ptr<Entry> Find(const Key& key) {
        auto it = m_index.find(key);
        if (it == m_index.end()) return nullptr;
        m_order.splice(m_order.begin(), m_order, it->second);
        return it->second->second;
    }
    // Called only after Find missed, so the key is new; an evicted entry survives while a caller
    // still holds its shared_ptr.
    void Add(Key key, std::shared_ptr<Entry> entry) {
        m_order.emplace_front(key, std::move(entry));
        m_index[std::move(key)] = m_order.begin();
        if (m_order.size() > kCacheSize) {
            m_index.erase(m_order.back().first);
            m_order.pop_back();
        }
    }

  private:
    using Item = std::pair<Key, std::shared_ptr<Entry>>;
    std::list<Item> m_order;
    std::unordered_map<Key, std::list<Item>::iterator, KeyHash> m_index;
};

bool IsSpaceByte(const std::string& s, int at) {
    return s[static_cast<size_t>(at)] == ' ' || s[static_cast<size_t>(at)] == '\t';
}

std::shared_ptr<Entry> MakeEntry(const Key& key, const Font& font) {
    auto entry = std::make_shared<Entry>();
    PangoLayout* layout = pango_layout_new(Context(static_cast<TextQuality>(key.quality), key.vertical));
    entry->layout = layout;
    PangoFontDescription* desc = FontDescription(font);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    // Underline and strikeout are attributes over the whole text; bold and italic live in the font
    // description.
    if (font.style & (FontStyleUnderline | FontStyleStrikeout)) {
        PangoAttrList* attrs = pango_attr_list_new();
        if (font.style & FontStyleUnderline)
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.style & FontStyleStrikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    pango_layout_set_text(layout, key.text.c_str(), static_cast<int>(key.text.size()));
    // Pango always aligns left; TextBlock applies GDI+ alignment per line from the measured
    // widths, so trailing blanks can be left out of it.
    pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    if (key.width > 0) {
        pango_layout_set_width(layout, key.width);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (key.ellipsize) {
        pango_layout_set_ellipsize(layout, static_cast<PangoEllipsizeMode>(key.ellipsize));
        if (key.height > 0) pango_layout_set_height(layout, key.height);
    }
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int index = 0;
    // A Pango layout always has at least one line, even for empty text, so the first line is read
    // before advancing.
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical, own;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        pango_layout_line_get_extents(line, nullptr, &own);
        LineInfo info;
        info.index = index++;
        info.origin_shift = own.x / double(PANGO_SCALE);
        info.top = logical.y / double(PANGO_SCALE);
        info.height = logical.height / double(PANGO_SCALE);
        info.baseline = pango_layout_iter_get_baseline(iter) / double(PANGO_SCALE);
        info.full_width = logical.width / double(PANGO_SCALE);
        info.start_byte = line->start_index;
        info.end_byte = line->start_index + line->length;
        // The width without trailing blanks, which GDI+ leaves out unless asked to measure them.
        int end = info.end_byte;
        // For example a line of bytes "ab  \r\n" from 0 to 6: end stops at 4, last stops at 2, and
        // the width is measured over bytes 0..2.
        while (end > info.start_byte &&
               (key.text[static_cast<size_t>(end - 1)] == '\n' || key.text[static_cast<size_t>(end - 1)] == '\r'))
            --end;
        int last = end;
        while (last > info.start_byte && IsSpaceByte(key.text, last - 1)) --last;
        if (last == end) {
            info.trimmed_width = info.full_width;
        } else if (last == info.start_byte) {
            info.trimmed_width = 0;
        } else {
            // The widths of the line's runs before the blanks, whichever side of the line the blanks
            // lie on (the left, in a right-to-left line).
            int* ranges = nullptr;
            int count = 0;
            // A mixed-direction line can give several x ranges, so their widths are summed rather
            // than spanning first to last; the result is clamped to the full width.
            pango_layout_line_get_x_ranges(line, info.start_byte, last, &ranges, &count);
            double width = 0;
            for (int i = 0; i < count; ++i) width += ranges[2 * i + 1] - ranges[2 * i];
            g_free(ranges);
            info.trimmed_width = std::clamp(width / double(PANGO_SCALE), 0.0, info.full_width);
        }
        entry->lines.push_back(info);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return entry;
}

// The font is read only on a miss; the key already holds its family, size and style, so equal
// fonts share one layout.
std::shared_ptr<Entry> Lookup(const Key& key, const Font& font) {
    thread_local Cache cache;
    if (std::shared_ptr<Entry> found = cache.Find(key)) return found;
    std::shared_ptr<Entry> entry = MakeEntry(key, font);
    cache.Add(key, entry);
    return entry;
}

// UTF-16 -> UTF-8, with the byte index of every unit (and one past the end). The text ends at the
// first NUL, as GDI+ strings do.
std::string ToUtf8(std::u16string_view text, std::vector<int>* byte_of_unit) {
    std::string out;
    // For example the units 'a', a surrogate pair and 'b' give 0, 1, 1, 5, 6: a pair's units share
    // its first byte and the last entry is the total length.
    byte_of_unit->assign(text.size() + 1, 0);
    bool ended = false;
    for (size_t i = 0; i < text.size(); ++i) {
        (*byte_of_unit)[i] = static_cast<int>(out.size());
        if (ended) continue;
        uint32_t c = text[i];
        if (c == 0) {
            ended = true;
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            (*byte_of_unit)[i + 1] = static_cast<int>(out.size());
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    (*byte_of_unit)[text.size()] = static_cast<int>(out.size());
    // Units after a NUL belong to the end of the text.
    for (size_t i = 0; i < text.size(); ++i) {
        (*byte_of_unit)[i] = std::min((*byte_of_unit)[i], static_cast<int>(out.size()));
    }
    return out;
}

double Factor(GpStringAlignment a) {
    return a == StringAlignmentCenter ? 0.5 : a == StringAlignmentFar ? 1.0 : 0.0;
}

}  // namespace

PangoFontDescription* FontDescription(const Font& font) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, font.family.c_str());
    pango_font_description_set_absolute_size(desc, std::max(1.0, font.EmPixels()) * PANGO_SCALE);
    pango_font_description_set_weight(desc, (font.style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, (font.style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

// The height of one typographic line of "A" laid out unbounded, or the em size if no line came
// out.
double FontLineHeight(const Font& font) {
    StringFormat format;
    format.typographic = true;
    TextBlock block(u"A", font, GpRectF{0, 0, 0, 0}, format, TextQuality::Gray);
    return block.lines().empty() ? font.EmPixels() : block.lines()[0].height;
}

TextBlock::TextBlock(std::u16string_view text, const Font& font, const GpRectF& rect, const StringFormat& format,
                     TextQuality quality) {
    m_vertical = (format.flags & StringFormatFlagsDirectionVertical) != 0;
    const double em = font.EmPixels();
    // The generic format pads each end of a line by a sixth of the em; typographic formats pad
    // nothing. An em of 12 pixels gives 2.
    const double pad = format.typographic ? 0.0 : em / 6.0;
    // Along the lines (W) and across them (H); vertical text swaps the rectangle's sides.
    const double W = m_vertical ? rect.Height : rect.Width;
    const double H = m_vertical ? rect.Width : rect.Height;
    const bool bounded_w = W > 0, bounded_h = H > 0;
    const bool no_wrap = (format.flags & StringFormatFlagsNoWrap) != 0;
    const bool ellipsis = format.trimming == StringTrimmingEllipsisCharacter ||
                          format.trimming == StringTrimmingEllipsisWord ||
                          format.trimming == StringTrimmingEllipsisPath;

    Key key;
    key.text = ToUtf8(text, &m_byte_of_unit);
    key.family = font.family;
    key.size = em;
    key.style = font.style;
    key.quality = static_cast<int>(quality);
    key.vertical = m_vertical;
    // Wrap width in Pango units after padding, at least one pixel: W 100 with pad 2 gives 96 *
    // PANGO_SCALE.
    const int available = static_cast<int>(std::max(1.0, W - 2 * pad) * PANGO_SCALE);
    // With NoWrap the width is given only for ellipsis; Pango's default height of -1 then keeps
    // each paragraph on one ellipsized line.
    key.width = bounded_w && (!no_wrap || ellipsis) ? available : -1;
    key.ellipsize = 0;
    key.height = -1;
    // Wrapping text is trimmed only when both sides are bounded, and its height then caps the
    // lines; Path trimming ellipsizes in the middle, the others at the end.
    if (ellipsis && ((no_wrap && bounded_w) || (!no_wrap && bounded_w && bounded_h))) {
        key.ellipsize = format.trimming == StringTrimmingEllipsisPath ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END;
        if (!no_wrap) key.height = static_cast<int>(H * PANGO_SCALE);
    }
    std::shared_ptr<Entry> entry = Lookup(key, font);
    m_layout = entry->layout;
    // The block's own reference keeps its lines valid after the cache evicts the entry.
    g_object_ref(m_layout);

    const bool measure_trailing = (format.flags & StringFormatFlagsMeasureTrailingSpaces) != 0;
    const bool line_limit = (format.flags & StringFormatFlagsLineLimit) != 0;
    for (const LineInfo& info : entry->lines) {
        if (bounded_h) {
            // With LineLimit only whole lines count (0.01 pixel slack), otherwise any line
            // starting inside the height shows: H 30 with 16-pixel lines keeps the second line
            // only without LineLimit.
            if (line_limit ? info.top + info.height > H + 0.01 : info.top >= H) break;
        }
        TextLine line;
        line.line = pango_layout_get_line_readonly(m_layout, info.index);
        line.top = info.top;
        line.height = info.height;
        line.baseline = info.baseline;
        line.width = measure_trailing ? info.full_width : info.trimmed_width;
        line.start_byte = info.start_byte;
        line.end_byte = info.end_byte;
        line.x = -info.origin_shift;  // alignment is added below
        m_lines.push_back(line);
    }
    const bool empty_text = key.text.empty();
    const double f = Factor(format.align), fl = Factor(format.line_align);
    const double text_h = m_lines.empty() ? 0 : m_lines.back().top + m_lines.back().height;
    // Bounded: the line alignment shares the spare height, so H 100, text 40, centred gives 30.
    // Unbounded: the text hangs above the origin by the same factor.
    const double v_off = bounded_h ? fl * (H - text_h) : -fl * text_h;
    double left = 1e300, right = -1e300;
    for (TextLine& line : m_lines) {
        const double offset = bounded_w ? pad + f * (W - 2 * pad - line.width) : pad - f * (line.width + 2 * pad);
        line.x += offset;
        line.top += v_off;
        line.baseline += v_off;
        left = std::min(left, offset - pad);
        right = std::max(right, offset + line.width + pad);
    }
    // Empty text measures as nothing even though Pango laid out one line; a bounded side then
    // clamps the box to the rectangle.
    if (m_lines.empty() || empty_text) {
        m_box = GpRectF{0, 0, 0, 0};
    } else {
        double top = v_off, bottom = v_off + text_h;
        if (bounded_w) {
            left = std::max(left, 0.0);
            right = std::min(right, W);
        }
        if (bounded_h) {
            top = std::max(top, 0.0);
            bottom = std::min(bottom, H);
        }
        m_box = GpRectF{static_cast<REAL>(left), static_cast<REAL>(top), static_cast<REAL>(std::max(0.0, right - left)),
                        static_cast<REAL>(std::max(0.0, bottom - top))};
    }
    // Fitted units are those starting before the last kept line's end; if that line reaches the
    // text's end, every unit counts, including any after a NUL.
    const int end_byte = m_lines.empty() ? 0 : m_lines.back().end_byte;
    m_fitted = 0;
    while (m_fitted < units() && ByteOfUnit(m_fitted) < end_byte) ++m_fitted;
    if (!m_lines.empty() && m_lines.back().end_byte >= static_cast<int>(key.text.size())) m_fitted = units();

    if (m_vertical) {
        // Lines run down the rectangle and follow one another from its right edge leftwards.
        cairo_matrix_init(&m_to_layout, 0, 1, -1, 0, bounded_h ? H : 0, 0);
        const GpRectF b = m_box;
        m_box = GpRectF{static_cast<REAL>((bounded_h ? H : 0) - (b.Y + b.Height)), b.X, b.Height, b.Width};
    } else {
        cairo_matrix_init_identity(&m_to_layout);
    }
}

TextBlock::~TextBlock() {
    if (m_layout) g_object_unref(m_layout);
}

// Applies the rotation inside save and restore so cr's matrix is unchanged afterwards, and draws
// each line from its baseline at its aligned x.
void TextBlock::Show(cairo_t* cr) const {
    cairo_save(cr);
    cairo_transform(cr, &m_to_layout);
    for (const TextLine& line : m_lines) {
        cairo_move_to(cr, line.x, line.baseline);
        pango_cairo_show_layout_line(cr, line.line);
    }
    cairo_restore(cr);
}

}  // namespace orvo::gdiplus
