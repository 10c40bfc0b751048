#pragma once
// Writes compressed web containers for tests and the fuzz corpus: the plain
// header, then the LZMA stream (with the real uncompressed size) of a
// directory followed by the files' bytes.
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

struct ContainedFile
{
    std::string name;
    Bytes data;
};

// The directory and the files, each file right after the one before, the
// first at `firstOffset` (0: right after the directory).
Bytes BuildDecompressedData(const std::vector<ContainedFile>& files, uint32_t firstOffset = 0);

// A directory of raw entries (name, offset, size) with nothing after it.
struct RawEntry
{
    std::string name;
    uint32_t offset;
    uint32_t size;
};
Bytes BuildDirectory(const std::vector<RawEntry>& entries);

// The 5 property bytes, the size as 8 little-endian bytes, the compressed data.
Bytes LzmaCompress(const Bytes& data);

struct ContainerHeaderLayout
{
    uint32_t version = 2;
    std::string firstText = "vexel-test";
    std::string secondText = "1";
    uint32_t value = 0;
    uint32_t levelsNeededFirst = 1;
    // Per level: compressed end, uncompressed end.
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    uint32_t padding = 0; // bytes after the fields, inside the header
};
// The header alone; its size and (version 2) the container size given.
Bytes BuildContainerHeader(const ContainerHeaderLayout& layout, uint32_t containerSize);

// Header + LZMA stream of the data. Without levels in the layout, one level
// ends at the end of the data.
Bytes BuildWebContainer(const Bytes& decompressed, const ContainerHeaderLayout& given = ContainerHeaderLayout());

// Bytes that LZMA cannot shrink (a fixed pseudo-random sequence).
Bytes NoiseBytes(size_t count, uint32_t seed);
