#pragma once
#include <set>
#include <utility>
#include <vector>
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"

class Object;

// Collects every object reachable through references flagged kStrongPPtrMask,
// loading objects that are not in memory. The IDs are never changed.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int32_t>* ids) : m_IDs(ids) {}
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) override;

private:
    std::set<int32_t>* m_IDs;
};

// Replaces instance IDs through a table of (old, new) pairs sorted by old ID.
class RemapFunctorVectorMap : public GenerateIDFunctor
{
public:
    typedef std::vector<std::pair<int32_t, int32_t>> RemapTable;
    enum
    {
        // Clear references to objects that are not stored in a file.
        kClearNonPersistentReferences = 0x1,
        // Clear references flagged kRemapClearableReferenceMask.
        kClearFlaggedReferences = 0x4,
    };

    RemapFunctorVectorMap(const RemapTable* table, uint32_t flags)
        : m_Begin(table->data()), m_End(table->data() + table->size()), m_Flags(flags) {}
    // The same over any sorted run of pairs (a table in temporary memory).
    RemapFunctorVectorMap(const std::pair<int32_t, int32_t>* begin, const std::pair<int32_t, int32_t>* end, uint32_t flags)
        : m_Begin(begin), m_End(end), m_Flags(flags) {}
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) override;

private:
    const std::pair<int32_t, int32_t>* m_Begin;
    const std::pair<int32_t, int32_t>* m_End;
    uint32_t m_Flags;
};

// Adds the object and everything reachable from it through strong references.
void CollectReferencedObjects(Object& object, std::set<int32_t>& ids);
// Rewrites every reference of the object through the table.
void RemapObjectReferences(Object& object, const RemapFunctorVectorMap::RemapTable& table, uint32_t flags);
