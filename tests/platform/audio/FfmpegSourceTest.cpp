// The FFmpeg decoder on its own: seeks land exactly where a straight decode puts the same frame.

#include "platform/audio/FfmpegSource.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <utility>

#include "AudioFiles.h"
#include "platform/audio/DemuxerBytes.h"
#include "platform/audio/PictureSkip.h"
#include "platform/testing/PeakMemory.h"

namespace {

using orvo::audio::DemuxerBytes;
using orvo::audio::FfmpegSource;

// A rising sweep: every frame differs from its neighbours, so an offset of one frame shows.
const char* const kSweep = "0.5*sin(2*PI*(200*t+1500*t*t))";

std::vector<float> ReadAll(FfmpegSource& source) {
    std::vector<float> all;
    std::vector<float> chunk(4096 * 2);
    while (size_t n = source.Read(chunk.data(), 4096)) all.insert(all.end(), chunk.begin(), chunk.begin() + n * 2);
    return all;
}

struct SeekCase {
    const char* extension;
    float tolerance;  // lossy decoders may differ a little after a seek
};

TEST(FfmpegSource, SeeksAreExactToTheFrame) {
    for (const SeekCase& c :
         {SeekCase{"wav", 0.0f}, {"flac", 0.0f}, {"ogg", 1e-3f}, {"m4a", 2e-3f}, {"mp3", 1e-3f}, {"wma", 1e-3f}}) {
        SCOPED_TRACE(c.extension);
        const std::string path = orvo::testing::SoundFile(c.extension, kSweep);
        auto reference_source = FfmpegSource::OpenFile(path, 0);
        ASSERT_TRUE(reference_source);
        const std::vector<float> reference = ReadAll(*reference_source);
        const uint64_t frames = reference.size() / 2;
        EXPECT_EQ(reference_source->Info().length, frames);  // the length is exact once read through
        EXPECT_NEAR(static_cast<double>(frames), 88200.0, 1200.0);

        auto source = FfmpegSource::OpenFile(path, 0);
        // Forward, back to the start, and back into a part already read (where Ogg's demuxer used to
        // mislabel its packets).
        for (uint64_t target : {uint64_t{60000}, uint64_t{1}, uint64_t{4607}, uint64_t{4608}, uint64_t{33333},
                                frames - 300, uint64_t{0}, uint64_t{70001}, frames - 1000, uint64_t{65905}}) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(source->Seek(target));
            float got[256 * 2];
            ASSERT_EQ(source->Read(got, 256), 256u);
            float worst = 0;
            for (size_t i = 0; i < 512; ++i) worst = std::max(worst, std::abs(got[i] - reference[target * 2 + i]));
            EXPECT_LE(worst, c.tolerance);
        }
        // Seeking to the end leaves nothing to read.
        ASSERT_TRUE(source->Seek(frames));
        float none[16];
        EXPECT_EQ(source->Read(none, 8), 0u);
    }
}

TEST(FfmpegSource, RefusesWhatIsNoSound) {
    EXPECT_FALSE(FfmpegSource::OpenFile(orvo::testing::GarbageFile(), 0));
    EXPECT_FALSE(FfmpegSource::OpenFile(orvo::testing::AudioTempDir() + "/missing.flac", 0));
    EXPECT_FALSE(FfmpegSource::OpenFile(orvo::testing::WriteTempFile("empty.mp3", ""), 0));
    EXPECT_FALSE(FfmpegSource::OpenFile(orvo::testing::WriteTempFile("text.ogg", "OggS but not really"), 0));
    // A WAV cut short in its header.
    const std::string wav = orvo::testing::SineFile("wav");
    FILE* f = std::fopen(wav.c_str(), "rb");
    ASSERT_TRUE(f);
    std::string head(30, '\0');
    ASSERT_EQ(std::fread(head.data(), 1, head.size(), f), head.size());
    std::fclose(f);
    EXPECT_FALSE(FfmpegSource::OpenFile(orvo::testing::WriteTempFile("cut.wav", head), 0));
}

