#include "AudioFiles.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>

namespace orvo::testing {

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "orvo-audio-XXXXXX").string();
        if (::mkdtemp(templ.data())) path = templ;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

std::mutex s_mutex;

std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

const std::string& AudioTempDir() {
    static TempDir dir;
    return dir.path;
}

std::string WriteTempFile(const std::string& name, const std::string& bytes) {
    const std::string path = AudioTempDir() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
}

std::string PngClaiming(uint32_t width, uint32_t height) {
    // The decoders do not check chunk CRCs by default; they are left zero.
    auto chunk = [](const std::string& type, const std::string& data) {
        return Be32(static_cast<uint32_t>(data.size())) + type + data + std::string(4, '\0');
    };
    const std::string header = Be32(width) + Be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string pixels("\x78\x9C\x63\x00\x00\x00\x01\x00", 8);  // zlib stream of one zero byte
    return "\x89PNG\r\n\x1A\n" + chunk("IHDR", header) + chunk("IDAT", pixels) + chunk("IEND", "");
}

std::string WithCoverPicture(const std::string& sound_path, const std::string& png) {
    const std::string sound = ReadWholeFile(sound_path);
    const std::string extension = std::filesystem::path(sound_path).extension().string();
    std::string out;
    if (extension == ".flac") {
        constexpr size_t kStreamInfoEnd = 4 + 4 + 34;  // marker, block header, stream information
        if (sound.size() < kStreamInfoEnd || sound.compare(0, 4, "fLaC") != 0) return {};
        const std::string mime = "image/png";
        // The picture block claims the same size as the PNG's header: type 3 (front cover), MIME type,
        // empty description, width, height, depth 24, no palette, then the data.
        std::string picture = Be32(3) + Be32(static_cast<uint32_t>(mime.size())) + mime + Be32(0) + png.substr(16, 8) +
                              Be32(24) + Be32(0) + Be32(static_cast<uint32_t>(png.size())) + png;
        // The stream information keeps its place; the picture takes over its "last block" flag.
        const char last = static_cast<char>(sound[4] & 0x80);
        std::string block = Be32(static_cast<uint32_t>(picture.size())) + picture;
        block[0] = static_cast<char>(6 | last);
        out = sound.substr(0, 4) + static_cast<char>(sound[4] & 0x7F) + sound.substr(5, kStreamInfoEnd - 5) + block +
              sound.substr(kStreamInfoEnd);
    } else if (extension == ".mp3") {
        const std::string body = std::string("\0image/png\0\x03\0", 14) + png;
        const std::string frame = "APIC" + Be32(static_cast<uint32_t>(body.size())) + std::string(2, '\0') + body;
        const auto n = static_cast<uint32_t>(frame.size());
        const std::string size{static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
                               static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
        out = std::string("ID3\x03\x00\x00", 6) + size + frame + sound;
    } else {
        return {};
    }
    return WriteTempFile(
        "cover-" + std::to_string(png.size()) + "-" + std::filesystem::path(sound_path).filename().string(), out);
}

std::string SoundFile(const std::string& extension, const std::string& expression, double seconds, int channels,
                      int rate) {
    std::lock_guard lock(s_mutex);
    static std::map<std::string, std::string> made;
    const std::string key = expression + "|" + std::to_string(seconds) + "|" + std::to_string(channels) + "|" +
                            std::to_string(rate) + "." + extension;
    if (auto it = made.find(key); it != made.end()) return it->second;
    const std::string path = AudioTempDir() + "/sound-" + std::to_string(made.size()) + "." + extension;
    std::string codec;
    if (extension == "wma") codec = "-c:a wmav2";
    if (extension == "mp3") codec = "-c:a libmp3lame -b:a 192k";
    const bool per_channel = expression.find('|') != std::string::npos;
    const std::string exprs = channels == 1 || per_channel ? expression : expression + "|" + expression;
    char command[1024];
    std::snprintf(command, sizeof command,
                  "ffmpeg -v error -nostdin -y -f lavfi -i 'aevalsrc=exprs=%s:s=%d:d=%g' %s '%s' >/dev/null 2>&1",
                  exprs.c_str(), rate, seconds, codec.c_str(), path.c_str());
    if (std::system(command) != 0) return {};
    made[key] = path;
    return path;
}

std::string SineFile(const std::string& extension, double seconds, int frequency, double amplitude, int channels,
                     int rate) {
    char expr[96];
    std::snprintf(expr, sizeof expr, "%.6f*sin(2*PI*%d*t)", amplitude, frequency);
    return SoundFile(extension, expr, seconds, channels, rate);
}

std::string GarbageFile(size_t bytes) {
    std::mt19937 random(1234);
    std::string data(bytes, '\0');
    for (char& c : data) c = static_cast<char>(random() & 0xFF);
    return WriteTempFile("garbage.mp3", data);
}

std::string MidiFile(double seconds) {
    // 480 ticks per quarter note at 120 bpm: 960 ticks a second.
    const auto total = static_cast<uint32_t>(seconds * 960);
    std::string track;
    auto var = [&](uint32_t v) {
        char buf[5];
        int n = 0;
        buf[n++] = static_cast<char>(v & 0x7F);
        while (v >>= 7) buf[n++] = static_cast<char>((v & 0x7F) | 0x80);
        while (n--) track += buf[n];
    };
    auto bytes = [&](std::initializer_list<int> b) {
        for (int x : b) track += static_cast<char>(x);
    };
    var(0);
    bytes({0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // tempo 500000 us per quarter
    var(0);
    bytes({0xC0, 0x00});  // piano
    const uint32_t notes = 4;
    const uint32_t each = total / notes;
    for (uint32_t i = 0; i < notes; ++i) {
        var(0);
        bytes({0x90, 60 + static_cast<int>(i) * 4, 100});
        var(each);
        bytes({0x80, 60 + static_cast<int>(i) * 4, 0});
    }
    var(0);
    bytes({0xFF, 0x2F, 0x00});
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string file = "MThd" + be32(6) + std::string("\x00\x00\x00\x01\x01\xE0", 6) + "MTrk" +
                       be32(static_cast<uint32_t>(track.size())) + track;
    return WriteTempFile("tune.mid", file);
}

}  // namespace orvo::testing
