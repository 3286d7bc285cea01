// The library's exported functions: argument checks, the handle tables and the lock around Channel.
// Threads: any thread may call (the UI thread plays, the folder-scan thread measures songs); each
// call takes the library lock (Engine::Mutex) for its whole work except opening and destroying
// decoders, which happen outside it. Init and Free take InitMutex first, then the lock.

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/audio/Bass.h"
#include "platform/audio/Engine.h"
#include "platform/audio/FfmpegSource.h"
#include "platform/audio/PluginSource.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Paths.h"

using orvo::audio::Channel;
using orvo::audio::DueSync;
using orvo::audio::Engine;
using orvo::audio::SetError;

namespace {

// The all-bits-set results that the interface returns as -1 on failure.
constexpr QWORD kBadQword = ~QWORD{0};
constexpr DWORD kBadDword = ~DWORD{0};

// The headless mode (no display, or ORVO_DISPLAY=headless) plays silently; ORVO_AUDIO=null forces
// the silent output and ORVO_AUDIO=sdl forces SDL even then.
bool UseNullOutput(int device) {
    // Device 0 is always silent. Otherwise ORVO_AUDIO decides first, then ORVO_DISPLAY. With
    // neither set, the output is silent only when DISPLAY and WAYLAND_DISPLAY are both unset or
    // empty.
    if (device == 0) return true;
    const char* audio = std::getenv("ORVO_AUDIO");
    if (audio && std::string_view(audio) == "null") return true;
    if (audio && std::string_view(audio) == "sdl") return false;
    const char* display = std::getenv("ORVO_DISPLAY");
    if (display && std::string_view(display) == "headless") return true;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x && *x) && !(wayland && *wayland);
}

// Runs under the lock: the channel or nullptr with BASS_ERROR_HANDLE set.
Channel* Lookup(Engine& engine, DWORD handle) {
    // Before Init or after Free, every handle fails with BASS_ERROR_INIT instead of
    // BASS_ERROR_HANDLE. A found channel sets BASS_OK, and callers that succeed rely on that as
    // their error code.
    Channel* channel = engine.initialised ? engine.FindChannel(handle) : nullptr;
    SetError(channel ? BASS_OK : (engine.initialised ? BASS_ERROR_HANDLE : BASS_ERROR_INIT));
    return channel;
}

// Returns FALSE, which is 0, so the functions that return handles use it too: a handle of 0 means
// failure.
BOOL Fail(int code) {
    SetError(code);
    return FALSE;
}

// The source was opened without the lock, so `initialised` is checked again under it. If Free ran
// in between, the source is dropped and 0 is returned.
HSTREAM AddStream(std::unique_ptr<orvo::audio::Source> source) {
    Engine& engine = Engine::Get();
    std::unique_ptr<orvo::audio::Source> unused;
    HSTREAM handle = 0;
    {
        std::lock_guard lock(engine.Mutex());
        if (!engine.initialised) {
            SetError(BASS_ERROR_INIT);
            unused = std::move(source);  // destroyed outside the lock
        } else {
            handle = engine.NewHandle();
            // The channel takes ownership of the source and is made for the output rate that Init
            // chose.
            engine.channels.emplace(handle, std::make_unique<Channel>(handle, std::move(source), engine.rate));
            engine.NoteDataMoved();
            SetError(BASS_OK);
        }
    }
    return handle;
}

// A channel's position or length (in frames, read by `frames`) in bytes; only BASS_POS_BYTE is
// offered (else BASS_ERROR_NOTAVAIL); -1 on failure.
QWORD FramesAsBytes(DWORD handle, DWORD mode, uint64_t (Channel::*frames)() const) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return kBadQword;
    if (mode != BASS_POS_BYTE) {
        SetError(BASS_ERROR_NOTAVAIL);
        return kBadQword;
    }
    return (channel->*frames)() * channel->BytesPerFrame();
}

