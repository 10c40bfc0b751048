/*
 * Walks an object's references by giving a functor to a PPtrRemapTransfer, which asks it which ID
 * to use for a reference. One functor hands back the same ID and follows strong references into
 * further objects, gathering a set. The other looks the ID up in a sorted table and may clear it
 * to 0.
 */
#include "Runtime/Serialize/RemapFunctors.h"
#include <algorithm>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags)
{
    if ((metaFlags & kStrongPPtrMask) == 0)
        return oldInstanceID;
    // Resolving comes before the insert, so an ID without an object never enters the set.
    Object* object = ResolveReferenceInstanceID(oldInstanceID);
    if (object == nullptr)
        return oldInstanceID;
    // The set stops repeats and cycles.
    if (!m_IDs->insert(oldInstanceID).second)
        return oldInstanceID;
    PPtrRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(this);
    object->VirtualRedirectTransfer(transfer);
    return oldInstanceID;
}

int32_t RemapFunctorVectorMap::GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags)
{
    if ((metaFlags & kRemapClearableReferenceMask) && (m_Flags & kClearFlaggedReferences))
        return 0;
    if (metaFlags & kRemapKeepReferenceMask)
        return oldInstanceID;
    // With pairs (3, 30) and (7, 70), ID 5 stops at 7, does not match and counts as unmapped,
    // while 7 becomes 70.
    const std::pair<int32_t, int32_t>* found = std::lower_bound(m_Begin, m_End, oldInstanceID,
        [](const std::pair<int32_t, int32_t>& entry, int32_t id) { return entry.first < id; });
    if (found != m_End && found->first == oldInstanceID)
        return found->second;
    if (metaFlags & kClearUnmappedReferenceMask)
        return 0;
    if ((m_Flags & kClearNonPersistentReferences) == 0)
        return oldInstanceID;
    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr || manager->PathNameOfInstanceID(oldInstanceID).empty())
        return 0;
    return oldInstanceID;
}

void CollectReferencedObjects(Object& object, std::set<int32_t>& ids)
{
    IDCollectorFunctor collector(&ids);
    // Passing the strong flag gets the start object past the first test, so its own ID is
    // collected too.
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMask);
}

void RemapObjectReferences(Object& object, const RemapFunctorVectorMap::RemapTable& table, uint32_t flags)
{
    RemapFunctorVectorMap functor(&table, flags);
    PPtrRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    object.VirtualRedirectTransfer(transfer);
}
