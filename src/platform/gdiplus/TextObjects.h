#pragma once
// Font families, fonts and string formats behind the GDI+ handles. Internal.

#include <string>
#include <vector>

#include "platform/gdiplus/GpRegistry.h"

namespace orvo::gdiplus {

class FontFamily final : public Object {
  public:
    static constexpr Kind kKind = Kind::FontFamily;
    FontFamily(std::u16string n, std::string f) : Object(kKind), name(std::move(n)), family(std::move(f)) {}
    std::u16string name;  // as asked for
    std::string family;   // the installed family drawn with (UTF-8)
};

class Font final : public Object {
  public:
    static constexpr Kind kKind = Kind::Font;
    Font() : Object(kKind) {}
    std::u16string family_name;
    std::string family;
    REAL size = 0;
    GpUnit unit = UnitWorld;
    INT style = FontStyleRegular;
    // The em size in pixels (world units) at 96 dots per inch.
    double EmPixels() const;
};

class StringFormat final : public Object {
  public:
    static constexpr Kind kKind = Kind::StringFormat;
    StringFormat() : Object(kKind) {}
    INT flags = 0;
    bool typographic = false;  // no side padding; kept apart from the flags, which callers replace
    GpStringAlignment align = StringAlignmentNear;
    GpStringAlignment line_align = StringAlignmentNear;
    GpStringTrimming trimming = StringTrimmingCharacter;
    INT hotkey = HotkeyPrefixNone;
    std::vector<CharacterRange> ranges;
    REAL tab_first = 0;
    std::vector<REAL> tabs;
};

// The line spacing of a font in pixels, as drawing lays its lines out.
double FontLineHeight(const Font& font);

}  // namespace orvo::gdiplus
