#pragma once
// The file-name routines the player, the music library and the companion share. Paths are texts in
// the ANSI code page; the separators are "/" and "\" only (":" is an ordinary character of a Linux
// file name). Every search steps over two- and four-byte characters, so a trail byte that happens to
// be "\" or "." is never taken for one.

#include <string>
#include <string_view>

// The text after the last separator, or the whole text when it has none.
std::string FileNameOfPath(std::string_view path);
// The bytes after the last "." (the last byte itself is not searched); the whole name without one.
// "song.mp3" gives "mp3", "README" gives "README", "name." gives "name.".
std::string FileExtension(std::string_view name);
// The bytes before that same ".", or "" without one. "/music/a.mp3" gives "/music/a"; a dot in a
// folder name counts when the file name has none ("/x.y/song" gives "/x").
std::string FileNameWithoutExtension(std::string_view name);
// The lyrics file read beside a song: the song's folder + its file name with the extension (a dot in
// the file name itself, not in a folder) replaced by ".lrc", or ".lrc" appended when it has none.
// "" for an empty path, a relative one, a web address or a path ending in a separator: such a song
// has no file beside it. "/x.y/song" gives "/x.y/song.lrc", "/m/a.mp3" "/m/a.lrc".
std::string LyricsPathBesideSong(std::string_view song_path);
