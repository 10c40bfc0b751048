#pragma once
// Round trips through the engine's binary writer and reader, for tests that
// check a class's or a value's stored bytes.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <cstdint>
#include <vector>

namespace TransferTest
{
typedef std::vector<uint8_t> Bytes;

inline void FillCache(BlockMemoryCacher& cache, const Bytes& bytes)
{
    BinaryWriteTransfer writer;
    writer.SetupWrite(cache, 0);
    writer.WriteDirect(bytes.data(), bytes.size());
    writer.EndWrite();
}

// The whole contents of a cache written through any cache type.
inline Bytes WriteObject(Object& object, CacheBase& cache)
{
    BinaryWriteTransfer writer;
    writer.SetupWrite(cache, 0);
    object.VirtualRedirectTransfer(writer);
    writer.EndWrite();
    Bytes bytes(cache.GetFileLength());
    cache.DirectRead(bytes.data(), 0, bytes.size());
    return bytes;
}

inline Bytes WriteObject(Object& object)
{
    BlockMemoryCacher cache;
    return WriteObject(object, cache);
}

// True when the read neither failed nor left or overran any of the bytes.
inline bool ReadObject(const Bytes& bytes, Object& object, uint32_t options = 0)
{
    BlockMemoryCacher cache;
    FillCache(cache, bytes);
    BinaryReadTransfer reader;
    reader.SetupRead(cache, 0, bytes.size(), options);
    object.VirtualRedirectTransfer(reader);
    bool failed = reader.HasReadFailed();
    size_t end = reader.EndRead();
    return !failed && end == bytes.size();
}

template<class T>
Bytes WriteValue(T& value, uint32_t options = 0)
{
    BlockMemoryCacher cache;
    BinaryWriteTransfer writer;
    writer.SetupWrite(cache, options);
    writer.Transfer(value, "value");
    writer.EndWrite();
    return cache.CopyContents();
}

// Reads a value from the bytes; returns the number of bytes consumed.
template<class T>
size_t ReadValue(const Bytes& bytes, T& value, bool* failed = nullptr, uint32_t options = 0)
{
    BlockMemoryCacher cache;
    FillCache(cache, bytes);
    BinaryReadTransfer reader;
    reader.SetupRead(cache, 0, bytes.size(), options);
    reader.Transfer(value, "value");
    if (failed)
        *failed = reader.HasReadFailed();
    return reader.EndRead();
}
} // namespace TransferTest
