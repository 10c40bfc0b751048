#pragma once
#include <cstdint>
#include <string>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Conversions between instance IDs and file references; they ask the
// persistent manager and answer 0 / (0, 0) / null without one.

// Dereferencing: 0 gives null, an object in memory is returned, a negative ID
// gives null, anything else is loaded through the persistent manager
// (BaseObject.h).
Object* ResolveReferenceInstanceID(SInt32 instanceID);

// Null for an ID below 1; otherwise the persistent manager's main-thread load.
Object* LoadPersistentObject(int instanceID);
// Relative to the file being read: path ID 0 gives 0, file ID 0 means that
// file, any other file ID is one of its externals (an unknown one gives 0).
int FileAndPathIDToInstanceID(int fileID, int pathID);
// (0, 0) for an object that is not persistent; relative to the file being written.
void InstanceIDToFileAndPathID(int instanceID, int& fileID, int& pathID);
// The main thread dereferences; other threads look the map up under the lock
// and fall back to the persistent manager's thread-safe load.
Object* ResolveInstanceIDAnyThread(int instanceID);
// In memory, or its file is loaded, holds it, and its class can be made.
bool IsObjectAvailable(int instanceID);

// Reference to a persistent object: in memory an instance ID, in a file a
// (m_FileID, m_PathID) pair.
template<class T>
class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(int instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}
    template<class U>
    PPtr(const PPtr<U>& other) requires std::is_base_of_v<T, U> : m_InstanceID(other.GetInstanceID()) {}

    PPtr& operator=(const T* object)
    {
        m_InstanceID = object ? object->GetInstanceID() : 0;
        return *this;
    }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // An object of another class than T gives null (and an error).
    T* Dereference() const
    {
        return static_cast<T*>(CheckReferencedClass(ResolveReferenceInstanceID(m_InstanceID), T::GetClassIDStatic()));
    }
    operator T*() const { return Dereference(); }
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

    // "PPtr<" + registered class name + ">", built once per class.
    static const char* GetTypeString()
    {
        static const std::string typeString = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return typeString.c_str();
    }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr int GetMinimumSerializedSize() { return 8; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID, &m_InstanceID); }

private:
    int32_t m_InstanceID = 0;
};

template<class T>
class CachedPPtr;

// CachedPPtr (CachedPPtr.h) is transferred like a PPtr: the ID is taken
// without resolving, and an ID stored back stays unresolved until next use.
template<class T>
struct SerializeTraits<CachedPPtr<T>>
{
    typedef CachedPPtr<T> value_type;
    static const char* GetTypeString(const value_type* = nullptr) { return PPtr<T>::GetTypeString(); }
    static constexpr uint32_t GetNodeFlags() { return 0; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool IsPlainData() { return false; }
    static constexpr int GetMinimumSerializedSize() { return 8; }

    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        int32_t instanceID = data.GetInstanceID();
        if (transfer.TransferPPtr(instanceID, &data))
            data.SetInstanceID(instanceID);
    }
};