TEST(FfmpegSource, OpeningDecodesNoCoverPicture) {
    // Decoding the cover would need 8000 x 8000 x 3 bytes (192 MB) for its pixels.
    const std::string png = orvo::testing::PngClaiming(8000, 8000);
    ASSERT_EQ(png.size(), 65u);
    for (const char* extension : {"flac", "mp3"}) {
        SCOPED_TRACE(extension);
        const std::string plain = orvo::testing::SineFile(extension);
        const std::string covered = orvo::testing::WithCoverPicture(plain, png);
        ASSERT_FALSE(covered.empty());
        // The first open loads FFmpeg and the decoder; the measured one starts from there.
        ASSERT_TRUE(FfmpegSource::OpenFile(plain, 0));
        std::unique_ptr<FfmpegSource> source;
        const int64_t growth = orvo::testing::PeakMemoryGrowth([&] { source = FfmpegSource::OpenFile(covered, 0); });
        if (growth < 0) GTEST_SKIP() << "the peak memory cannot be reset here";
        ASSERT_TRUE(source);
        EXPECT_LT(growth, int64_t{32} << 20);
        // The song itself plays as without the cover.
        EXPECT_EQ(source->Info().rate, 44100u);
        EXPECT_EQ(source->Info().channels, 2u);
        EXPECT_NEAR(static_cast<double>(ReadAll(*source).size() / 2), 88200.0, 1200.0);
    }
}

// What the demuxer reads of the file at `path`: the row of pieces without its pictures, read through.
std::string DemuxerRow(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    DemuxerBytes bytes(fd, 0, static_cast<int64_t>(std::filesystem::file_size(path)));
    bytes.SetPieces(orvo::audio::PiecesWithoutPictures(bytes));
    std::string row;
    uint8_t chunk[65536];
    while (true) {
        const int n = bytes.Read(chunk, sizeof chunk);
        if (n <= 0) break;
        row.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
    }
    return row;
}

// The song decoded from a file with a cover is the song decoded from the file without, sample for
// sample, also after seeks; and no byte of the picture is among those the demuxer reads.
void ExpectTheSameSongWithoutThePicture(const std::string& plain, const std::string& covered) {
    ASSERT_FALSE(covered.empty());
    auto reference_source = FfmpegSource::OpenFile(plain, 0);
    auto source = FfmpegSource::OpenFile(covered, 0);
    ASSERT_TRUE(reference_source);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Info().rate, reference_source->Info().rate);
    EXPECT_EQ(source->Info().channels, reference_source->Info().channels);
    EXPECT_EQ(source->Info().length, reference_source->Info().length);
    EXPECT_EQ(source->FileSize(), static_cast<int64_t>(std::filesystem::file_size(covered)));
    const std::vector<float> reference = ReadAll(*reference_source);
    EXPECT_EQ(ReadAll(*source), reference);
    for (const uint64_t target : {uint64_t{33333}, uint64_t{1000}, uint64_t{70001}}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(reference_source->Seek(target));
        ASSERT_TRUE(source->Seek(target));
        float want[256 * 2];
        float got[256 * 2];
        ASSERT_EQ(reference_source->Read(want, 256), 256u);
        ASSERT_EQ(source->Read(got, 256), 256u);
        EXPECT_TRUE(std::equal(got, got + 512, want));
    }
    // The stand-in headers take a few bytes more than ffmpeg's own (an FLAC padding block header); an MP4
    // cover keeps its place but under a type the demuxer skips.
    const std::string row = DemuxerRow(covered);
    if (covered.ends_with(".m4a")) {
        EXPECT_EQ(row.find("covr"), std::string::npos);
    } else if (!covered.ends_with(".mka")) {  // a Matroska attachment keeps its place, skipped unread
        EXPECT_LE(row.size(), std::filesystem::file_size(plain) + 16);
    }
}

TEST(FfmpegSource, ACoverPictureIsLeftOutOfTheOpenAndTheSongIsTheSame) {
    const std::string picture = orvo::testing::PictureBytes(3 << 20);
    for (const std::string& plain :
         {orvo::testing::SineFile("mp3"), orvo::testing::SineFile("flac"), orvo::testing::SineFile("ogg"),
          orvo::testing::SineFile("opus"), orvo::testing::SineFileWith("ogg-flac.ogg", "-c:a flac -f ogg", 2.0),
          orvo::testing::SineFile("m4a")}) {
        SCOPED_TRACE(plain);
        const std::string covered = orvo::testing::WithCoverPicture(plain, picture);
        ExpectTheSameSongWithoutThePicture(plain, covered);
        if (plain.ends_with(".ogg") || plain.ends_with(".opus")) {
            EXPECT_TRUE(orvo::testing::OggPagesHold(orvo::testing::ReadWholeFile(covered)));
            // The comment's pages are written anew with their checksums.
            EXPECT_TRUE(orvo::testing::OggPagesHold(DemuxerRow(covered)));
        }
    }
    // A song handed over in memory is read the same way.
    const std::string covered = orvo::testing::WithCoverPicture(orvo::testing::SineFile("ogg"), picture);
    const std::string bytes = orvo::testing::ReadWholeFile(covered);
    auto memory =
        FfmpegSource::OpenMemory(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()), "song.ogg");
    auto file = FfmpegSource::OpenFile(covered, 0);
    ASSERT_TRUE(memory);
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadAll(*memory), ReadAll(*file));
}

