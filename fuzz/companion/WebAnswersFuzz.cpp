// libFuzzer target over one reading of the web services' answers (the part is chosen at build time):
// the index answer to hits, the portrait answer to an address, the lyrics site's pages to a link
// and a value, raw response headers to cookies with MergeCookies, and the packed reply record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "companion/HttpRequestRecord.h"
#include "companion/HttpText.h"
#include "companion/LyricsServices.h"
#include "companion/ServiceAnswers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
#if defined(ORVO_FUZZ_PART_index)
    for (const LyricsSearchResult& hit : ParseLyricsIndexAnswer(bytes, "http://127.0.0.1:1")) {
        if (!hit.url.starts_with("http://127.0.0.1:1/dll/lyricsvr.dll?dl?Id=")) __builtin_trap();
        if (hit.url.find_first_of(" \r\n#") != std::string::npos) __builtin_trap();
    }
#elif defined(ORVO_FUZZ_PART_portrait)
    (void)PortraitAddress(bytes);
#elif defined(ORVO_FUZZ_PART_site)
    const SiteSearchPage page = ReadSiteSearchPage(bytes);
    if (!page.link.empty() && (page.link[0] != '/' || page.link.starts_with("//"))) __builtin_trap();
    (void)ReadIdGcValue(bytes);
#elif defined(ORVO_FUZZ_PART_cookies)
    std::string fresh = CookiesOfHeaders(bytes);
    std::string stored(bytes.substr(0, bytes.size() / 2));
    (void)MergeCookies(stored, fresh);
#elif defined(ORVO_FUZZ_PART_record)
    if (const auto reply = ReadReplyRecord(bytes)) {
        if (ReadReplyRecord(WriteReplyRecord(*reply)) != reply) __builtin_trap();
    }
    if (const auto request = ReadRequestRecord(bytes)) {
        if (ReadRequestRecord(WriteRequestRecord(*request)) != request) __builtin_trap();
    }
#endif
    return 0;
}
