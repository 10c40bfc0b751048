#pragma once
#include <cstdint>
#include <string>

// Writes width x height RGBA pixels, top row first, as an 8-bit RGBA PNG.
// Stands in for the texture subsystem's PNG writer until the player uses it.
bool WritePlayerScreenshotPNG(const std::string& path, int width, int height, const uint8_t* rgba);
