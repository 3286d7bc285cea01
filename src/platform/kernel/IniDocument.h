#pragma once
// An INI (profile) file held as its lines, so that a change rewrites one line and keeps every other
// byte: comments, blank lines, unknown lines and binary garbage survive a write. Text is ANSI
// (GB18030) bytes; section and key names match without regard to ASCII case (two-byte characters
// compared as they are). The first matching section and key win, as on Windows.
// A file that an editor saved as UTF-8 with a byte-order mark is read as UTF-8 (its lines converted
// to ANSI) and written back the same way, mark included, so the editor finds it as it left it; a
// line of such a file that is not UTF-8 is taken as ANSI bytes and written back unchanged.
// Threads: a document is a value; one thread at a time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::ini {

enum class LineKind : uint8_t { Other, Section, Key };
// How the file's bytes carry the text.
enum class TextForm : uint8_t { kAnsi, kUtf8WithMark };

struct Line {
    LineKind kind = LineKind::Other;
    std::string text;       // the line as read, without its line break
    std::string name;       // section or key name, blanks (space, tab) trimmed
    std::string value;      // key value, blanks trimmed and one pair of matching quotes ('' or "") removed
    bool verbatim = false;  // text holds the file's own bytes (a line of a UTF-8 file that is not UTF-8)
};

class IniDocument {
  public:
    // The value of the key, or nullptr when the section or the key is missing.
    const std::string* Find(std::string_view section, std::string_view key) const;
    // Section names in file order (duplicates kept), and the key names of every section so named.
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;

    // Replaces the first matching key's line with "key=value", or adds the key at the end of the
    // first matching section (after its last key), or appends the section and the key at the end.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes the first matching key's line; false when there was none.
    bool DeleteKey(std::string_view section, std::string_view key);
    // Removes the first matching section with all its lines; false when there was none.
    bool DeleteSection(std::string_view section);

    std::vector<Line>& lines() { return m_lines; }
    const std::vector<Line>& lines() const { return m_lines; }
    TextForm form() const { return m_form; }
    void set_form(TextForm form) { m_form = form; }

  private:
    // Index of the first line of the first matching section header, or npos.
    size_t FindSection(std::string_view section) const;
    // One past the last line that belongs to the section starting at header.
    size_t SectionEnd(size_t header) const;

    std::vector<Line> m_lines;
    TextForm m_form = TextForm::kAnsi;
};

// Splits bytes into lines (LF or CRLF) and classifies them; never fails, whatever the bytes.
IniDocument ParseIni(std::string_view bytes);
// The document as bytes, every line ended by CRLF, in the document's text form.
std::string SerializeIni(const IniDocument& document);
// What a read gives back for a value written as `written`: its first line, blanks trimmed and one
// pair of matching quotes removed.
std::string ValueAsRead(std::string_view written);

// ASCII blanks (space, tab) trimmed from both ends.
std::string_view TrimBlanks(std::string_view text);
// Equal without regard to ASCII case, stepping over GB18030 characters (whose second byte may look
// like an ASCII letter).
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace orvo::ini
