#pragma once
// A Source decoded by a codec plug-in (see CodecPlugin.h).
// Threads: one channel's source, used under the library lock only.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/CodecPlugin.h"
#include "platform/audio/Source.h"

namespace orvo::audio {

class PluginSource final : public Source {
  public:
    // nullptr when the plug-in does not take the file or the data.
    static std::unique_ptr<PluginSource> OpenFile(const OrvoCodecPlugin* plugin, const std::string& native_path);
    static std::unique_ptr<PluginSource> OpenMemory(const OrvoCodecPlugin* plugin,
                                                    std::shared_ptr<const std::vector<uint8_t>> data);
    ~PluginSource() override;

    const SourceInfo& Info() const override { return m_info; }
    size_t Read(float* out, size_t frames) override;
    bool Seek(uint64_t frame) override;
    int64_t FileSize() const override { return m_file_size; }

  private:
    PluginSource(const OrvoCodecPlugin* plugin, void* stream, const OrvoCodecStreamInfo& info);

    const OrvoCodecPlugin* m_plugin;
    void* m_stream;
    std::shared_ptr<const std::vector<uint8_t>> m_memory;
    SourceInfo m_info;
    uint64_t m_index = 0;
    int64_t m_file_size = -1;
};

}  // namespace orvo::audio
