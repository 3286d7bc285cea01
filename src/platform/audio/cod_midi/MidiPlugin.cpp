// cod_midi.so: the codec plug-in for standard MIDI files, synthesised by FluidSynth with a General
// MIDI sound font (Debian's TimGM6mb, or the one ORVO_SOUNDFONT names). FluidSynth and its libraries
// (about 1.3 MB resident) are loaded by the first MIDI file rather than with the plug-in, which the
// player loads at start; when they cannot be loaded, one line goes to the diagnostics log and MIDI
// files are refused as files of no known format.
// Threads: each stream is used by one caller at a time (the audio library's lock); streams share
// nothing but the FluidSynth functions and its log settings, set once.

#include <fluidsynth.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/CodecPlugin.h"
#include "platform/audio/cod_midi/SmfTiming.h"
#include "platform/kernel/LibraryBinder.h"
#include "platform/kernel/Log.h"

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

// FluidSynth's name with the major version of its ABI (FluidSynth 2.2 and later).
constexpr char kFluidSynthLibrary[] = "libfluidsynth.so.3";

struct FluidApi {
    decltype(&::fluid_set_log_function) set_log_function;
    decltype(&::new_fluid_settings) new_settings;
    decltype(&::delete_fluid_settings) delete_settings;
    decltype(&::fluid_settings_setint) settings_setint;
    decltype(&::fluid_settings_setnum) settings_setnum;
    decltype(&::fluid_settings_setstr) settings_setstr;
    decltype(&::new_fluid_synth) new_synth;
    decltype(&::delete_fluid_synth) delete_synth;
    decltype(&::fluid_synth_sfload) synth_sfload;
    decltype(&::fluid_synth_write_float) synth_write_float;
    decltype(&::new_fluid_player) new_player;
    decltype(&::delete_fluid_player) delete_player;
    decltype(&::fluid_player_add_mem) player_add_mem;
    decltype(&::fluid_player_play) player_play;
    decltype(&::fluid_player_seek) player_seek;
    decltype(&::fluid_player_get_status) player_get_status;
};

// The functions, bound by the first call (FluidSynth's own log quietened); nullptr when FluidSynth
// cannot be loaded. The library stays loaded, as LibraryBinder's do.
const FluidApi* Fluid() {
    static const FluidApi* const api = []() -> const FluidApi* {
        orvo::kernel::LibraryBinder fluid(kFluidSynthLibrary);
        static FluidApi bound;
        fluid.Bind(bound.set_log_function, "fluid_set_log_function");
        fluid.Bind(bound.new_settings, "new_fluid_settings");
        fluid.Bind(bound.delete_settings, "delete_fluid_settings");
        fluid.Bind(bound.settings_setint, "fluid_settings_setint");
        fluid.Bind(bound.settings_setnum, "fluid_settings_setnum");
        fluid.Bind(bound.settings_setstr, "fluid_settings_setstr");
        fluid.Bind(bound.new_synth, "new_fluid_synth");
        fluid.Bind(bound.delete_synth, "delete_fluid_synth");
        fluid.Bind(bound.synth_sfload, "fluid_synth_sfload");
        fluid.Bind(bound.synth_write_float, "fluid_synth_write_float");
        fluid.Bind(bound.new_player, "new_fluid_player");
        fluid.Bind(bound.delete_player, "delete_fluid_player");
        fluid.Bind(bound.player_add_mem, "fluid_player_add_mem");
        fluid.Bind(bound.player_play, "fluid_player_play");
        fluid.Bind(bound.player_seek, "fluid_player_seek");
        fluid.Bind(bound.player_get_status, "fluid_player_get_status");
        if (!fluid.Ok()) {
            OrvoLog("audio", "no MIDI: FluidSynth could not be loaded (%s); MIDI files are refused",
                    fluid.Error().c_str());
            return nullptr;
        }
        // FluidSynth's messages would go to the terminal; failures are reported through the results.
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            bound.set_log_function(level, nullptr, nullptr);
        }
        return &bound;
    }();
    return api;
}

struct MidiStream {
    // A constructor of its own: clang before 16 has no parenthesised aggregate initialisation.
    explicit MidiStream(const FluidApi& api) : fluid(api) {}

    const FluidApi& fluid;
    std::vector<uint8_t> bytes;
    orvo::midi::SmfTiming timing;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    uint64_t length = 0;  // frames
    uint64_t position = 0;

    ~MidiStream() { Close(); }

    void Close() {
        if (player) fluid.delete_player(player);
        if (synth) fluid.delete_synth(synth);
        if (settings) fluid.delete_settings(settings);
        player = nullptr;
        synth = nullptr;
        settings = nullptr;
    }

    // A fresh synthesiser playing from the start.
    bool Start() {
        Close();
        settings = fluid.new_settings();
        if (!settings) return false;
        fluid.settings_setnum(settings, "synth.sample-rate", kRate);
        fluid.settings_setint(settings, "synth.cpu-cores", 1);
        fluid.settings_setint(settings, "synth.lock-memory", 0);
        fluid.settings_setint(settings, "synth.threadsafe-api", 0);
        // The player follows the samples we render, not a clock of its own.
        fluid.settings_setstr(settings, "player.timing-source", "sample");
        synth = fluid.new_synth(settings);
        if (!synth) return false;
        const std::string font = SoundFontPath();
        if (font.empty() || fluid.synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) return false;
        player = fluid.new_player(synth);
        if (!player) return false;
        if (fluid.player_add_mem(player, bytes.data(), bytes.size()) != FLUID_OK) return false;
        if (fluid.player_play(player) != FLUID_OK) return false;
        position = 0;
        return true;
    }

    size_t Render(float* out, size_t frames) {
        frames = static_cast<size_t>(std::min<uint64_t>(frames, length - std::min(length, position)));
        size_t done = 0;
        while (done < frames) {
            const int n = static_cast<int>(std::min<size_t>(frames - done, 4096));
            float* at = out + done * 2;
            if (fluid.synth_write_float(synth, n, at, 0, 2, at, 1, 2) != FLUID_OK) break;
            done += static_cast<size_t>(n);
        }
        position += done;
        return done;
    }
};

void* Open(std::vector<uint8_t> bytes, OrvoCodecStreamInfo* info) {
    auto timing = orvo::midi::SmfTiming::Parse(bytes.data(), bytes.size());
    if (!timing) return nullptr;
    const FluidApi* fluid = Fluid();
    if (!fluid) return nullptr;
    auto stream = std::make_unique<MidiStream>(*fluid);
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
    if (stream->fluid.player_seek(stream->player, ticks) != FLUID_OK) {
        // A player that has not run yet has not read its file: one step of rendering reads it.
        std::vector<float> scratch(64 * 2);
        if (stream->position != 0 || stream->Render(scratch.data(), 64) != 64) return false;
        if (stream->fluid.player_seek(stream->player, ticks) != FLUID_OK) return false;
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
               stream->fluid.player_get_status(stream->player) == FLUID_PLAYER_PLAYING) {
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
