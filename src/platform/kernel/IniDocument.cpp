/*
 * Looks up and edits the document's lines in place. A section runs from its header line up to the
 * next Section line, and SectionEnd finds that bound, so each method works on the range from
 * header + 1 up to that end. Find, SetValue and DeleteKey search every section with a matching
 * name in file order, and stop at the first matching key. DeleteSection removes only the first
 * matching section. An edit replaces or inserts a whole Line built by KeyLine. Every other line
 * keeps its stored text for SerializeIni.
 */
#include "platform/kernel/IniDocument.h"

// Look-ups and edits of a parsed INI document. Threads: a document is used by one thread at a time.

namespace orvo::ini {

namespace {

// Sentinel index for "no section"; it is the largest size_t, so it never equals a real line index.
constexpr size_t kNone = static_cast<size_t>(-1);

// Builds a complete Key line: name and value for later look-ups, and text for SerializeIni. For
// example, key "A" with value "1" gives the text "A=1".
Line KeyLine(std::string_view key, std::string_view value) {
    Line line;
    line.kind = LineKind::Key;
    line.name = std::string(key);
    line.value = std::string(value);
    line.text = line.name + "=" + std::string(value);
    return line;
}

}  // namespace

// Linear scan; the match is case-insensitive through EqualNoCase, so "[MAIN]" is found for "main".
size_t IniDocument::FindSection(std::string_view section) const {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == LineKind::Section && EqualNoCase(m_lines[i].name, section)) return i;
    }
    return kNone;
}

// Expects header to be a Section line. When the header is the last line, or is followed directly
// by another header, the result is header + 1, an empty range.
size_t IniDocument::SectionEnd(size_t header) const {
    size_t end = header + 1;
    while (end < m_lines.size() && m_lines[end].kind != LineKind::Section) ++end;
    return end;
}

// The returned pointer points into m_lines, so any edit that grows or shrinks the vector
// invalidates it.
const std::string* IniDocument::Find(std::string_view section, std::string_view key) const {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind != LineKind::Section || !EqualNoCase(m_lines[i].name, section)) continue;
        const size_t end = SectionEnd(i);
        for (size_t k = i + 1; k < end; ++k) {
            if (m_lines[k].kind == LineKind::Key && EqualNoCase(m_lines[k].name, key)) return &m_lines[k].value;
        }
        // Moves i to the section's last line; the loop's ++i then lands on the next header, so key
        // lines already searched are skipped.
        i = end - 1;
    }
    return nullptr;
}

std::vector<std::string> IniDocument::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : m_lines) {
        if (line.kind == LineKind::Section) names.push_back(line.name);
    }
    return names;
}

// The flag is reset at every header, so keys from all same-named sections are collected in file
// order. Lines before the first header are never counted.
std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    bool inside = false;
    for (const Line& line : m_lines) {
        if (line.kind == LineKind::Section) {
            inside = EqualNoCase(line.name, section);
        } else if (inside && line.kind == LineKind::Key) {
            names.push_back(line.name);
        }
    }
    return names;
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    size_t first_section = kNone;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind != LineKind::Section || !EqualNoCase(m_lines[i].name, section)) continue;
        // Records only the first matching section, because a new key goes there when no section
        // holds it.
        if (first_section == kNone) first_section = i;
        const size_t end = SectionEnd(i);
        for (size_t k = i + 1; k < end; ++k) {
            if (m_lines[k].kind == LineKind::Key && EqualNoCase(m_lines[k].name, key)) {
                m_lines[k] = KeyLine(key, value);
                return;
            }
        }
        i = end - 1;
    }
    // With no such section, the header and key are appended after every existing line.
    if (first_section == kNone) {
        Line header;
        header.kind = LineKind::Section;
        header.name = std::string(section);
        header.text = "[" + header.name + "]";
        m_lines.push_back(std::move(header));
        m_lines.push_back(KeyLine(key, value));
        return;
    }
    // After the section's last key, so that blank lines and comments before the next section stay
    // where they are.
    size_t at = first_section + 1;
    // For example, with lines "[A]", "k=1", "", "[B]", at becomes 2, so the new key goes before
    // the blank line. A section with no keys gets it directly after its header.
    const size_t end = SectionEnd(first_section);
    for (size_t k = first_section + 1; k < end; ++k) {
        if (m_lines[k].kind == LineKind::Key) at = k + 1;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), KeyLine(key, value));
}

// Only one line is erased. A duplicate of the key further on, in the same or a later same-named
// section, stays and is what Find returns next.
bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind != LineKind::Section || !EqualNoCase(m_lines[i].name, section)) continue;
        const size_t end = SectionEnd(i);
        for (size_t k = i + 1; k < end; ++k) {
            if (m_lines[k].kind == LineKind::Key && EqualNoCase(m_lines[k].name, key)) {
                m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(k));
                return true;
            }
        }
        i = end - 1;
    }
    return false;
}

// Erases the header and every line up to the next header, including comments and blank lines. A
// later section with the same name is kept.
bool IniDocument::DeleteSection(std::string_view section) {
    const size_t header = FindSection(section);
    if (header == kNone) return false;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(header),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    return true;
}

}  // namespace orvo::ini
