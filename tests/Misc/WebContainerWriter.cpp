/*
 * Builds a web container from the inside out: the directory and the files are laid out, that block
 * is compressed, and a header describing the result goes in front. Where a field depends on the
 * size of the piece holding it, the piece is measured first, then built again or patched. Numbers
 * are written high byte first, except the uncompressed size before the LZMA data.
 */
#include "tests/Misc/WebContainerWriter.h"

#include <lzma/LzmaEnc.h>

#include <cstdlib>
#include <stdexcept>

namespace
{
    void* Alloc(void*, size_t size) { return malloc(size); }
    void Free(void*, void* address) { free(address); }
    ISzAlloc gAlloc = {&Alloc, &Free};

    void Put32(Bytes& out, uint32_t value)
    {
        out.push_back(uint8_t(value >> 24));
        out.push_back(uint8_t(value >> 16));
        out.push_back(uint8_t(value >> 8));
        out.push_back(uint8_t(value));
    }

    void PutText(Bytes& out, const std::string& text)
    {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
}

Bytes BuildDirectory(const std::vector<RawEntry>& entries)
{
    Bytes out;
    Put32(out, uint32_t(entries.size()));
    for (const RawEntry& entry : entries)
    {
        PutText(out, entry.name);
        Put32(out, entry.offset);
        Put32(out, entry.size);
    }
    return out;
}

Bytes BuildDecompressedData(const std::vector<ContainedFile>& files, uint32_t firstOffset)
{
    std::vector<RawEntry> entries;
    for (const ContainedFile& file : files)
        entries.push_back({file.name, 0, uint32_t(file.data.size())});
    // The offsets are still zero here, which does not change the size, as each takes four bytes.
    // Files "A" and "B" give 4 + 2 * (2 + 4 + 4) = 24.
    const uint32_t directorySize = uint32_t(BuildDirectory(entries).size());
    uint32_t offset = firstOffset ? firstOffset : directorySize;
    if (offset < directorySize)
        throw std::logic_error("files would overlap the directory");
    for (RawEntry& entry : entries)
    {
        entry.offset = offset;
        offset += entry.size;
    }
    Bytes out = BuildDirectory(entries);
    // Zeros fill the gap up to the first file. `front()` must not be called on an empty list, so
    // without files the data ends with the directory.
    out.resize(entries.empty() ? out.size() : entries.front().offset, 0);
    for (const ContainedFile& file : files)
        out.insert(out.end(), file.data.begin(), file.data.end());
    return out;
}

Bytes LzmaCompress(const Bytes& data)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = 1 << 20;
    // The encoder fails if its output does not fit, and data it cannot shrink comes out slightly
    // longer.
    SizeT destLength = data.size() + data.size() / 2 + 1024;
    Bytes out(13 + destLength);
    SizeT propsSize = LZMA_PROPS_SIZE;
    // `destLength` goes in as the room and comes back as the bytes written. No end mark is asked
    // for, so a reader needs the size field to know where the data stops.
    const SRes result = LzmaEncode(out.data() + 13, &destLength, data.data(), data.size(), &props, out.data(), &propsSize, 0, nullptr, &gAlloc,
                                   &gAlloc);
    if (result != SZ_OK || propsSize != LZMA_PROPS_SIZE)
        throw std::runtime_error("LZMA encoding failed");
    // The real size: readers take the low 32 bits.
    const uint64_t size = data.size();
    for (int i = 0; i < 8; ++i)
        out[5 + size_t(i)] = uint8_t(size >> (8 * i));
    out.resize(13 + destLength);
    return out;
}

Bytes BuildContainerHeader(const ContainerHeaderLayout& layout, uint32_t containerSize)
{
    Bytes out;
    PutText(out, "VexelWeb");
    Put32(out, layout.version);
    PutText(out, layout.firstText);
    PutText(out, layout.secondText);
    Put32(out, layout.value);
    const size_t headerSizeAt = out.size();
    Put32(out, 0);
    Put32(out, layout.levelsNeededFirst);
    Put32(out, uint32_t(layout.levels.size()));
    for (const auto& level : layout.levels)
    {
        Put32(out, level.first);
        Put32(out, level.second);
    }
    if (layout.version >= 2)
        Put32(out, containerSize);
    out.resize(out.size() + layout.padding, 0);
    const uint32_t headerSize = uint32_t(out.size());
    // The size includes the padding, so it is also the offset of the LZMA stream in the container.
    for (int i = 0; i < 4; ++i)
        out[headerSizeAt + size_t(i)] = uint8_t(headerSize >> (24 - 8 * i));
    return out;
}

Bytes BuildWebContainer(const Bytes& decompressed, const ContainerHeaderLayout& given)
{
    ContainerHeaderLayout layout = given;
    const Bytes lzma = LzmaCompress(decompressed);
    if (layout.levels.empty())
        layout.levels.push_back({uint32_t(lzma.size()), uint32_t(decompressed.size())});
    // Measuring with a container size of 0 gives the right length, as the field's width does not
    // depend on its value.
    const uint32_t headerSize = uint32_t(BuildContainerHeader(layout, 0).size());
    Bytes out = BuildContainerHeader(layout, headerSize + uint32_t(lzma.size()));
    out.insert(out.end(), lzma.begin(), lzma.end());
    return out;
}

Bytes NoiseBytes(size_t count, uint32_t seed)
{
    Bytes out(count);
    // A zero state would stay zero through every shift and xor, so seed 0 gives the sequence of
    // seed 1.
    uint32_t state = seed ? seed : 1;
    for (uint8_t& b : out)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = uint8_t(state >> 24);
    }
    return out;
}
