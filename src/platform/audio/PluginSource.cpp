#include "platform/audio/PluginSource.h"

#include <sys/stat.h>

#include <algorithm>

namespace orvo::audio {

namespace {

bool Acceptable(const OrvoCodecStreamInfo& info) {
    return info.rate >= 1000 && info.rate <= 384000 && (info.channels == 1 || info.channels == 2);
}

}  // namespace

PluginSource::PluginSource(const OrvoCodecPlugin* plugin, void* stream, const OrvoCodecStreamInfo& info)
    : m_plugin(plugin), m_stream(stream) {
    m_info.rate = info.rate;
    m_info.channels = info.channels;
    m_info.out_channels = info.channels;
    m_info.length = info.length;
    m_info.length_exact = true;
}

PluginSource::~PluginSource() {
    if (m_stream) m_plugin->close(m_stream);
}

std::unique_ptr<PluginSource> PluginSource::OpenFile(const OrvoCodecPlugin* plugin, const std::string& native_path) {
    if (!plugin || !plugin->open_file) return nullptr;
    OrvoCodecStreamInfo info{};
    void* stream = plugin->open_file(native_path.c_str(), &info);
    if (!stream) return nullptr;
    if (!Acceptable(info)) {
        plugin->close(stream);
        return nullptr;
    }
    std::unique_ptr<PluginSource> source(new PluginSource(plugin, stream, info));
    struct stat st {};
    if (::stat(native_path.c_str(), &st) == 0) source->m_file_size = st.st_size;
    return source;
}

std::unique_ptr<PluginSource> PluginSource::OpenMemory(const OrvoCodecPlugin* plugin,
                                                       std::shared_ptr<const std::vector<uint8_t>> data) {
    if (!plugin || !plugin->open_memory || !data || data->empty()) return nullptr;
    OrvoCodecStreamInfo info{};
    void* stream = plugin->open_memory(data->data(), data->size(), &info);
    if (!stream) return nullptr;
    if (!Acceptable(info)) {
        plugin->close(stream);
        return nullptr;
    }
    std::unique_ptr<PluginSource> source(new PluginSource(plugin, stream, info));
    source->m_file_size = static_cast<int64_t>(data->size());
    source->m_memory = std::move(data);
    return source;
}

size_t PluginSource::Read(float* out, size_t frames) {
    if (m_index >= m_info.length) return 0;
    frames = static_cast<size_t>(std::min<uint64_t>(frames, m_info.length - m_index));
    const size_t got = std::min(m_plugin->read(m_stream, out, frames), frames);
    m_index += got;
    if (got < frames) m_info.length = m_index;  // the plug-in ended early: that is the length
    return got;
}

bool PluginSource::Seek(uint64_t frame) {
    if (frame > m_info.length) return false;
    if (!m_plugin->seek(m_stream, frame)) return false;
    m_index = frame;
    return true;
}

}  // namespace orvo::audio
