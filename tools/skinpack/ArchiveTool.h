#pragma once
// Listing and extracting the entries of a skin archive (any archive, also a damaged or foreign one).

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "framework/SkinArchive.h"

namespace orvo::skinpack {

// One line per record: index, stored bytes, file bytes ("damaged" when the data does not unpack),
// keys and the name in UTF-8.
void ListArchive(const SkinArchive& archive, std::ostream& out);

// The native relative path an entry is extracted to ("\icons\logo.png" -> "icons/logo.png"), or
// nullopt for a name that could leave the folder or is not a path (empty, "." or ".." components).
std::optional<std::filesystem::path> EntryPath(std::string_view cp936_name);

// Writes every record's file bytes below the folder; records that do not unpack or whose names are
// refused are skipped and counted in `skipped`. False with a message when a file cannot be written.
bool ExtractArchive(const SkinArchive& archive, const std::filesystem::path& folder, int& skipped, std::string& error);

}  // namespace orvo::skinpack
