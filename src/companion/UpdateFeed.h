#pragma once
// The about window's update feed: the page's address from the settings, the marked fields read
// from the page, the version comparison, the outcome of a check, and the check of an address before
// it is handed to the shell. Texts are ANSI (GB18030) byte strings.
// Threads: any (pure functions; UpdateFeedAddress reads the settings file).

#include <string>
#include <string_view>

// The text between the first `open` marker and the next `close` marker after it; empty when either
// is missing or they are adjacent. A marker never matches from inside a multi-byte character.
std::string TextBetween(std::string_view text, std::string_view open, std::string_view close);

// Versions compared part by part at the dots, full-width digits, dots and letters read as their
// ASCII forms and the ideographic full stop "。" as a dot (blanks and line breaks around them ignored;
// a missing part counts as "0"): first by the number of the part's leading digits, then by the rest
// of the part as text, ASCII letter case ignored. Negative, 0 or positive as a < b, a = b, a > b.
int CompareVersions(std::string_view a, std::string_view b);
// True when the version (read as CompareVersions reads it) is one or more dotted parts of digits,
// each with at most two ASCII letters after them ("4.1", "４．１", "4。1", "4.0a"); "", "v4.1", "4..1",
// "4.0 beta", "4.2-rc" or "abc" do not read as numbers, so a feed's other text is never announced as
// a version.
bool VersionReadsAsNumbers(std::string_view version);

// An absolute http:// or https:// address (scheme in any case) with a host and no blank or control
// character: only such an address is handed to the shell's "open" action.
bool IsOpenableAddress(std::string_view address);

struct UpdateFeedFields {
    std::string version;  // remote version
    std::string notes;    // release notes, "<br/>" turned into CR LF
    std::string address;  // download address
    std::string busy;     // non-empty: the service refused a request that came too often
};
// The page's bytes (UTF-8; bad bytes replaced) as ANSI text cut at its first zero byte, and the
// four marked fields of it.
UpdateFeedFields ReadUpdateFeedPage(std::string_view page_bytes);

enum class UpdateOutcome {
    Busy,        // "当前服务器高峰时期，请稍后再试。"
    Failed,      // no version that reads as numbers: "检查更新失败！请稍后再试。"
    UpToDate,    // "当前为最新版本 无需更新！V" + remote
    NoAddress,   // "嗷~坏了，服务器挂了，详情请加QQ群"
    NewVersion,  // "检测到有新版本.....V" + remote, the notes shown, the download button shown
};
UpdateOutcome DecideUpdate(const UpdateFeedFields& fields, std::string_view installed_version);
// Label 2's text for an outcome (ANSI).
std::string UpdateOutcomeText(UpdateOutcome outcome, const UpdateFeedFields& fields);

// The feed's address from the settings ([Services] UpdateFeed, UpdateFeedTextId, UpdateFeedR,
// UpdateFeedSu): the base followed by the feed's path and query, the values percent-encoded; empty
// when no valid base is set.
std::string UpdateFeedAddress();
