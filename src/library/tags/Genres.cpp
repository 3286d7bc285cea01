/*
 * Maps ID3v1 genre numbers to names through a constant table indexed by the number. The std::array
 * is sized by kGenreCount, so a list with too many names fails to compile, while a list with too
 * few would leave empty views at the end. GenreName copies the chosen view into a std::string that
 * the caller owns. ReadId3v1 passes the trailer's last byte as an unsigned char, so it can send
 * any number from 0 to 255, and 148 to 255 come back empty.
 */
#include "library/tags/Genres.h"

#include <array>
#include <string_view>

namespace orvo::tags {

namespace {

// The names as the program has always stored them, some of them spelled its own way
// (27, 40, 59, 62, 67, 81, 84, 89, 90, 117, 123, 131, 132, 140, 144, 147).
// clang-format off
constexpr std::array<std::string_view, kGenreCount> kGenres = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop",  // 0-7
    "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap",                // 8-15
    "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska", "Death Metal",     // 16-22
    "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip Hop", "Vocal",             // 23-28
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House",     // 29-35
    "Game", "Sound Clip", "Gospel", "Noise", "Alt. Rock", "Bass", "Soul", "Punk",       // 36-43
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic",          // 44-48
    "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance",  // 49-54
    "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta Rap", "Top 40",               // 55-60
    "Christian Rap", "Pop/Punk", "Jungle", "Native American", "Cabaret", "New Wave",   // 61-66
    "Phychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk",     // 67-73
    "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk",      // 74-80
    "Folk/Rock", "National Folk", "Swing", "Fast-Fusion", "Bebob", "Latin", "Revival", // 81-87
    "Celtic", "Blue Grass", "Avantegarde", "Gothic Rock", "Progressive Rock",          // 88-92
    "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",           // 93-97
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera",              // 98-103
    "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove",      // 104-109
    "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",              // 110-116
    "power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo",    // 117-122
    "A Capella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House",       // 123-128
    "Hardcore", "Terror", "indie", "Brit Pop", "Afro-Punk", "Polsk Punk", "Beat",      // 129-135
    "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover",                // 136-139
    "Comteporary Christian", "Christian Rock", "Merengue", "Salsa", "Trash Metal",     // 140-144
    "Anime", "JPop", "Synth Pop",                                                      // 145-147
};
// clang-format on

}  // namespace

std::string GenreName(int number) {
    // The range is checked before the cast, because a negative number would become a huge size_t
    // index. For example, 147 gives "Synth Pop", while 148 and -1 give an empty string.
    if (number < 0 || number >= kGenreCount) return {};
    return std::string(kGenres[static_cast<size_t>(number)]);
}

}  // namespace orvo::tags
