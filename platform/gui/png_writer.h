// PNG files of 32-bit pixel buffers (0x00RRGGBB, rows top to bottom), for snapshots and golden
// images in tests and tools. Not part of the plug-in (it needs libpng). Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes an 8-bit RGB PNG; the file appears only when complete (written to a temporary name,
// then renamed). False, with a message in *error, on failure.
bool writePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string* error = nullptr);

// Reads a PNG of any colour type as 0x00RRGGBB pixels (alpha dropped).
bool readPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels,
             std::string* error = nullptr);
