/*
 * Checks the base addresses of the web services: CheckedBaseAddress accepts only a scheme, host
 * and optional port, and ServiceBaseAddress runs a [Services] key through it and logs a rejected
 * value.
 */
#include "companion/ServiceAddresses.h"

#include <optional>

#include "common/Settings.h"
#include "common/SettingsTable.h"
#include "platform/inet/HttpUrl.h"
#include "platform/kernel/Log.h"

std::string CheckedBaseAddress(std::string_view value) {
    if (value.ends_with('/')) value.remove_suffix(1);
    if (value.empty()) return {};
    const std::optional<orvo::inet::HttpTarget> target = orvo::inet::ParseHttpUrl(value);
    // Nothing may follow the host and port: the parser gives "/" only for an address without a path.
    if (!target || target->path != "/" || value.find_first_of("/?#", value.find("//") + 2) != std::string_view::npos) {
        return {};
    }
    return std::string(value);
}

std::string ServiceBaseAddress(std::string_view key) {
    const std::string value = ReadSetting(orvo::settings::kServices, key);
    std::string base = CheckedBaseAddress(value);
    // An empty or missing value stays silent; only a value that was set and then rejected leaves a
    // log line.
    if (base.empty() && !value.empty()) {
        OrvoLog("web", "[Services] %.*s is not a base address; the service is not asked", static_cast<int>(key.size()),
                key.data());
    }
    return base;
}
