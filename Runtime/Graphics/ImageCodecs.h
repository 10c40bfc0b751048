#pragma once
#include <cstddef>
#include <cstdint>

class Texture2D;

// Decoders of downloaded or imported image files into a texture's level 0
// (bottom row first). A texture whose size or format differs is initialised
// again (keeping its mip-map flag): PNG gives ARGB32, JPEG RGB24.
bool LoadPNGIntoTexture(Texture2D& texture, const void* data, size_t size);
bool LoadJPEGIntoTexture(Texture2D& texture, const void* data, size_t size);
// JPEG, else PNG, else an 8x8 question-mark picture; then the texture's mip
// maps are rebuilt and it is uploaded. Always true.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const void* data, size_t size);
