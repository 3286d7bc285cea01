#pragma once
// The three web flows of the companion: the lyrics index search (for the search window), the
// artist-picture fetch and the silent lyrics fetch, with the writers of the picture cache and the
// lyrics file. Each flow works on a copy of its inputs taken when it was started, returns what
// happened and shows nothing; each failure leaves one line in the log. The service addresses are
// read from the settings when a flow starts (ServiceAddresses.h); a service without one is not
// asked and its flow ends as after a failed request.
// Threads: the flows run on the calling thread (the starters give each a thread of its own);
// LyricsSearchResults is guarded by a lock and replaced whole when a search ends.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "library/tags/TagInfo.h"

// What a flow reads, copied by its starter on the user-interface thread.
struct FlowInputs {
    std::string search_title;       // SearchTitle
    std::string search_artist;      // SearchArtist
    std::string current_song_name;  // CurrentSongName: the played file's name without folder and extension
    orvo::tags::CompanionTagInfo tag_info;
};

enum class FetchOutcome {
    Saved,          // from the service
    SavedFromTags,  // the song's own lyrics or picture, the service having none
    NothingFound,   // the service answered without a result (and the tags had none)
    NoAnswer,       // no address configured, refused, timed out, over the size cap, or empty
    ErrorStatus,    // the service answered with a status other than 2xx: nothing saved
    NotLyrics,      // the answer is no lyrics text: nothing saved
    NotPicture,     // the answer is no image: nothing saved
    WriteFailed,    // the file could not be written (a missing or read-only folder)
    Replaced,       // a later download of the search window took its place: nothing saved or sent
};

// One hit of the lyrics index: title, artist and the address its lyrics file is downloaded from.
struct LyricsSearchResult {
    std::string title;
    std::string artist;
    std::string url;

    bool operator==(const LyricsSearchResult&) const = default;
};

struct LyricsSearchOutcome {
    bool answered = false;  // false: no address, no answer or an empty one
    std::vector<LyricsSearchResult> hits;
};

// Normalises the copy's artist and title, asks the lyrics index and replaces LyricsSearchResults
// with the hits; the number of hits. `outcome`, when given, receives this search's own hits.
int QueryLyricsIndex(FlowInputs& inputs, LyricsSearchOutcome* outcome = nullptr);
// The index-th hit (one-based) of the last search: true and copies of its texts, else false and
// the outputs untouched.
bool GetLyricsResult(int index, std::string* artist, std::string* title, std::string* url);
// The hits of the last search (a copy).
std::vector<LyricsSearchResult> LyricsSearchResults();

// The worker half of the search window's search: QueryLyricsIndex on the inputs, its hits out.
LyricsSearchOutcome RunLyricsSearch(FlowInputs inputs);
// The artist picture: asked of the picture service (artist: SearchArtist, else the tag artist),
// downloaded with PlainHttpGet, else the tags' picture when the service gave no address; saved by
// SaveArtistPortrait.
FetchOutcome FetchArtistPortrait(FlowInputs inputs);
// The lyrics site's three pages (each read only from a 2xx answer), then SaveLyricsAndNotify with
// the LyricsFileBytes of the last when they pass IsLyricsText; the tags' lyrics when the search page
// has no result row.
FetchOutcome FetchLyricsSilently(FlowInputs inputs);

// Writes the bytes to program folder + "\Lrc\" + the safe name + ".lrc" (temporary file, rename; a
// link at the name is replaced, never written through) and posts "lyrics saved" to the main window after a successful
// write. Empty bytes: nothing.
FetchOutcome SaveLyricsAndNotify(std::string_view song_name, std::string_view bytes);
// Saves the picture's swapped form as program folder + "\Album\" + the safe name + ".orvo", checked
// (CheckPictureBytes: only one the main window will show is ever put there) while it is written. A
// stored picture is replaced once the check passed, and "picture saved" posted then; one holding the
// very bytes refused is removed. Where none is stored, the new one is written under check
// (PictureUnderCheckPath), posted at once for the main window to decode beside the check, moved in
// place once it passed and removed if refused (passed over, as for a stored one, when a folder or a link
// holds the under-check name). Links at either name are replaced, never written through. Saves of every
// companion on the program folder run one at a time.
FetchOutcome SaveArtistPortrait(std::string_view artist, std::string_view picture);

// The worker half of the search window's download of one hit: the LyricsFileBytes of
// HttpRequest(url)'s answer (the bytes the silent fetch keeps too), when it is a 2xx answer that
// passes IsLyricsText; else empty lyrics and the refusal.
struct DownloadedLyrics {
    FetchOutcome outcome = FetchOutcome::NoAnswer;  // Saved: `lyrics` may be saved
    std::string lyrics;
};
DownloadedLyrics DownloadLyricsAnswer(std::string_view url);

// Each starts its flow on a thread of its own (never waited for); the outcome reaches on_done on
// the user-interface thread (UiTaskQueue) when one is given. false when no thread could be made.
[[nodiscard]] bool StartLyricsSearch(FlowInputs inputs, std::function<void(LyricsSearchOutcome)> on_done);
[[nodiscard]] bool StartArtistPortraitFetch(FlowInputs inputs, std::function<void(FetchOutcome)> on_done = {});
[[nodiscard]] bool StartSilentLyricsFetch(FlowInputs inputs, std::function<void(FetchOutcome)> on_done = {});
// The download runs on its own thread; back on the user-interface thread its lyrics are saved with
// SaveLyricsAndNotify only while still_wanted() holds (else the outcome is Replaced: a later double
// click took its place, and nothing is written or sent), and then on_done has the outcome.
[[nodiscard]] bool StartLyricsDownload(std::string url, std::string song_name, std::function<bool()> still_wanted,
                                       std::function<void(FetchOutcome)> on_done);