// Copies the plugin entry points under the lock so that decoders can be opened with them outside
// it. The modules are never unloaded once accepted, so the pointers stay usable.
std::vector<const OrvoCodecPlugin*> PluginList() {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    std::vector<const OrvoCodecPlugin*> list;
    for (const auto& p : engine.plugins) list.push_back(p.api);
    return list;
}

}  // namespace

// ---- library ----

BOOL BASS_Init(int device, DWORD freq, DWORD /*flags*/, HWND /*win*/, const void* /*dsguid*/) {
    Engine& engine = Engine::Get();
    // InitMutex is held through the whole Init, so two Inits cannot both pass the check. The
    // library lock is let go while the output starts.
    std::lock_guard init_lock(engine.InitMutex());
    {
        std::lock_guard lock(engine.Mutex());
        if (engine.initialised) return Fail(BASS_ERROR_ALREADY);
    }
    if (device < -1) return Fail(BASS_ERROR_DEVICE);
    // A rate outside 8000-192000, such as 0 or 4000, becomes 44100.
    const uint32_t rate = freq >= 8000 && freq <= 192000 ? freq : 44100;
    std::unique_ptr<orvo::audio::Output> output;
    if (!UseNullOutput(device)) {
        std::string error;
        output = orvo::audio::StartSdlOutput(device, rate, &error);
        if (!output) {
            // A chosen device that cannot open is an error. Only the default device falls back to
            // silence.
            if (device >= 1) return Fail(BASS_ERROR_DEVICE);
            // No sound card: the player still runs, silent and in time.
            static bool warned = false;
            // The warning is printed once per process, however many times Init falls back.
            if (!warned) {
                warned = true;
                std::fprintf(stderr, "bass: cannot open the default sound output (%s); playing silently\n",
                             error.c_str());
            }
        }
    }
    // The silent output is used both when it was chosen and when the default device could not
    // open.
    if (!output) output = orvo::audio::StartNullOutput(rate);
    std::lock_guard lock(engine.Mutex());
    engine.output = std::move(output);
    engine.rate = rate;
    engine.initialised = true;
    SetError(BASS_OK);
    return TRUE;
}

BOOL BASS_Free() {
    Engine& engine = Engine::Get();
    std::lock_guard init_lock(engine.InitMutex());
    std::unique_ptr<orvo::audio::Output> output;
    // The channels are swapped out under the lock and destroyed only after the output has stopped,
    // outside the lock, so the decoders close without holding it.
    std::map<DWORD, std::unique_ptr<Channel>> channels;
    {
        std::lock_guard lock(engine.Mutex());
        if (!engine.initialised) return Fail(BASS_ERROR_INIT);
        engine.initialised = false;
        output = std::move(engine.output);
        channels.swap(engine.channels);
        engine.effect_owner.clear();
        engine.freed_tails.clear();
        engine.NoteDataMoved();
    }
    output->Stop();
    output.reset();
    channels.clear();
    SetError(BASS_OK);
    return TRUE;
}

int BASS_ErrorGetCode() {
    return orvo::audio::LastError();
}

HPLUGIN BASS_PluginLoad(const char* file, DWORD /*flags*/) {
    // A null or empty name fails before any file is touched.
    if (!file || !*file) return Fail(BASS_ERROR_FILEOPEN);
    const std::string native = orvo::path::ToNativePath(file);
    Engine& engine = Engine::Get();
    {
        std::lock_guard lock(engine.Mutex());
        for (const auto& p : engine.plugins) {
            // The check compares native paths. A second load of the same module fails with
            // BASS_ERROR_ALREADY and does not return the first handle.
            if (p.path == native) return Fail(BASS_ERROR_ALREADY);
        }
    }
    // The module stays loaded for the life of the process: streams may still use its decoder.
    void* module = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return Fail(BASS_ERROR_FILEOPEN);
    auto entry = reinterpret_cast<OrvoCodecPluginEntryFn>(::dlsym(module, "OrvoCodecPluginEntry"));
    const OrvoCodecPlugin* api = entry ? entry() : nullptr;
    // The module must report the expected ABI and give read, seek and close. Only a rejected
    // module is closed again.
    if (!api || api->abi != ORVO_CODEC_PLUGIN_ABI || !api->read || !api->seek || !api->close) {
        ::dlclose(module);
        return Fail(BASS_ERROR_FILEFORM);
    }
    std::lock_guard lock(engine.Mutex());
    const HPLUGIN handle = engine.NewHandle();
    engine.plugins.push_back(orvo::audio::LoadedPlugin{handle, native, api});
    SetError(BASS_OK);
    return handle;
}

