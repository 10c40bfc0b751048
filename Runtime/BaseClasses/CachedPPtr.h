#pragma once
#include <cstdint>
#include "Runtime/BaseClasses/BaseObject.h"

// A reference that keeps the object pointer once found. One word: 0 is null;
// with bit 0 clear it is the resolved pointer; with bit 0 set it is an
// instance ID (even) not resolved yet.
template<class T>
class CachedPPtr
{
public:
    CachedPPtr() : m_Word(0) {}
    CachedPPtr(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}

    CachedPPtr& operator=(T* object)
    {
        m_Word = reinterpret_cast<uintptr_t>(object);
        return *this;
    }

    // Stores an ID to be resolved on first use (reading, remapping).
    void SetInstanceID(SInt32 id)
    {
        m_Word = id == 0 ? 0 : (uintptr_t(uint32_t(id)) | 1u);
    }

    // The instance ID, without resolving.
    SInt32 GetInstanceID() const
    {
        if (m_Word & 1u)
            return SInt32(uint32_t(m_Word & ~uintptr_t(1)));
        return m_Word ? reinterpret_cast<Object*>(m_Word)->GetInstanceID() : 0;
    }

    bool IsResolved() const { return (m_Word & 1u) == 0; }
    bool IsNull() const { return m_Word == 0; }

    // Resolves in place; an object that cannot be found, or is of another
    // class than T, becomes null for good.
    T* Resolve()
    {
        if (m_Word & 1u)
        {
            Object* o = CheckReferencedClass(ResolveReferenceInstanceID(SInt32(uint32_t(m_Word & ~uintptr_t(1)))), T::GetClassIDStatic());
            m_Word = reinterpret_cast<uintptr_t>(o);
        }
        return reinterpret_cast<T*>(m_Word);
    }

    T* operator->() { return Resolve(); }
    T& operator*() { return *Resolve(); }
    operator T*() { return Resolve(); }

private:
    uintptr_t m_Word;
};
