#pragma once
#include <cstdint>
#include <type_traits>
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

// Reads an object's fields from a stream of a block cache, in transfer order,
// in the device's byte order.
class BinaryReadTransfer : public TransferBase
{
public:
    BinaryReadTransfer() = default;

    // Reads the bytes [position, position + size) of the cache.
    void SetupRead(CacheBase& cache, size_t position, size_t size, uint32_t options);
    // Releases the block and returns the absolute position reached.
    size_t EndRead() { return m_Cache.End(); }

    // The file's images (any of them may be null); copied in by the file.
    void SetResourceImages(ResourceImage* const images[kResourceImageCount]);
    // The next array transfer takes its data from that image.
    void SetActiveResourceImage(ResourceImageKind kind) { m_ActiveResourceImage = m_ResourceImages[kind]; m_HasActiveResourceImage = true; }
    bool HasActiveResourceImage() const { return m_HasActiveResourceImage; }
    // The file being read came with an image of that kind.
    bool HasResourceImage(ResourceImageKind kind) const { return m_ResourceImages[kind] != nullptr; }
    // The active image's bytes [offset, offset + size), or null with a message.
    const uint8_t* GetResourceImageData(uint32_t offset, uint32_t size);
    void GetResourceImageReference(uint32_t offset, uint32_t size, ResourceImageReference& out);

    static constexpr bool IsReading() { return true; }

    BlockCacheReader& GetCachedReader() { return m_Cache; }
    // A read went outside the data or a count was refused.
    bool HasReadFailed() const { return m_Cache.IsOutOfBounds(); }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0) { SerializeTraits<T>::Transfer(data, *this); }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0) { Transfer(data, name, metaFlags); }

    template<class T>
    void TransferBasicData(T& data) { m_Cache.Read(data); }
    // A stored byte other than 0 or 1 copied into a bool is not a valid bool:
    // damaged data must read as true, not as an undefined value.
    void TransferBasicData(bool& data)
    {
        uint8_t byte = 0;
        m_Cache.Read(byte);
        data = byte != 0;
    }
    void ReadDirect(void* destination, size_t count) { m_Cache.ReadDirect(destination, count); }
    void Align() { m_Cache.Align(); }

    template<class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags = 0);
    template<class Container>
    void TransferSTLStyleSet(Container& data);
    template<class Container>
    void TransferSTLStyleMap(Container& data);

    // Stores the ID read (converted when references are file-relative).
    bool TransferPPtr(int32_t& instanceID, void* storage);

    void TransferTypelessData(unsigned int& size, const char* name, uint32_t metaFlags = 0);
    // Reads size bytes into data, or skips them when data is null, then aligns.
    void TransferTypelessDataBytes(unsigned int size, void* data);

    // Reads an array count and checks that the data left can hold that many
    // elements of at least minimumElementSize bytes; a count that cannot be
    // marks the reader failed and gives -1.
    int32_t ReadArrayCount(int minimumElementSize);
    // Reads ri_size and ri_offset and returns the image bytes (or null); clears
    // the active image.
    const uint8_t* ReadResourceImageArray(uint32_t elementSize, uint32_t& count);

private:

    BlockCacheReader m_Cache;
    ResourceImage* m_ActiveResourceImage = nullptr;
    bool m_HasActiveResourceImage = false;
    ResourceImage* m_ResourceImages[kResourceImageCount] = {nullptr, nullptr, nullptr};
};

template<class Container>
void BinaryReadTransfer::TransferSTLStyleArray(Container& data, uint32_t metaFlags)
{
    typedef typename Container::value_type Element;
    typedef SerializeTraits<Element> Traits;
    // Bools go one by one, through the byte check of TransferBasicData.
    constexpr bool kContiguousPlain = Traits::IsPlainData() && !std::is_same_v<Element, bool> && requires { data.data(); };

    if (m_HasActiveResourceImage)
    {
        uint32_t count = 0;
        const uint8_t* bytes = ReadResourceImageArray(uint32_t(sizeof(Element)), count);
        if constexpr (kContiguousPlain)
        {
            if (bytes != nullptr)
            {
                data.resize(count);
                if (count != 0)
                    std::memcpy(static_cast<void*>(data.data()), bytes, size_t(count) * sizeof(Element));
            }
        }
        return;
    }

    int32_t count = ReadArrayCount(Traits::GetMinimumSerializedSize());
    if (count < 0)
    {
        data.clear();
        return;
    }
    data.resize(size_t(count));
    if constexpr (kContiguousPlain)
    {
        if (count != 0)
            ReadDirect(static_cast<void*>(data.data()), size_t(count) * sizeof(Element));
    }
    else
    {
        for (Element& element : data)
            Transfer(element, "data");
    }
}

template<class Container>
void BinaryReadTransfer::TransferSTLStyleSet(Container& data)
{
    typedef typename Container::value_type Element;
    int32_t count = ReadArrayCount(SerializeTraits<Element>::GetMinimumSerializedSize());
    data.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        Element element{};
        Transfer(element, "data");
        data.insert(std::move(element));
    }
}

template<class Container>
void BinaryReadTransfer::TransferSTLStyleMap(Container& data)
{
    typedef std::pair<typename Container::key_type, typename Container::mapped_type> Pair;
    int32_t count = ReadArrayCount(SerializeTraits<Pair>::GetMinimumSerializedSize());
    data.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        Pair element{};
        Transfer(element, "data");
        data.insert(std::move(element));
    }
}
