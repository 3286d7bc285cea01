#pragma once
// The readings of the services' answers, apart from the requests so that they can be tested and
// fuzzed on their own. Texts are ANSI (GB18030). Pure functions, any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LyricsSearchResult;

// The hits of the lyrics index's answer (UTF-8 bytes): "amp;" removed in any case, every
// <lrc id="…" artist="…" title="…"></lrc> a hit whose download address is index_base +
// "/dll/lyricsvr.dll?dl?Id=<id>&Code=<LyricsRequestCode>" (an id that is not all digits
// percent-encoded).
std::vector<LyricsSearchResult> ParseLyricsIndexAnswer(std::string_view answer_bytes, std::string_view index_base);
// The picture address of the picture service's answer: the first "url" member with "\/" made "/"
// and "/120/" made "/480/"; "" when there is none.
std::string PortraitAddress(std::string_view answer);

// The lyrics site's search page read up to the link of its first result row.
struct SiteSearchPage {
    bool has_row = false;  // false: no result row (the tags' lyrics may stand in)
    std::string link;      // the row's link when it is a path of the site itself, else ""
};
SiteSearchPage ReadSiteSearchPage(std::string_view page);
// The value after "id_gc" on the lyrics page (the third piece at double quotes); nullopt without one.
std::optional<std::string> ReadIdGcValue(std::string_view page);
