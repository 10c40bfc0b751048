/*
 * Walks an object's transfer function and acts only on references: each ID that reaches
 * TransferPPtr goes to the functor, together with the meta flags gathered on the way down.
 * Transfer and the container methods test at compile time whether a type can hold a reference and
 * drop the branch otherwise. The functor has to be set before the walk, since without one the IDs
 * are passed over. Whether answers are stored is fixed at construction, so the same walk serves
 * for collecting and for remapping.
 */
#pragma once
#include <vector>
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

// Receives every reference a PPtrRemapTransfer visits, with the meta flags in
// force there, and answers the instance ID to keep.
class GenerateIDFunctor
{
public:
    virtual int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};

// Visits only the references of an object; every other field costs nothing.
class PPtrRemapTransfer : public TransferBase
{
public:
    PPtrRemapTransfer(uint32_t options, bool writeBack)
        : TransferBase(options), m_ReadPPtrs(writeBack)
    {
        m_MetaMaskStack.reserve(4);
        // The bottom entry means no flags; PushMetaFlag reads back(), so the stack may never be
        // empty.
        m_MetaMaskStack.push_back(0);
    }

    static constexpr bool IsRemappingPPtrs() { return true; }

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_GenerateIDFunctor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_GenerateIDFunctor; }
    bool IsWritingBack() const { return m_ReadPPtrs; }

    void PushMetaFlag(uint32_t flags)
    {
        // Flags add up with depth: under 0x1, pushing 0x4 gives 0x5, and the pop brings back 0x1.
        m_MetaMaskStack.push_back(flags | m_MetaMaskStack.back());
        m_CachedMetaMaskStackTop = m_MetaMaskStack.back();
    }
    void PopMetaFlag()
    {
        // The bottom entry stays.
        if (m_MetaMaskStack.size() > 1)
            m_MetaMaskStack.pop_back();
        m_CachedMetaMaskStackTop = m_MetaMaskStack.back();
    }
    uint32_t GetCurrentMetaFlags() const { return m_CachedMetaMaskStackTop; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        typedef SerializeTraits<T> Traits;
        if constexpr (Traits::MightContainPPtr())
        {
            // Push and pop hang on the same test, so a field without flags inherits those of its
            // parent and the stack stays balanced.
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            Traits::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0) { Transfer(data, name, metaFlags); }

    void Align() {}
    template<class T>
    void TransferBasicData(T&) {}
    void TransferTypelessData(unsigned int&, const char*, uint32_t = 0) {}
    void TransferTypelessDataBytes(unsigned int, void*) {}

    // Hands the ID to the functor; returns true when the answer was stored.
    bool TransferPPtr(int32_t& instanceID, void* storage)
    {
        if (m_GenerateIDFunctor == nullptr)
            return false;
        // Asked even when nothing is stored, so a functor can just collect IDs. An ID of 0 is
        // passed on too.
        int32_t answer = m_GenerateIDFunctor->GenerateInstanceID(instanceID, m_CachedMetaMaskStackTop);
        if (m_ReadPPtrs)
        {
            instanceID = answer;
            return true;
        }
        return false;
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags = 0)
    {
        typedef typename Container::value_type Element;
        if constexpr (SerializeTraits<Element>::MightContainPPtr())
        {
            for (Element& element : data)
                Transfer(element, "data");
        }
    }

    // Keys are const inside the container: a reference in a key that gets a
    // new ID means the element is put back under its new key.
    template<class Container>
    void TransferSTLStyleSet(Container& data)
    {
        typedef typename Container::value_type Element;
        if constexpr (SerializeTraits<Element>::MightContainPPtr())
        {
            // Filled in both modes, but swapped in only when writing back. In a container of
            // unique elements, two that become equal merge: 5 and 9 both answered with 7 leave a
            // single 7.
            Container rebuilt;
            for (const Element& element : data)
            {
                Element copy = element;
                Transfer(copy, "data");
                rebuilt.insert(copy);
            }
            if (m_ReadPPtrs)
                data.swap(rebuilt);
        }
    }

    template<class Container>
    void TransferSTLStyleMap(Container& data)
    {
        typedef typename Container::key_type Key;
        typedef typename Container::mapped_type Value;
        typedef std::pair<Key, Value> Pair;
        if constexpr (SerializeTraits<Pair>::MightContainPPtr())
        {
            // Only values can change here, so they are visited in place and the order by key
            // holds.
            if constexpr (!SerializeTraits<Key>::MightContainPPtr())
            {
                for (auto& element : data)
                    Transfer(element.second, "second");
            }
            else
            {
                Container rebuilt;
                for (auto& element : data)
                {
                    // The container's own pair has a const key; this one can be rewritten.
                    Pair copy(element.first, element.second);
                    Transfer(copy, "data");
                    rebuilt.insert(std::move(copy));
                }
                if (m_ReadPPtrs)
                    data.swap(rebuilt);
            }
        }
    }

private:
    GenerateIDFunctor* m_GenerateIDFunctor = nullptr;
    std::vector<uint32_t> m_MetaMaskStack;
    uint32_t m_CachedMetaMaskStackTop = 0;
    bool m_ReadPPtrs;
};
