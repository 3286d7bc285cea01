#include "platform/audio/Engine.h"

#include <algorithm>

namespace orvo::audio {

namespace {
// Initial-exec: the library is loaded at run time, and its few bytes of thread storage come from the
// space the loader keeps for such libraries, so no access goes through __tls_get_addr (whose dynamic
// blocks the leak checker's thread scan misreads).
[[gnu::tls_model("initial-exec")]] thread_local int t_error = BASS_OK;
}  // namespace

void SetError(int code) {
    t_error = code;
}
int LastError() {
    return t_error;
}

Engine& Engine::Get() {
    // Never destroyed: the output's threads may still call in while the process exits.
    static Engine* engine = new Engine();
    return *engine;
}

DWORD Engine::NewHandle() {
    return m_next_handle.fetch_add(1) + 1;
}

Channel* Engine::FindChannel(DWORD handle) {
    auto it = channels.find(handle);
    return it == channels.end() ? nullptr : it->second.get();
}

std::unique_ptr<Channel> Engine::TakeChannel(DWORD handle) {
    auto it = channels.find(handle);
    if (it == channels.end()) return nullptr;
    std::unique_ptr<Channel> channel = std::move(it->second);
    channels.erase(it);
    for (HFX fx : channel->EffectHandles()) effect_owner.erase(fx);
    if (std::vector<float> tail = channel->TakeTail(); !tail.empty()) freed_tails.push_back({std::move(tail), 0});
    return channel;
}

void Engine::FillPlaying(uint32_t frames) {
    for (auto& [handle, channel] : channels) {
        if (channel->IsPlaying()) channel->Fill(frames);
    }
}

void Engine::MixPlaying(float* out, uint32_t frames) {
    for (FreedTail& tail : freed_tails) {
        const size_t n = std::min<size_t>(static_cast<size_t>(frames) * 2, tail.samples.size() - tail.played);
        for (size_t i = 0; i < n; ++i) out[i] += tail.samples[tail.played + i];
        tail.played += n;
    }
    std::erase_if(freed_tails, [](const FreedTail& tail) { return tail.played == tail.samples.size(); });
    bool moved = false;
    for (auto& [handle, channel] : channels) {
        // Only a playing channel's audible position moves as it is mixed.
        moved = moved || channel->IsPlaying();
        channel->Mix(out, frames);
    }
    if (mix_tap) mix_tap(out, frames);
    if (moved) NoteDataMoved();
}

void Engine::Tick(uint64_t now_ms, std::vector<DueSync>* due) {
    for (auto& [handle, channel] : channels) channel->Tick(now_ms, due);
}

bool Engine::NeedsOutput() const {
    if (!freed_tails.empty()) return true;
    return std::any_of(channels.begin(), channels.end(), [](const auto& entry) { return entry.second->NeedsOutput(); });
}

void RunSyncs(const std::vector<DueSync>& due) {
    for (const DueSync& s : due) {
        if (s.proc) s.proc(s.handle, s.channel, s.data, s.user);
    }
}

}  // namespace orvo::audio
