/*
 * Parses the skin manifest line by line into ManifestEntry values and stops at the first bad line
 * with an error naming the file and line number. Each line is trimmed, split on " | " into six
 * trimmed fields, and checked in order: name, duplicate name, format, sizes, style file, source
 * file. Names already seen are kept in a set for the duplicate check. Style and source paths are
 * resolved against the manifest's own folder.
 */
#include "Manifest.h"

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace orvo::skinpack {

namespace {

// Strips spaces, tabs and carriage returns at both ends; text made only of those gives an empty
// string.
std::string Trim(std::string_view text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

// Returns one trimmed field more than the number of separators found; empty text gives a single
// empty field.
std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        fields.push_back(Trim(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from)));
        if (at == std::string_view::npos) return fields;
        from = at + separator.size();
    }
}

// Accepts only a whole decimal number from 1 to 4096; "32px" fails because from_chars stops before
// the end.
bool ParseInt(std::string_view text, int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value > 0 && value <= 4096;
}

// Splits at the first 'x': "48x32" gives 48 by 32, while "48" or "x32" fails.
bool ParseSize(std::string_view text, PixelSize& size) {
    const size_t x = text.find('x');
    return x != std::string_view::npos && ParseInt(text.substr(0, x), size.width) &&
           ParseInt(text.substr(x + 1), size.height);
}

std::optional<Format> ParseFormat(std::string_view text) {
    if (text == "png") return Format::Png;
    if (text == "jpeg") return Format::Jpeg;
    if (text == "ico") return Format::Ico;
    if (text == "file") return Format::File;
    if (text == "text936") return Format::Text936;
    return std::nullopt;
}

}  // namespace

std::optional<Manifest> ReadManifest(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    Manifest manifest;
    manifest.folder = file.parent_path();
    std::set<std::string> names;
    std::string text;
    int line = 0;
    // Sets error and yields nullopt, which converts to the function's return type; line is read
    // when the lambda runs, so the message names the current line.
    auto fail = [&](const std::string& why) {
        error = file.string() + ":" + std::to_string(line) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, text)) {
        ++line;
        const std::string trimmed = Trim(text);
        // Skipped lines still advance the line count used in messages.
        if (trimmed.empty() || trimmed[0] == '#') continue;
        const std::vector<std::string> fields = Split(trimmed, " | ");
        if (fields.size() != 6) return fail("expected 6 fields separated by \" | \"");
        ManifestEntry entry;
        entry.line = line;
        entry.name = fields[0];
        entry.source = fields[1];
        entry.what = fields[5];
        // A lone backslash is rejected too.
        if (entry.name.size() < 2 || entry.name[0] != '\\') return fail("entry name must start with a backslash");
        if (!names.insert(entry.name).second) return fail("duplicate entry name " + entry.name);
        const std::optional<Format> format = ParseFormat(fields[3]);
        if (!format) return fail("unknown format " + fields[3]);
        entry.format = *format;
        if (entry.format == Format::File || entry.format == Format::Text936) {
            if (fields[2] != "-") return fail("a plain file has no size (\"-\")");
        } else {
            // Pieces are trimmed, so "16x16, 32x32" gives two sizes; an empty size field gives one
            // empty piece and fails.
            for (const std::string& piece : Split(fields[2], ",")) {
                PixelSize size;
                if (!ParseSize(piece, size)) return fail("bad size " + piece);
                entry.sizes.push_back(size);
            }
            // Only ico takes several sizes, at most 16.
            if (entry.format != Format::Ico && entry.sizes.size() != 1) return fail("one size expected");
            if (entry.format == Format::Ico && entry.sizes.size() > 16) return fail("too many icon sizes");
        }
        if (fields[4] != "-") {
            entry.style = fields[4];
            // Only the style file's existence is checked here.
            if (!std::filesystem::is_regular_file(manifest.folder / "styles" / (entry.style + ".css"))) {
                return fail("missing style styles/" + entry.style + ".css");
            }
        }
        if (!std::filesystem::is_regular_file(manifest.folder / entry.source)) {
            return fail("missing source " + entry.source);
        }
        manifest.entries.push_back(std::move(entry));
    }
    return manifest;
}

}  // namespace orvo::skinpack
