#pragma once
// The URL and text routines of the companion's web clients, and the cookie texts they keep. Texts
// are ANSI (GB18030) byte strings; a blank is the ASCII space or the two-byte full-width space.
// Letter case is ASCII only. Pure functions, any thread.

#include <string>
#include <string_view>

// Host of an address: lower-cased, "https://" or "http://" read at its start (a URL without either
// is taken as "http://"), up to the next "/"; the port kept only when asked for.
std::string UrlHostName(std::string_view url, bool keep_port = false);
// The number after the host's last ":", else 443 for https and 80 for anything else.
int UrlPort(std::string_view url);
// The URL from the first "/" at or after where its host stands (query included); "/" when none.
std::string UrlPath(std::string_view url);
// The same three readings for the simple and packed clients: the port after the host's first ":"
// (its decimal fraction dropped), https read as UrlHostName reads it.
std::string HttpUrlHost(std::string_view url, bool keep_port = false);
int HttpUrlPort(std::string_view url);
std::string HttpUrlPath(std::string_view url);

// The text after the first start mark at or after start_pos up to the next end mark; "" when
// either mark is missing. "#引号" in a mark stands for a double quote.
std::string ExtractBetween(std::string_view text, std::string_view start_mark, std::string_view end_mark,
                           size_t start_pos = 0, bool ignore_case = false);
// The text after the first ":", blanks trimmed; "" when there is none.
std::string TextAfterColon(std::string_view text);
// The name of a cookie pair: before the first "=" (the whole pair without one), blanks trimmed.
std::string CookieName(std::string_view pair);
// The parts of text between separators, each kept once (bytewise, first one wins), joined again.
std::string RemoveDuplicateParts(std::string_view text, std::string_view separator);
// Blanks removed from both texts (both keep that form); the new pairs, then the stored pairs whose
// name is not among them; pairs ending in "=deleted" dropped; "; " between pairs; the result is
// stored in `stored` and returned. 'sid=1; lang=en' + 'sid=deleted; t=9' give 't=9; lang=en'.
std::string MergeCookies(std::string& stored, std::string& fresh);
// The cookie pairs of a raw header block's Set-Cookie lines as a cookie text ("a=1; b=2").
std::string CookiesOfHeaders(std::string_view raw_headers);

// Answer bytes in the named character set ("UTF-8", any case) as ANSI text, cut at a 0 byte; other
// character sets are taken as ANSI already.
std::string Utf8BytesToText(std::string_view bytes, std::string_view charset);

// Helpers shared by the clients.
std::string UpperAscii(std::string_view text);
size_t FindNoCase(std::string_view text, std::string_view part, size_t from = 0);
std::string TrimBlanks(std::string_view text);
