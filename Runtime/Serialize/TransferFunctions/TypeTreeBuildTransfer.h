#pragma once
#include <cstring>
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

// Describes an object's serialized layout by adding one TypeTree node per
// field visited. The tree it fills is given at construction.
class TypeTreeBuildTransfer : public TransferBase
{
public:
    TypeTreeBuildTransfer(TypeTree& root, uint32_t options, void* objectBase, int objectSize);

    static constexpr bool IsBuildingTypeTree() { return true; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    // A primitive under an explicit type name ("SInt32" for a field that the
    // stored layout names so, while C++ sees a plain int).
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0);

    void BeginTransfer(const char* name, const char* typeName, void* data, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& size, uint32_t metaFlags);
    void EndArrayTransfer();
    void Align();
    void SetVersion(int version);
    // ORs flags into the node being filled; its later children inherit them.
    void AddMetaFlag(uint32_t flags);

    // The node being filled (callers may set its byte size before ending it).
    TypeTree* GetActiveNode() { return m_Current; }

    template<class T>
    void TransferBasicData(T&) { m_Current->m_ByteSize = int32_t(sizeof(T)); }

    template<class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags = 0);
    template<class Container>
    void TransferSTLStyleSet(Container& data) { TransferSTLStyleArray(data, 0); }
    template<class Container>
    void TransferSTLStyleMap(Container& data) { TransferSTLStyleArray(data, 0); }

    // Reference: "m_FileID" at the reference's storage, "m_PathID" at a temporary.
    bool TransferPPtr(int32_t& instanceID, void* storage);

    // A block of raw bytes whose length only the class knows.
    void TransferTypelessData(unsigned int& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessDataBytes(unsigned int size, void* data) {}

private:
    TypeTree& m_Root;
    TypeTree* m_Current = nullptr;
    char* m_ObjectBase;
    int m_ObjectSize;
    int m_NextIndex = 0;
};

template<class T>
void TypeTreeBuildTransfer::Transfer(T& data, const char* name, uint32_t metaFlags)
{
    typedef SerializeTraits<T> Traits;
    BeginTransfer(name, Traits::GetTypeString(&data), &data, metaFlags);
    if constexpr (Traits::GetNodeFlags() != 0)
        AddMetaFlag(Traits::GetNodeFlags());
    Traits::Transfer(data, *this);
    EndTransfer();
}

template<class T>
void TypeTreeBuildTransfer::TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, &data, metaFlags);
    SerializeTraits<T>::Transfer(data, *this);
    EndTransfer();
}

template<class Container>
void TypeTreeBuildTransfer::TransferSTLStyleArray(Container& data, uint32_t metaFlags)
{
    typedef typename NonConstContainerValueType<typename Container::value_type>::value_type Element;
    int32_t size = int32_t(data.size());
    BeginArrayTransfer("Array", "Array", size, metaFlags);
    // The element is described once, from a temporary.
    Element element{};
    Transfer(element, "data");
    EndArrayTransfer();
}
