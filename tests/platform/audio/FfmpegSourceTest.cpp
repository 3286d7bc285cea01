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

TEST(FfmpegSource, AMatroskaAttachmentIsNotReadAtTheOpen) {
    const std::string picture = orvo::testing::PictureBytes(24 << 20);
    const std::string song = orvo::testing::SineFile("flac");
    const std::string plain = orvo::testing::MatroskaCopy(song, "plain.mka", "");
    const std::string attached = orvo::testing::MatroskaCopy(song, "attached.mka", picture);
    ASSERT_FALSE(attached.empty());
    ExpectTheSameSongWithoutThePicture(plain, attached);
    const int64_t before = orvo::testing::BytesReadByProcess();
    if (before < 0) GTEST_SKIP() << "the bytes read cannot be told here";
    ASSERT_TRUE(FfmpegSource::OpenFile(attached, 0));
    EXPECT_LT(orvo::testing::BytesReadByProcess() - before, int64_t{4} << 20);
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

}  // namespace
