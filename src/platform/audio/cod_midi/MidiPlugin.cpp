// cod_midi.so: the codec plug-in for standard MIDI files, synthesised by FluidSynth with a General
// MIDI sound font (Debian's TimGM6mb, or the one ORVO_SOUNDFONT names).
// Threads: each stream is used by one caller at a time (the audio library's lock); streams share
// nothing but FluidSynth's log settings, set once.

#include <fluidsynth.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/CodecPlugin.h"
#include "platform/audio/cod_midi/SmfTiming.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
// Notes still sound after the last event (release, reverb): the song lasts this much longer.
constexpr double kTailSeconds = 1.0;

const char* const kSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
};

std::string SoundFontPath() {
    if (const char* own = std::getenv("ORVO_SOUNDFONT"); own && *own) return own;
    for (const char* path : kSoundFonts) {
        struct stat st {};
        if (::stat(path, &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    return {};
}

void QuietLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
    });
}

struct MidiStream {
    std::vector<uint8_t> bytes;
    orvo::midi::SmfTiming timing;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    uint64_t length = 0;  // frames
    uint64_t position = 0;

    ~MidiStream() { Close(); }

    void Close() {
        if (player) delete_fluid_player(player);
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
        player = nullptr;
        synth = nullptr;
        settings = nullptr;
    }

    // A fresh synthesiser playing from the start.
    bool Start() {
        Close();
        settings = new_fluid_settings();
        if (!settings) return false;
        fluid_settings_setnum(settings, "synth.sample-rate", kRate);
        fluid_settings_setint(settings, "synth.cpu-cores", 1);
        fluid_settings_setint(settings, "synth.lock-memory", 0);
        fluid_settings_setint(settings, "synth.threadsafe-api", 0);
        // The player follows the samples we render, not a clock of its own.
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        synth = new_fluid_synth(settings);
        if (!synth) return false;
        const std::string font = SoundFontPath();
        if (font.empty() || fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) return false;
        player = new_fluid_player(synth);
        if (!player) return false;
        if (fluid_player_add_mem(player, bytes.data(), bytes.size()) != FLUID_OK) return false;
        if (fluid_player_play(player) != FLUID_OK) return false;
        position = 0;
        return true;
    }

    size_t Render(float* out, size_t frames) {
        frames = static_cast<size_t>(std::min<uint64_t>(frames, length - std::min(length, position)));
        size_t done = 0;
        while (done < frames) {
            const int n = static_cast<int>(std::min<size_t>(frames - done, 4096));
            float* at = out + done * 2;
            if (fluid_synth_write_float(synth, n, at, 0, 2, at, 1, 2) != FLUID_OK) break;
            done += static_cast<size_t>(n);
        }
        position += done;
        return done;
    }
};

void* Open(std::vector<uint8_t> bytes, OrvoCodecStreamInfo* info) {
    QuietLogs();
    auto timing = orvo::midi::SmfTiming::Parse(bytes.data(), bytes.size());
    if (!timing) return nullptr;
    auto stream = std::make_unique<MidiStream>();
    stream->bytes = std::move(bytes);
    stream->timing = *timing;
    stream->length = static_cast<uint64_t>(std::llround((timing->Duration() + kTailSeconds) * kRate));
    if (!stream->Start()) return nullptr;
    info->rate = kRate;
    info->channels = 2;
    info->length = stream->length;
    return stream.release();
}

void* OpenFile(const char* path, OrvoCodecStreamInfo* info) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() <= kMaxFileBytes) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    std::fclose(f);
    if (bytes.size() > kMaxFileBytes) return nullptr;
    return Open(std::move(bytes), info);
}

void* OpenMemory(const void* data, size_t size, OrvoCodecStreamInfo* info) {
    if (!data || size > kMaxFileBytes) return nullptr;
    const auto* p = static_cast<const uint8_t*>(data);
    return Open(std::vector<uint8_t>(p, p + size), info);
}

size_t Read(void* stream, float* out, size_t frames) {
    return static_cast<MidiStream*>(stream)->Render(out, frames);
}

// Places the player at the last tick before `frame`; false when it cannot be played from there.
bool JumpTo(MidiStream* stream, uint64_t frame) {
    const uint64_t tick = stream->timing.SecondsToTick(static_cast<double>(frame) / kRate);
    if (tick == 0 || tick > stream->timing.LastTick()) return true;  // rendered forward below
    const int ticks = static_cast<int>(std::min<uint64_t>(tick, INT32_MAX));
    if (fluid_player_seek(stream->player, ticks) != FLUID_OK) {
        // A player that has not run yet has not read its file: one step of rendering reads it.
        std::vector<float> scratch(64 * 2);
        if (stream->position != 0 || stream->Render(scratch.data(), 64) != 64) return false;
        if (fluid_player_seek(stream->player, ticks) != FLUID_OK) return false;
    }
    stream->position = static_cast<uint64_t>(std::llround(stream->timing.TickToSeconds(tick) * kRate));
    return true;
}

int Seek(void* handle, uint64_t frame) {
    auto* stream = static_cast<MidiStream*>(handle);
    if (frame > stream->length) return 0;
    if (frame < stream->position) {
        // Backwards: a fresh synthesiser, so no note of the later part still sounds.
        if (!stream->Start() || !JumpTo(stream, frame)) return 0;
    } else if (frame - stream->position > kRate * 2 &&
               fluid_player_get_status(stream->player) == FLUID_PLAYER_PLAYING) {
        // Far forwards: the player jumps (silencing what sounds) rather than rendering everything between.
        if (!JumpTo(stream, frame)) return 0;
    }
    // The player takes the jump at its next step; the frames up to the exact one are rendered and dropped.
    std::vector<float> scratch(4096 * 2);
    while (stream->position < frame) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(4096, frame - stream->position));
        if (stream->Render(scratch.data(), n) != n) return 0;
    }
    return 1;
}

void Close(void* stream) {
    delete static_cast<MidiStream*>(stream);
}

const OrvoCodecPlugin kPlugin = {ORVO_CODEC_PLUGIN_ABI, "MIDI (FluidSynth)", OpenFile, OpenMemory, Read, Seek, Close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const OrvoCodecPlugin* OrvoCodecPluginEntry() {
    return &kPlugin;
}