BOOL BASS_PluginFree(HPLUGIN handle) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    auto& plugins = engine.plugins;
    // Handle 0 clears the whole list. Freeing removes list entries only, with no dlclose, so
    // decoders already made keep their code.
    if (handle == 0) {
        plugins.clear();
        SetError(BASS_OK);
        return TRUE;
    }
    auto it = std::find_if(plugins.begin(), plugins.end(), [&](const auto& p) { return p.handle == handle; });
    if (it == plugins.end()) return Fail(BASS_ERROR_HANDLE);
    plugins.erase(it);
    SetError(BASS_OK);
    return TRUE;
}

float BASS_GetCPU() {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    if (!engine.initialised) {
        SetError(BASS_ERROR_INIT);
        return -1.0f;
    }
    SetError(BASS_OK);
    return engine.output->Cpu();
}

float BASS_GetVolume() {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    if (!engine.initialised) {
        SetError(BASS_ERROR_INIT);
        return -1.0f;
    }
    SetError(BASS_OK);
    // A fixed 1 whenever the library is initialised.
    return 1.0f;
}

// ---- streams ----

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
    {
        Engine& engine = Engine::Get();
        std::lock_guard lock(engine.Mutex());
        // Checked first so that nothing is opened or decoded before Init. AddStream checks again
        // under the lock.
        if (!engine.initialised) return Fail(BASS_ERROR_INIT);
    }
    if (!file) return Fail(BASS_ERROR_FILEOPEN);
    const orvo::audio::LengthWait wait =
        (flags & BASS_STREAM_PRESCAN) ? orvo::audio::LengthWait::kWhole : orvo::audio::LengthWait::kShort;
    std::unique_ptr<orvo::audio::Source> source;
    if (mem) {
        // The caller's block may go away: the stream keeps its own copy.
        if (length == 0 || length > (QWORD{1} << 40)) return Fail(BASS_ERROR_ILLPARAM);
        const auto* bytes = static_cast<const uint8_t*>(file) + offset;
        auto data = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + length);
        // The memory copy is shared: FFmpeg and every plugin tried are given the same buffer.
        source = orvo::audio::FfmpegSource::OpenMemory(data, "", wait);
        // Plugins are tried in load order only when FFmpeg fails; the empty list skips the loop
        // when FFmpeg succeeded.
        for (const OrvoCodecPlugin* plugin : source ? std::vector<const OrvoCodecPlugin*>{} : PluginList()) {
            source = orvo::audio::PluginSource::OpenMemory(plugin, data);
            if (source) break;
        }
        if (!source) return Fail(BASS_ERROR_FILEFORM);
    } else {
        const auto* path = static_cast<const char*>(file);
        if (!*path) return Fail(BASS_ERROR_FILEOPEN);
        const std::string native = orvo::path::ToNativePath(path);
        struct stat st {};
        // Only regular files pass; a missing path, a directory or a device fails with
        // BASS_ERROR_FILEOPEN.
        if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail(BASS_ERROR_FILEOPEN);
        source = orvo::audio::FfmpegSource::OpenFile(native, offset, wait);
        // Plugins are only given whole files, so with an offset FFmpeg is the only decoder tried.
        if (!source && offset == 0) {
            for (const OrvoCodecPlugin* plugin : PluginList()) {
                source = orvo::audio::PluginSource::OpenFile(plugin, native);
                if (source) break;
            }
        }
        if (!source) return Fail(BASS_ERROR_FILEFORM);
    }
    return AddStream(std::move(source));
}