TEST(FfmpegSource, AFlacPictureOver16MBWhoseBlockSizeWasCutIsLeftOutWhole) {
    // The block's 24-bit size holds the low bits of the true size; the demuxer reads the picture's own.
    const std::string plain = orvo::testing::SineFile("flac");
    const std::string covered = orvo::testing::WithCoverPicture(plain, orvo::testing::PictureBytes((16 << 20) + 1000));
    ExpectTheSameSongWithoutThePicture(plain, covered);
    std::filesystem::remove(covered);
}

// A copy of the Matroska file at `path` whose Attachments element states the unknown size, or a size
// past the end of the file.
std::string WithDamagedAttachmentsSize(const std::string& path, const std::string& name, bool unknown) {
    std::string bytes = orvo::testing::ReadWholeFile(path);
    // The first place of the ID is the seek head's entry for it (a SeekPosition follows); the second is
    // the element.
    const std::string id("\x19\x41\xA4\x69", 4);
    size_t at = bytes.find(id);
    if (at != std::string::npos) at = bytes.find(id, at + 1);
    if (at == std::string::npos || at + 12 > bytes.size()) return {};
    const size_t field = at + 4;
    const auto first = static_cast<uint8_t>(bytes[field]);
    int length = 1;
    while (length <= 8 && !(first & (0x80 >> (length - 1)))) ++length;
    if (length > 8 || length < 4) return {};
    uint64_t value = unknown ? (uint64_t{1} << (7 * length)) - 1 : uint64_t{bytes.size()} * 2;
    for (int i = length - 1; i >= 0; --i, value >>= 8) bytes[field + static_cast<size_t>(i)] = static_cast<char>(value);
    bytes[field] = static_cast<char>(static_cast<uint8_t>(bytes[field]) | (0x80 >> (length - 1)));
    return orvo::testing::WriteTempFile(name, bytes);
}

TEST(FfmpegSource, AMatroskaAttachmentIsNotReadAtTheOpen) {
    const std::string picture = orvo::testing::PictureBytes(24 << 20);
    const std::string song = orvo::testing::SineFile("flac");
    const std::string plain = orvo::testing::MatroskaCopy(song, "plain.mka", "");
    const std::string attached = orvo::testing::MatroskaCopy(song, "attached.mka", picture);
    ASSERT_FALSE(attached.empty());
    // A damaged size is skipped as far as the element after the attachment.
    for (const std::string& path : {attached, WithDamagedAttachmentsSize(attached, "unknown-size.mka", true),
                                    WithDamagedAttachmentsSize(attached, "size-past-end.mka", false)}) {
        SCOPED_TRACE(path);
        ExpectTheSameSongWithoutThePicture(plain, path);
        const int64_t before = orvo::testing::BytesReadByProcess();
        if (before < 0) GTEST_SKIP() << "the bytes read cannot be told here";
        ASSERT_TRUE(FfmpegSource::OpenFile(path, 0));
        EXPECT_LT(orvo::testing::BytesReadByProcess() - before, int64_t{4} << 20);
    }
}

// An MP3 without a Xing header whose frames are `kbps` (SilentMp3Frames), as a file.
std::string VariableRateMp3(const std::string& name, std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> kbps;
    for (const auto& [count, rate] : runs) kbps.insert(kbps.end(), static_cast<size_t>(count), rate);
    return orvo::testing::WriteTempFile(name, orvo::testing::SilentMp3Frames(kbps));
}

// The frames of an MP3 without a Xing header whose bit rate changes; the song plays all of them.
struct VariableRateCase {
    const char* name;
    std::string path;
    uint64_t frames;
};

std::vector<VariableRateCase> VariableRateCases() {
    return {
        // 47 s of silence in frames of one size, then 13 s of large frames.
        {"silence first", VariableRateMp3("silence-first.mp3", {{1800, 32}, {500, 320}}), 2300 * 1152},
        // 7.4 minutes of small frames of three sizes, then 1.3 minutes of large ones.
        {"quiet first, loud after",
         VariableRateMp3("quiet-then-loud.mp3", {{6000, 32}, {6000, 40}, {5000, 48}, {3000, 320}}), 20000 * 1152},
        {"loud first, quiet after", VariableRateMp3("loud-then-quiet.mp3", {{3000, 320}, {17000, 40}}), 20000 * 1152},
    };
}

