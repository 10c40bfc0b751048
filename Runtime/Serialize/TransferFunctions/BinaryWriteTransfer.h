#pragma once
#include <cstdint>
#include <type_traits>
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

// Writes an object's fields to a writable block cache, in transfer order, in
// the device's byte order.
class BinaryWriteTransfer : public TransferBase
{
public:
    BinaryWriteTransfer() = default;

    // Starts at the beginning of the cache; the user word travels with the options.
    void SetupWrite(CacheBase& cache, uint32_t options, int userData = 0);
    // Releases the block and sets the cache's length to the position reached.
    void EndWrite() { m_Cache.End(); }

    int GetUserData() const { return m_UserData; }
    static constexpr bool IsWriting() { return true; }
    BlockCacheWriter& GetCachedWriter() { return m_Cache; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0) { SerializeTraits<T>::Transfer(data, *this); }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0) { Transfer(data, name, metaFlags); }

    template<class T>
    void TransferBasicData(T& data) { m_Cache.Write(data); }
    void WriteDirect(const void* data, size_t count) { m_Cache.Write(data, count); }
    void Align() { m_Cache.Align(); }

    template<class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags = 0);
    template<class Container>
    void TransferSTLStyleSet(Container& data) { WriteElements(data); }
    template<class Container>
    void TransferSTLStyleMap(Container& data) { WriteElements(data); }

    // Writes the ID (converted when references are file-relative); stores nothing.
    bool TransferPPtr(int32_t& instanceID, void* storage);

    void TransferTypelessData(unsigned int& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessDataBytes(unsigned int size, void* data);

private:
    template<class Container>
    void WriteElements(Container& data);

    BlockCacheWriter m_Cache;
    int m_UserData = 0;
};

template<class Container>
void BinaryWriteTransfer::TransferSTLStyleArray(Container& data, uint32_t metaFlags)
{
    typedef typename Container::value_type Element;
    if constexpr (SerializeTraits<Element>::IsPlainData() && requires { data.data(); })
    {
        int32_t count = int32_t(data.size());
        TransferBasicData(count);
        if (count != 0)
            WriteDirect(static_cast<const void*>(data.data()), size_t(count) * sizeof(Element));
    }
    else
        WriteElements(data);
}

template<class Container>
void BinaryWriteTransfer::WriteElements(Container& data)
{
    typedef typename NonConstContainerValueType<typename Container::value_type>::value_type Element;
    int32_t count = int32_t(data.size());
    TransferBasicData(count);
    for (auto& element : data)
    {
        typedef std::remove_reference_t<decltype(element)> Stored;
        if constexpr (std::is_same_v<Element, Stored>)
            Transfer(element, "data");
        else
        {
            // Keys are const in maps and sets; a copy is written.
            Element copy(element);
            Transfer(copy, "data");
        }
    }
}
