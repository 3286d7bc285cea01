/*
 * Reads the answers of the lyrics index, the picture service and the lyrics site into hits,
 * addresses and values by cutting the text at fixed marks. Each hit of the index gets a download
 * address that carries the request code computed from its id and the UTF-8 form of its artist and
 * title. A link of the site is kept only when it is a path of the site itself.
 */
#include "companion/ServiceAnswers.h"

#include <cstdint>
#include <span>

#include "companion/HttpText.h"
#include "companion/LyricsServices.h"
#include "companion/SearchText.h"
#include "platform/kernel/Log.h"

namespace {

// The row mark and link mark of the lyrics site's search page.
const std::string kRowMark = std::string(34, ' ') + "</TR>";
constexpr std::string_view kLinkMark = "   <a href=\"";

bool AllDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A link of the lyrics site is followed only as a path on the site itself.
bool IsSitePath(std::string_view link) {
    // A link starting "//" names another host, and a blank or control byte would break the
    // request, so either one rejects the link.
    if (!link.starts_with('/') || link.starts_with("//")) return false;
    for (char c : link) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    return true;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // cannot loop, and overlapping matches are not both replaced: "/120/120/" with "/120/" made
    // "/480/" gives "/480/120/".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

std::vector<LyricsSearchResult> ParseLyricsIndexAnswer(std::string_view answer_bytes, std::string_view index_base) {
    std::vector<LyricsSearchResult> hits;
    const std::string text = RemoveAllNoCase(Utf8BytesToText(answer_bytes, "UTF-8"), "amp;");
    for (const std::string& piece : SplitBetweenMarkers(text, "<lrc", "></lrc>")) {
        const std::string id = AttributeValue(piece, "id=\"");
        LyricsSearchResult hit;
        hit.artist = AttributeValue(piece, "artist=\"");
        hit.title = AttributeValue(piece, "title=\"");
        // The code covers the UTF-8 bytes of the artist followed by the title, while the id enters
        // only through its leading digits; an empty id counts as all digits and gives the number
        // 0.
        const std::string code_bytes = ToUtf8Text(hit.artist) + ToUtf8Text(hit.title);
        const int32_t code = LyricsRequestCode(
            LeadingIdNumber(id), std::span(reinterpret_cast<const uint8_t*>(code_bytes.data()), code_bytes.size()));
        hit.url = std::string(index_base) + "/dll/lyricsvr.dll?dl?Id=" + (AllDigits(id) ? id : PercentEncodeBytes(id)) +
                  "&Code=" + std::to_string(code);
        hits.push_back(std::move(hit));
    }
    return hits;
}

std::string PortraitAddress(std::string_view answer) {
    std::string address = PickBetween(answer, "\"url\":\"", "\"");
    address = ReplaceAll(address, "\\/", "/");
    return ReplaceAll(address, "/120/", "/480/");
}

SiteSearchPage ReadSiteSearchPage(std::string_view page) {
    SiteSearchPage out;
    const std::vector<std::string> rows = SplitAtMark(page, kRowMark);
    if (rows.size() < 2) return out;
    out.has_row = true;
    const std::vector<std::string> links = SplitAtMark(rows[1], kLinkMark);
    if (links.size() < 2) return out;
    // Without a closing quote the link runs to the end of the row, and has_row stays true even
    // when no link is found.
    std::string link = links[1].substr(0, links[1].find('"'));
    if (IsSitePath(link)) {
        out.link = std::move(link);
    } else {
        OrvoLog("web", "lyrics site: a link that is not a path of the site; nothing fetched");
    }
    return out;
}

std::optional<std::string> ReadIdGcValue(std::string_view page) {
    const std::vector<std::string> marks = SplitAtMark(page, "id_gc");
    if (marks.size() < 2) return std::nullopt;
    // The value is the text between the first and second double quotes after the first "id_gc":
    // 'id_gc" value="123"' splits into "", " value=", "123".
    const std::vector<std::string> quoted = SplitAtMark(marks[1], "\"");
    if (quoted.size() < 3) return std::nullopt;
    return quoted[2];
}
