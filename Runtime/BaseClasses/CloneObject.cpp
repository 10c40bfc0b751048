#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/Allocator/TemporaryAllocator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/RemapFunctors.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{
struct CollectedObject
{
    SInt32 instanceID;
    SInt32 classID;
};
typedef std::vector<CollectedObject, engine_allocator<CollectedObject>> CollectedObjects;

// The clone gets fresh copies only of what the source holds itself; the
// remap then decides every reference by its field's meta flags.
const uint32_t kCloneRemapFlags = 6;

struct Collector
{
    CollectedObjects& objects;
    std::set<SInt32> seen;

    void Add(SInt32 instanceID, SInt32 classID)
    {
        // A damaged list naming an object twice must not make two clones of
        // one source: the table maps each source to one clone.
        if (instanceID != 0 && seen.insert(instanceID).second)
            objects.push_back(CollectedObject{instanceID, classID});
    }

    // The game object, its components in list order (not loaded here: each
    // is loaded when it is copied), then each child's hierarchy, depth first.
    void AddHierarchy(Vexel::GameObject& gameObject)
    {
        if (seen.count(gameObject.GetInstanceID()) != 0)
            return;
        Add(gameObject.GetInstanceID(), gameObject.GetClassID());
        Transform* transform = nullptr;
        Vexel::GameObject::Container& components = gameObject.GetComponentContainerInternal();
        for (size_t i = 0; i < components.size(); ++i)
        {
            Add(components[i].second.GetInstanceID(), components[i].first);
            if (components[i].first == ClassID_Transform && transform == nullptr)
                transform = dynamic_vexel_cast<Transform>(components[i].second.Resolve());
        }
        if (transform == nullptr)
            return;
        // Children are read by ID first: loading a child may not move the list.
        std::vector<SInt32> childIDs;
        for (int i = 0; i < transform->GetChildCount(); ++i)
            childIDs.push_back(transform->GetChildrenInternal()[i].GetInstanceID());
        for (SInt32 childID : childIDs)
        {
            Transform* child = dynamic_vexel_cast<Transform>(ResolveReferenceInstanceID(childID));
            if (Vexel::GameObject* childObject = child ? child->GetGameObjectPtr() : nullptr)
                AddHierarchy(*childObject);
        }
    }
};

Vexel::GameObject* RootOf(Object& object)
{
    if (Vexel::GameObject* gameObject = dynamic_vexel_cast<Vexel::GameObject>(&object))
        return gameObject;
    if (Vexel::Component* component = dynamic_vexel_cast<Vexel::Component>(&object))
        return component->GetGameObjectPtr();
    return nullptr;
}

const CloneRemapPair* FindPair(const CloneRemapTable& table, SInt32 sourceID)
{
    CloneRemapTable::const_iterator found = std::lower_bound(table.begin(), table.end(), sourceID,
        [](const CloneRemapPair& pair, SInt32 id) { return pair.first < id; });
    return found != table.end() && found->first == sourceID ? &*found : nullptr;
}

// Writes the source into the stream and reads the clone back from it.
void CopyThroughStream(Object& source, Object& clone, BlockMemoryCacher& stream, SInt32 rootID)
{
    BinaryWriteTransfer writer;
    writer.SetupWrite(stream, 0);
    source.VirtualRedirectTransfer(writer);
    writer.EndWrite();

    BinaryReadTransfer reader;
    reader.SetupRead(stream, 0, stream.GetFileLength(), 0);
    clone.VirtualRedirectTransfer(reader);
    reader.EndRead();

    // The copied root is active whatever its source's state; every game
    // object below it keeps its source's own flag, so a prefab's child that
    // the file stores inactive stays hidden on each copy.
    if (Vexel::GameObject* gameObject = dynamic_vexel_cast<Vexel::GameObject>(&clone))
    {
        const Vexel::GameObject& original = static_cast<const Vexel::GameObject&>(source);
        gameObject->SetActiveFlagInternal(source.GetInstanceID() == rootID || original.IsActive());
    }
}

void AppendCloneSuffix(Object& clone)
{
    std::string name = std::string(clone.GetName()) + "(Clone)";
    clone.SetName(name.c_str());
}
} // namespace