BOOL OrvoBassStopPrescans(BOOL stop) {
    // Any non-zero BOOL counts as stop.
    orvo::audio::FfmpegSource::StopWholeWalkWaits(stop != FALSE);
    SetError(BASS_OK);
    return TRUE;
}

HSTREAM BASS_StreamCreateURL(const char* /*url*/, DWORD /*offset*/, DWORD /*flags*/, DOWNLOADPROC* /*proc*/,
                             void* /*user*/) {
    return Fail(BASS_ERROR_NOTAVAIL);
}

BOOL BASS_StreamFree(HSTREAM handle) {
    Engine& engine = Engine::Get();
    std::unique_ptr<Channel> channel;
    std::vector<DueSync> due;
    {
        std::lock_guard lock(engine.Mutex());
        if (!Lookup(engine, handle)) return FALSE;
        channel = engine.TakeChannel(handle);
        // The FREE syncs are collected under the lock and called after it is let go, as syncs must
        // run outside the lock.
        due = channel->FreeSyncs();
        engine.output->Wake();  // its fade-out
        engine.NoteDataMoved();
    }
    orvo::audio::RunSyncs(due);
    channel.reset();  // closes the decoder outside the lock
    SetError(BASS_OK);
    return TRUE;
}

BOOL BASS_MusicFree(HMUSIC /*handle*/) {
    return Fail(BASS_ERROR_HANDLE);
}

QWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return kBadQword;
    int64_t value = -1;
    // Modes other than BASS_FILEPOS_CURRENT and BASS_FILEPOS_END leave -1, so they fail with
    // BASS_ERROR_NOTAVAIL.
    if (mode == BASS_FILEPOS_CURRENT) value = channel->GetSource().FilePosition();
    if (mode == BASS_FILEPOS_END) value = channel->GetSource().FileSize();
    if (value < 0) {
        SetError(BASS_ERROR_NOTAVAIL);
        return kBadQword;
    }
    return static_cast<QWORD>(value);
}

// ---- transport ----

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return FALSE;
    channel->Play(restart != FALSE);
    // Decode ahead now, so the output has something at its next callback.
    if (const uint32_t ahead = engine.output->Prefill()) channel->Fill(ahead);
    // Wakes the output so that it picks up the newly playing channel.
    engine.output->Wake();
    engine.NoteDataMoved();
    return TRUE;
}

BOOL BASS_ChannelPause(DWORD handle) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return FALSE;
    // A paused channel gives BASS_ERROR_ALREADY. A channel that Pause refuses, one that is not
    // playing, gives BASS_ERROR_NOPLAY.
    if (channel->ActiveState() == BASS_ACTIVE_PAUSED) return Fail(BASS_ERROR_ALREADY);
    if (!channel->Pause()) return Fail(BASS_ERROR_NOPLAY);
    engine.output->Wake();  // the fade-out
    engine.NoteDataMoved();
    return TRUE;
}

BOOL BASS_ChannelStop(DWORD handle) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return FALSE;
    channel->Stop();
    engine.output->Wake();  // the fade-out
    engine.NoteDataMoved();
    return TRUE;
}

DWORD BASS_ChannelIsActive(DWORD handle) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    // A bad handle reads as stopped; only the error code tells it apart.
    return channel ? channel->ActiveState() : BASS_ACTIVE_STOPPED;
}