TEST(FfmpegSource, AVariableRateMp3WithoutXingHeaderIsMeasuredToItsEnd) {
    for (const VariableRateCase& c : VariableRateCases()) {
        SCOPED_TRACE(c.name);
        auto source = FfmpegSource::OpenFile(c.path, 0);
        ASSERT_TRUE(source);
        // The walk may go on after the open on a busy machine: its result comes in through Info().
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!source->Info().length_exact && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(source->Info().length_exact);
        EXPECT_NEAR(static_cast<double>(source->Info().length), static_cast<double>(c.frames), 1152.0);
        // A second before the end plays to the end.
        const uint64_t from = source->Info().length - 44100;
        ASSERT_TRUE(source->Seek(from));
        EXPECT_NEAR(static_cast<double>(ReadAll(*source).size() / 2), 44100.0, 1152.0);
    }
}

// MPEG audio of `seconds` (a stereo sine) with no Xing header and no tags, at `rate` Hz: layer III at
// 64 kbit/s, or layer II.
std::string Mp3Part(const std::string& name, double seconds, int rate, bool layer2 = false) {
    const std::string options =
        "-ar " + std::to_string(rate) +
        (layer2 ? " -c:a mp2 -b:a 192k -f mp2" : " -c:a libmp3lame -b:a 64k -write_xing 0 -id3v2_version 0 -f mp3");
    return orvo::testing::ReadWholeFile(orvo::testing::SineFileWith(name, options, seconds));
}

// MP3s without a Xing header joined from parts, or damaged: the length that the walk gives against a
// full decode, and a seek past the first part.
struct JoinedCase {
    const char* name;
    std::string bytes;
    double first_part;   // seconds
    bool exact;          // the length is taken as exact
    uint64_t tolerance;  // frames between the length and the decode
    // Frames between where a seek lands and where the count puts it: the demuxer times the first frames
    // after a change of rate at the rate before it (at 8 kHz, 46 ms late each).
    uint64_t seek_tolerance = 1152;
};

TEST(FfmpegSource, AnMp3WhoseFramesChangeFormatIsMeasuredToTheEndOfItsAudio) {
    const std::string at48 = Mp3Part("part-48k.mp3", 20, 48000);
    const std::string at44 = Mp3Part("part-44k.mp3", 20, 44100);
    ASSERT_FALSE(at48.empty());
    ASSERT_FALSE(at44.empty());
    // 64 kbit/s at 48 kHz: frames of 192 bytes from the file's start. Bytes that look like frame headers
    // at 128 kbit/s, each frame of 384 bytes ending on the next, that the decoder refuses (side
    // information of impossible big values).
    const size_t middle = at48.size() / 2 / 192 * 192;
    std::string false_headers;
    while (false_headers.size() < 170 * 384) false_headers += std::string("\xFF\xFB\x94\x00", 4);
    // A rate change moves the resampler's joins by a few samples.
    for (const JoinedCase& c : {
             JoinedCase{"2 s at 48 kHz, then 44.1 kHz", Mp3Part("jingle-48k.mp3", 2, 48000) + at44, 2, false, 256},
             {"44.1 kHz, then 48 kHz", at44 + at48, 20, false, 256},
             {"layer II, then layer III", Mp3Part("part-layer2.mp2", 3, 44100, true) + at44, 3, false, 256},
             {"an MPEG-2.5 part at 8 kHz", at44 + Mp3Part("part-8k.mp3", 3, 8000), 20, false, 256, 8820},
             {"false frame headers in the middle", at48.substr(0, middle) + false_headers + at48.substr(middle), 10,
              true, 0},
             {"a last frame cut short", at48.substr(0, at48.size() - 100), 10, true, 0},
         }) {
        SCOPED_TRACE(c.name);
        const std::string path = orvo::testing::WriteTempFile(std::string(c.name) + ".mp3", c.bytes);
        auto reference = FfmpegSource::OpenFile(path, 0);
        ASSERT_TRUE(reference);
        const auto decoded = static_cast<uint64_t>(ReadAll(*reference).size() / 2);
        auto source = FfmpegSource::OpenFile(path, 0);
        ASSERT_TRUE(source);
        const uint32_t rate = source->Info().rate;
        // The walk may go on after the open on a busy machine: its result comes in through Info().
        auto near = [&] {
            const uint64_t length = source->Info().length;
            return (length > decoded ? length - decoded : decoded - length) <= c.tolerance;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!near() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_NEAR(static_cast<double>(source->Info().length), static_cast<double>(decoded),
                    static_cast<double>(c.tolerance));
        EXPECT_EQ(source->Info().length_exact, c.exact);
        // A second past the first part plays on to the end of the audio.
        const auto from = static_cast<uint64_t>((c.first_part + 1) * rate);
        ASSERT_TRUE(source->Seek(from));
        EXPECT_NEAR(static_cast<double>(ReadAll(*source).size() / 2), static_cast<double>(decoded - from),
                    static_cast<double>(c.seek_tolerance));
    }
}

}  // namespace
