#pragma once
// Pictures made by the tests themselves: PNG files of solid or painted pixels, .ico files of PNG
// images, and small skin archives written to a temporary program folder.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/Bytes.h"

namespace orvo::test {

// Straight (not premultiplied) 0xAARRGGBB per pixel, rows top-down.
using PixelFn = std::function<std::uint32_t(int x, int y)>;

orvo::Bytes MakePng(int width, int height, const PixelFn& pixel);
orvo::Bytes SolidPng(int width, int height, std::uint32_t argb);

struct IcoEntry {
    int width;  // the directory's width byte (0 stands for 256)
    orvo::Bytes png;
};
orvo::Bytes MakeIco(const std::vector<IcoEntry>& entries);

// An archive of (UTF-8 entry name, file bytes) records at folder/Bin/res/index.skn.
void WriteSkinArchive(const std::string& folder, const std::vector<std::pair<std::string, orvo::Bytes>>& files);

// A fresh empty folder below the system's temporary folder.
std::string MakeTempFolder(const std::string& tag);

}  // namespace orvo::test
