#pragma once
// The sections and keys of the settings file with their defaults, in the order the defaults are
// written. The one place that names them; callers use these constants instead of spelling keys.
// Threads: any; the table is built once (function-local static) and only read.

#include <cstdint>
#include <span>
#include <string>

namespace orvo::settings {

inline constexpr char kPlayer[] = "Player";
inline constexpr char kSetting[] = "Setting";
inline constexpr char kLrcWindow[] = "LrcWindow";
inline constexpr char kEqConfig[] = "EQconfig";

inline constexpr char kVoice[] = "Voice";                        // volume 0-100
inline constexpr char kPlayMode[] = "PlayMode";                  // play mode 1-5
inline constexpr char kVersion[] = "Version";                    // "4.0" after the first exit
inline constexpr char kPath[] = "path";                          // the song file opened last
inline constexpr char kBkgColor[] = "BkgColor";                  // carried text, read and written back
inline constexpr char kStartWithWindows[] = "StartWithWindows";  // level-meter style 1-3
inline constexpr char kAlbumMin[] = "AlbumMin";                  // now-playing panel mode 0/1
inline constexpr char kMui[] = "Mui";                            // carried integer
inline constexpr char kSpeSet[] = "speSet";                      // visualisation choice
inline constexpr char kSound[] = "sound";                        // output device, -1 the default one
inline constexpr char kEqOff[] = "OFF";                          // TrueText() switches the equaliser ON

// Section [Services]: the web services' base addresses, "http://host[:port]" or "https://host[:port]"
// (one trailing "/" allowed), all empty by default and not among the written defaults: a service
// without an address is never asked, and nothing is requested until the user sets one.
inline constexpr char kServices[] = "Services";
inline constexpr char kLyricsIndex[] = "LyricsIndex";            // the lyrics index: search and download
inline constexpr char kArtistPicture[] = "ArtistPicture";        // the artist-picture service
inline constexpr char kLyricsSite[] = "LyricsSite";              // the lyrics site of the silent fetch
inline constexpr char kUpdateFeed[] = "UpdateFeed";              // the about window's update feed
inline constexpr char kUpdateFeedTextId[] = "UpdateFeedTextId";  // the feed's query value "textid"
inline constexpr char kUpdateFeedR[] = "UpdateFeedR";            // the feed's query value "_r"
inline constexpr char kUpdateFeedSu[] = "UpdateFeedSu";          // the feed's query value "su"
inline constexpr char kGroupInvitation[] = "GroupInvitation";    // a whole http or https address

struct DefaultSetting {
    std::string section;
    std::string key;
    std::string value;  // ANSI
};

// The 14 defaults of "Player", "Setting" and "LrcWindow", in the order they are written.
std::span<const DefaultSetting> MainDefaultSettings();
// The 26 defaults of "EQconfig": "OFF", "RQ1".."RQ10", "EQ1".."EQ15".
std::span<const DefaultSetting> EqDefaultSettings();
// The [EQconfig] key of effect slider k (1-10), "RQ<k>", and of band slider i (1-15), "EQ<i>".
std::string EqEffectKey(std::int32_t k);
std::string EqBandKey(std::int32_t i);
// "真" and "假" in the ANSI code page: the switch values of kEqOff.
const std::string& TrueText();
const std::string& FalseText();

}  // namespace orvo::settings