// ---- positions ----

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
    return FramesAsBytes(handle, mode, &Channel::Position);
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return FALSE;
    if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_NOTAVAIL);
    // Byte positions round down to a frame: byte 10 at 4 bytes per frame is frame 2.
    if (!channel->SetPosition(pos / channel->BytesPerFrame())) return Fail(BASS_ERROR_POSITION);
    if (channel->IsPlaying()) {
        // Decoding ahead is done only for a playing channel; a paused or stopped one just moves.
        if (const uint32_t ahead = engine.output->Prefill()) channel->Fill(ahead);
    }
    engine.output->Wake();  // the fade-out of the old place
    engine.NoteDataMoved();
    return TRUE;
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
    return FramesAsBytes(handle, mode, &Channel::Length);
}

QWORD OrvoBassExactLength(DWORD handle) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return kBadQword;
    // Length() reads Info() first, which takes in a walk that has ended since.
    const uint64_t frames = channel->Length();
    if (!channel->Info().length_exact) {
        SetError(BASS_ERROR_NOTAVAIL);
        return kBadQword;
    }
    return frames * channel->BytesPerFrame();
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return -1.0;
    // At the original rate: the speed changes how fast bytes are heard, not what they mean.
    return static_cast<double>(pos) / (static_cast<double>(channel->Info().rate) * channel->BytesPerFrame());
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return kBadQword;
    // Written as !(pos >= 0.0) so that NaN is refused along with negative values.
    if (!(pos >= 0.0) || pos > 1e12) {
        SetError(BASS_ERROR_ILLPARAM);
        return kBadQword;
    }
    // The 1e-9 keeps a product meant to be whole, but computed just under it, from flooring one
    // frame short.
    const auto frames = static_cast<QWORD>(std::floor(pos * channel->Info().rate + 1e-9));
    return frames * channel->BytesPerFrame();
}

// ---- analysis ----

DWORD BASS_ChannelGetLevel(DWORD handle) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return kBadDword;
    // A paused or stopped channel has no level and returns all bits set.
    if (!channel->IsPlaying()) {
        SetError(BASS_ERROR_NOPLAY);
        return kBadDword;
    }
    return channel->Level();
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return kBadDword;
    // Only a stopped channel is refused, so a paused channel still gives the data last heard.
    if (channel->ActiveState() == BASS_ACTIVE_STOPPED) {
        SetError(BASS_ERROR_NOPLAY);
        return kBadDword;
    }
    const DWORD result = channel->GetData(buffer, length);
    // The channel reports a request it cannot serve as all bits set, which is turned into
    // BASS_ERROR_ILLPARAM here.
    if (result == kBadDword) SetError(BASS_ERROR_ILLPARAM);
    return result;
}

// ---- attributes ----

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return FALSE;
    // The null check comes after the handle check, so a bad handle reports its own error first.
    if (!value) return Fail(BASS_ERROR_ILLPARAM);
    if (attrib == BASS_ATTRIB_FREQ) {
        *value = channel->Frequency();
    } else if (attrib == BASS_ATTRIB_VOL) {
        *value = channel->Volume();
    } else {
        return Fail(BASS_ERROR_ILLTYPE);
    }
    return TRUE;
}

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return FALSE;
    bool ok;
    if (attrib == BASS_ATTRIB_FREQ) {
        ok = channel->SetFrequency(value);
    } else if (attrib == BASS_ATTRIB_VOL) {
        ok = channel->SetVolume(value);
    } else {
        return Fail(BASS_ERROR_ILLTYPE);
    }
    // The channel decides the accepted ranges. A refused value gives BASS_ERROR_ILLPARAM.
    return ok ? TRUE : Fail(BASS_ERROR_ILLPARAM);
}

BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return FALSE;
    if (attrib != BASS_ATTRIB_FREQ && attrib != BASS_ATTRIB_VOL) return Fail(BASS_ERROR_ILLTYPE);
    // The slide is timed on the kernel clock from now, and the output is woken so that it starts
    // applying it.
    if (!channel->Slide(attrib, value, time, orvo::clock::NowMs())) return Fail(BASS_ERROR_ILLPARAM);
    engine.output->Wake();
    return TRUE;
}

