#pragma once
// Writes a manager with the engine's binary writer and reads it back with the
// reader, as the player reads its global managers.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Support/TransferTestUtility.h"

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<uint8_t> WriteManager(Object& object)
{
    return TransferTest::WriteObject(object);
}

// True when the read used exactly the given bytes and stayed inside them.
inline bool ReadManager(const std::vector<uint8_t>& bytes, Object& object)
{
    return TransferTest::ReadObject(bytes, object, kReadingFromSerializedFile);
}

inline int32_t Int32At(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

inline void PutInt32(std::vector<uint8_t>& bytes, size_t at, int32_t v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}