Object* CloneObjectImpl(Object& object, CloneRemapTable& table)
{
    TemporaryAllocator allocator(gFrameArena);
    const SInt32 originalID = object.GetInstanceID();

    CollectedObjects collected{engine_allocator<CollectedObject>(&allocator)};
    collected.reserve(64);
    Collector collector{collected, {}};
    Vexel::GameObject* root = RootOf(object);
    const SInt32 rootID = root != nullptr ? root->GetInstanceID() : 0;
    if (root != nullptr)
        collector.AddHierarchy(*root);
    else
        collector.Add(originalID, object.GetClassID());

    // An entry of a damaged list can claim a class its object does not have:
    // the copy is made of the object's own class, or it would be dropped as
    // unloadable and the copied list would go on naming the source's
    // component. Loading happens here, before object creation is locked.
    for (CollectedObject& source : collected)
        if (Object* loaded = ResolveReferenceInstanceID(source.instanceID))
            source.classID = loaded->GetClassID();

    std::vector<SInt32> unproducible;
    LockObjectCreation();
    for (const CollectedObject& source : collected)
    {
        Object* clone = Object::CreateObjectFromClassID(source.classID, 0, &gDefaultAllocator, kCreateUnlocked);
        if (clone == nullptr)
        {
            unproducible.push_back(source.instanceID);
            continue;
        }
        table.push_back(CloneRemapPair(source.instanceID, clone->GetInstanceID()));
    }
    UnlockObjectCreation();
    std::sort(table.begin(), table.end());
    for (SInt32 sourceID : unproducible)
    {
        char text[160];
        std::snprintf(text, sizeof(text), "Could not clone object %d: its class can not be created", sourceID);
        LogStringWithLocation(text, 0, __FILE__, __LINE__, kError, sourceID);
    }

    std::set<SInt32> dropped(unproducible.begin(), unproducible.end());
    {
        BlockMemoryCacher stream(allocator);
        for (size_t i = 0; i < table.size();)
        {
            Object* source = ResolveReferenceInstanceID(table[i].first);
            Object* clone = FindObjectByInstanceID(table[i].second);
            // A source whose file is gone or whose record is damaged has
            // nothing to copy: its clone goes, the rest of the copy goes on.
            if (source == nullptr || clone == nullptr || source->GetClassID() != clone->GetClassID())
            {
                char text[160];
                std::snprintf(text, sizeof(text), "Could not clone object %d: it can not be loaded", table[i].first);
                LogStringWithLocation(text, 0, __FILE__, __LINE__, kError, table[i].first);
                DestroySingleObject(clone);
                dropped.insert(table[i].first);
                table.erase(table.begin() + i);
                continue;
            }
            CopyThroughStream(*source, *clone, stream, rootID);
            ++i;
        }
    }

    for (const CloneRemapPair& pair : table)
    {
        Object* clone = FindObjectByInstanceID(pair.second);
        if (clone == nullptr)
            continue;
        RemapFunctorVectorMap functor(table.data(), table.data() + table.size(), kCloneRemapFlags);
        PPtrRemapTransfer remap(0, true);
        remap.SetGenerateIDFunctor(&functor);
        clone->VirtualRedirectTransfer(remap);
        // A component that was not copied is not the copy's: an entry left
        // naming the source's own component would make two game objects own
        // it, and the second to be destroyed would reach it freed.
        if (dropped.empty())
            continue;
        if (Vexel::GameObject* gameObject = dynamic_vexel_cast<Vexel::GameObject>(clone))
            std::erase_if(gameObject->GetComponentContainerInternal(), [&dropped](const Vexel::GameObject::ComponentPair& entry) {
                return dropped.count(entry.second.GetInstanceID()) != 0;
            });
    }

    const CloneRemapPair* own = FindPair(table, originalID);
    return own ? FindObjectByInstanceID(own->second) : nullptr;
}

Object* InstantiateObject(Object& object, const Vector3f& position, const Quaternionf& rotation, CloneRemapTable& table)
{
    Object* clone = CloneObjectImpl(object, table);
    if (clone == nullptr)
        return nullptr;
    AppendCloneSuffix(*clone);
    if (Vexel::GameObject* gameObject = RootOf(*clone))
    {
        if (Transform* transform = gameObject->QueryComponent<Transform>())
        {
            transform->SetWorldPosition(position);
            transform->SetWorldRotation(rotation);
        }
    }
    return clone;
}

void AwakeClonedObjects(CloneRemapTable& table)
{
    WakeUpQueue queue;
    queue.Reserve(table.size());
    for (const CloneRemapPair& pair : table)
    {
        Object* clone = FindObjectByInstanceID(pair.second);
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(0);
        queue.Add(*clone);
    }
    queue.WakeAllInAddOrder(4);
}

Object* CloneObject(Object& object)
{
    TemporaryAllocator allocator(gFrameArena);
    CloneRemapTable table{engine_allocator<CloneRemapPair>(&allocator)};
    Object* clone = CloneObjectImpl(object, table);
    if (clone != nullptr)
        AppendCloneSuffix(*clone);
    AwakeClonedObjects(table);
    return clone;
}

Object* InstantiateObject(Object& object, const Vector3f& position, const Quaternionf& rotation)
{
    TemporaryAllocator allocator(gFrameArena);
    CloneRemapTable table{engine_allocator<CloneRemapPair>(&allocator)};
    Object* clone = InstantiateObject(object, position, rotation, table);
    AwakeClonedObjects(table);
    return clone;
}

Vexel::GameObject* DynamicCastToGameObject(Object* object)
{
    return dynamic_vexel_cast<Vexel::GameObject>(object);
}

Vexel::Component* DynamicCastToComponent(Object* object)
{
    return dynamic_vexel_cast<Vexel::Component>(object);
}