const char* BASS_ChannelGetTags(DWORD handle, DWORD tags) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return nullptr;
    const std::string& id3 = channel->GetSource().Id3v1();
    if (tags != BASS_TAG_ID3 || id3.empty()) {
        SetError(BASS_ERROR_NOTAVAIL);
        return nullptr;
    }
    return id3.data();  // valid while the channel lives
}

// ---- effects ----

HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return 0;
    if (type != BASS_FX_DX8_PARAMEQ && type != BASS_FX_DX8_REVERB) return Fail(BASS_ERROR_ILLTYPE);
    // Effect handles come from the same counter as stream and sync handles. effect_owner maps each
    // effect to its channel so that the FX calls can find it from the effect handle alone.
    const HFX fx = engine.NewHandle();
    channel->AddEffect(fx, type, priority);
    engine.effect_owner[fx] = handle;
    return fx;
}

BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return FALSE;
    if (!channel->RemoveEffect(fx)) return Fail(BASS_ERROR_HANDLE);
    // The channel's own removal comes first, so a handle that belongs to another channel fails and
    // keeps its map entry.
    engine.effect_owner.erase(fx);
    return TRUE;
}

namespace {

orvo::audio::Effect* LookupEffect(Engine& engine, HFX fx) {
    // Goes from the effect handle to its owning channel, then to the effect. A break in any link,
    // or a library that is not initialised, gives BASS_ERROR_HANDLE.
    auto it = engine.initialised ? engine.effect_owner.find(fx) : engine.effect_owner.end();
    Channel* channel = it == engine.effect_owner.end() ? nullptr : engine.FindChannel(it->second);
    orvo::audio::Effect* effect = channel ? channel->FindEffect(fx) : nullptr;
    SetError(effect ? BASS_OK : BASS_ERROR_HANDLE);
    return effect;
}

}  // namespace

BOOL BASS_FXSetParameters(HFX handle, const void* params) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    orvo::audio::Effect* effect = LookupEffect(engine, handle);
    if (!effect) return FALSE;
    // A refused record leaves the previous parameters in force.
    return effect->SetParameters(params) ? TRUE : Fail(BASS_ERROR_ILLPARAM);
}

BOOL BASS_FXGetParameters(HFX handle, void* params) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    orvo::audio::Effect* effect = LookupEffect(engine, handle);
    if (!effect) return FALSE;
    // The handle is checked before the buffer, so a bad effect handle reports BASS_ERROR_HANDLE
    // even with a null buffer.
    if (!params) return Fail(BASS_ERROR_ILLPARAM);
    effect->GetParameters(params);
    return TRUE;
}

// ---- syncs ----

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return 0;
    // The kind is in the low 24 bits. The MIXTIME and ONETIME flag bits stay in `type`, which
    // reaches AddSync whole.
    const DWORD kind = type & 0xFFFFFF;
    if (!proc || (kind != BASS_SYNC_END && kind != BASS_SYNC_SLIDE && kind != BASS_SYNC_FREE)) {
        return Fail(BASS_ERROR_ILLTYPE);
    }
    const HSYNC sync = engine.NewHandle();
    channel->AddSync(sync, type, param, proc, user);
    return sync;
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    Channel* channel = Lookup(engine, handle);
    if (!channel) return FALSE;
    if (!channel->RemoveSync(sync)) return Fail(BASS_ERROR_HANDLE);
    return TRUE;
}

BOOL OrvoBassWatchData(void (*proc)(void* user), void* user) {
    Engine& engine = Engine::Get();
    std::lock_guard lock(engine.Mutex());
    // The watch is called only under this same lock, so once this assignment is done and the lock
    // is let go, no call of the old watch can still be running. Removing the watch also clears its
    // user value.
    engine.data_watch = proc;
    engine.data_watch_user = proc ? user : nullptr;
    SetError(BASS_OK);
    return TRUE;
}
