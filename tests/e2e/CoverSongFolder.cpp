/*
 * Builds a test program folder whose library holds one tagged MP3 song, then writes that song into
 * the song database through the library's own import path. MakeCoverSongFolder writes the
 * settings, has ffmpeg make the audio, prepends a hand-built ID3 tag carrying the cover, and hands
 * off to MakeOneSongDatabase. MakeOneSongDatabase points the program's paths at the folder, opens
 * the database and the audio engine, and imports one row. WaitForSongListed then checks the
 * running window by reading pixels.
 */
#include "CoverSongFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/AudioEngine.h"
#include "library/GroupSongTable.h"
#include "library/GroupTableName.h"
#include "library/LibraryServices.h"
#include "library/SongDatabase.h"
#include "library/SongImport.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/Paths.h"

namespace orvo::e2e {
namespace {

std::string Ansi(const fs::path& path) {
    return orvo::cp::Utf8ToAnsi(path.string());
}

// Writes the low `bytes` bytes of `value`, most significant first; 258 with 4 bytes gives 00 00 01
// 02.
void PutBigEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// Frame layout is a 4-character id, a plain big-endian 4-byte body size and two zero flag bytes,
// then the body.
std::string Id3Frame(const char* id, const std::string& body) {
    std::string frame(id, 4);
    PutBigEndian(frame, static_cast<std::uint32_t>(body.size()), 4);
    frame.append(2, '\0');
    return frame + body;
}

// An ID3v2.3 tag: artist, title and the cover as the front cover picture, its type named as readers
// cut the picture by it (no unsynchronisation).
std::string Id3Tag(const std::vector<std::uint8_t>& cover) {
    // The leading zero byte of each text body is the frame's text-encoding byte.
    std::string frames =
        Id3Frame("TPE1", std::string(1, '\0') + "Band") + Id3Frame("TIT2", std::string(1, '\0') + "Song");
    std::string picture(1, '\0');
    const bool gif = cover.size() > 3 && cover[0] == 'G' && cover[1] == 'I' && cover[2] == 'F';
    // PNG data is matched from its second byte, since its signature opens with a non-letter byte.
    const bool png = cover.size() > 3 && cover[1] == 'P' && cover[2] == 'N' && cover[3] == 'G';
    picture += gif ? "image/gif" : png ? "image/png" : "image/jpeg";
    picture.push_back('\0');
    picture.push_back('\x03');
    picture.push_back('\0');
    picture.append(cover.begin(), cover.end());
    frames += Id3Frame("APIC", picture);
    std::string tag = "ID3";
    tag += std::string("\x03\x00\x00", 3);
    const auto size = static_cast<std::uint32_t>(frames.size());
    // The tag size is synchsafe, seven bits per byte: 200 frame bytes become 00 00 01 48.
    for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<char>((size >> shift) & 0x7F));
    return tag + frames;
}

// The tag is added by hand after encoding because ffmpeg is told to write no ID3 tag and no Xing
// header, so the file is exactly this tag followed by raw frames.
bool MakeSong(const fs::path& file, const std::vector<std::uint8_t>& cover) {
    fs::create_directories(file.parent_path());
    const fs::path bare = file.parent_path() / "bare.mp3";
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=40 "
        "-id3v2_version 0 -write_xing 0 '" +
        bare.string() + "'";
    if (std::system(command.c_str()) != 0) return false;
    const std::string audio = ReadWholeFile(bare);
    fs::remove(bare);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << Id3Tag(cover) << audio;
    // Fails when the write failed or ffmpeg left an empty file.
    return static_cast<bool>(out) && !audio.empty();
}

}  // namespace

// `error` must not be null; it is written on every failure.
bool MakeCoverSongFolder(const ProgramFolder& folder, const std::vector<std::uint8_t>& cover, std::string* error) {
    if (!folder.Write("Bin/config/Setting.ini", "[Setting]\r\nsound=0\r\n")) return (*error = "no settings"), false;
    const fs::path song = folder.Path("My Music/Band - Song.mp3");
    if (!MakeSong(song, cover)) return (*error = "ffmpeg made no song"), false;
    // The companion stores artist pictures in "Album", and the tests list this folder, so it must
    // exist even while it is empty.
    fs::create_directories(folder.Path("Album"));
    return MakeOneSongDatabase(folder, song, error);
}

bool MakeOneSongDatabase(const ProgramFolder& folder, const fs::path& song, std::string* error) {
    // This must come first: the database and import code resolve their files from the program
    // folder.
    orvo::path::SetProgramFolder(Ansi(folder.folder()));
    fs::create_directories(folder.Path("Bin/List"));
    if (!orvo::library::OpenSongDatabase()) return (*error = "the database does not open"), false;
    // The engine must be open before MakeImportRow, which measures the song's length through the
    // hooks set below.
    if (!MainAudioEngine.Init(0)) return (*error = "the no-sound device does not open"), false;  // enough to measure
    AudioLengthServices& audio = GetLibraryServices().audio;
    audio.Open = [](const std::string& path) { return MainAudioEngine.Open(path); };
    audio.GetLength = [](DWORD channel) { return MainAudioEngine.GetLength(channel); };
    audio.BytesToSeconds = [](DWORD channel, QWORD bytes) { return MainAudioEngine.BytesToSeconds(channel, bytes); };
    audio.FreeChannel = [](DWORD channel) { MainAudioEngine.FreeChannel(channel); };
    const std::string table = GroupTableName(orvo::cp::Utf8ToAnsi("默认分组"), kGroupNameKey);
    bool made = CreateGroupTable(table, *error);
    if (made) {
        // A row that reads the wrong names is refused, so a bad tag fails here rather than later
        // in the window test.
        const ImportRow row = MakeImportRow(Ansi(song), ImportKind::kFolderScan);
        if (row.faulty != 0 || row.names.artist != "Band" || row.names.title != "Song") {
            *error = "the song was read as faulty " + std::to_string(row.faulty) + ", " + row.names.artist + " / " +
                     row.names.title;
            made = false;
        } else {
            const ImportRow rows[] = {row};
            const ImportWriteResult written = WriteImportRows(table, rows);
            made = written.ok;
            if (!made) *error = written.error;
        }
    }
    // From here on, failures set `made` instead of returning, so the engine and database are
    // closed on every path.
    MainAudioEngine.Free();
    SongDatabase.Close();
    return made;
}

bool WaitForSongListed(XScreen& screen, const ScreenWindow& window, Millis limit) {
    const auto at_x = [&](int x) { return window.left + x; };
    const auto at_y = [&](int y) { return window.top + y; };
    orvo::testing::Pixels shot;
    const auto row_drawn = [&] {
        int light = 0;
        // Counts pixels of an 80 by 16 box around the row whose low byte is above 0xB0; more than
        // 20 counts as drawn text.
        for (int y = kSongRowY - 8; y < kSongRowY + 8; ++y) {
            for (int x = kSongRowX - 40; x < kSongRowX + 40; ++x) {
                light += (shot.At(at_x(x), at_y(y)) & 0xFF) > 0xB0 ? 1 : 0;
            }
        }
        return light > 20;
    };
    // Each outer round clicks the tab again, then polls every 100 ms for up to a second. The outer
    // wait needs no extra pause.
    return WaitUntil(
        [&] {
            screen.Click(at_x(kAllSongsTabX), at_y(kAllSongsTabY));
            return WaitUntil([&] { return (shot = screen.Screenshot()), row_drawn(); }, Millis(1000), Millis(100));
        },
        limit, Millis(0));
}

}  // namespace orvo::e2e
