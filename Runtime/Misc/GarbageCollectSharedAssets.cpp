/*
 * Unloads objects that nothing reaches any more, by mark and sweep over the objects in memory.
 * Marking starts from scene game objects, managers, asset bundles and flagged objects and follows
 * their references; after a managed collection, a second pass can continue from objects whose
 * wrappers survived. The sweep then deletes unmarked game objects with their components, next
 * script objects, and last the other assets, with object creation locked. The phases communicate
 * through mark bits stored on the objects, which are cleared at the start of a run.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/LogTerminal.h"

#include <vector>

namespace
{
// An object gets kSeen when it is queued, so reference cycles end and nothing is queued twice, and
// kComplete once its references have been visited. When MarkFromRoots returns, its stack is empty
// and what was seen is also complete, which is why the sweep tests kComplete alone.
enum
{
    kSeen = 1,
    kComplete = 2,
    kLostScriptInstance = 4,
};
// A bit of the hide flags, not a collector mark, although it shares the value 4 with one.
const int kNeverUnload = 4;

bool Has(const Object& object, int mark)
{
    return (object.GetCollectorMarks() & mark) != 0;
}

void Add(Object& object, int mark)
{
    object.SetCollectorMarks(object.GetCollectorMarks() | mark);
}

class GarbageCollector : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        // Only what is in memory counts: nothing is loaded while marking.
        if (instanceID != 0)
            if (Object* object = FindObjectByInstanceID(instanceID))
                if (!Has(*object, kSeen))
                    Mark(*object);
        // The ID goes back unchanged, so the remapping transfer serves only to visit references.
        return instanceID;
    }

    void Mark(Object& object)
    {
        // An object that opts out is finished at once and never enters the stack, so nothing stays
        // loaded merely because it refers to it.
        if (object.IgnoreReferencesInAssetCollection())
            Add(object, kSeen | kComplete);
        else
        {
            Add(object, kSeen);
            m_Stack.push_back(&object);
        }
    }

    void MarkFromRoots(const std::vector<Object*>& roots, bool sceneGameObjectsSpecially)
    {
        for (Object* root : roots)
        {
            Vexel::GameObject* gameObject = DynamicCastToGameObject(root);
            if (gameObject != nullptr && sceneGameObjectsSpecially && !gameObject->IsPersistent())
            {
                Add(*gameObject, kSeen | kComplete);
                for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                {
                    Vexel::Component* component = gameObject->GetComponentPtrAtIndex(i);
                    if (component == nullptr || Has(*component, kSeen))
                        continue;
                    // A scene transform's references lead only to the hierarchy,
                    // whose game objects are roots themselves.
                    if (gameObject->GetComponentClassIDAtIndex(i) == ClassID_Transform)
                        Add(*component, kSeen | kComplete);
                    else
                        Mark(*component);
                }
            }
            else if (!Has(*root, kSeen))
                Mark(*root);
        }

        PPtrRemapTransfer transfer(0x2002000, false);
        transfer.SetGenerateIDFunctor(this);
        while (!m_Stack.empty())
        {
            Object* object = m_Stack.back();
            // Popped before the transfer, because the transfer calls GenerateInstanceID, which
            // pushes newly found objects onto this same stack.
            m_Stack.pop_back();
            object->VirtualRedirectTransfer(transfer);
            Add(*object, kSeen | kComplete);
        }
    }

private:
    std::vector<Object*> m_Stack;
};

bool IsScriptComponent(const Object& object)
{
    return object.IsDerivedFrom(ClassID_MonoBehaviour);
}

bool IsAttached(Object& object)
{
    // The cast gives null for anything that is not a component; a script object without a game
    // object also counts as unattached.
    Vexel::Component* component = dynamic_vexel_cast<Vexel::Component>(&object);
    return component != nullptr && component->GetGameObjectPtr() != nullptr;
}
} // namespace

GarbageCollectionServices& GetGarbageCollectionServices()
{
    // Starts with null callbacks, so the collection tests each one before calling it.
    static GarbageCollectionServices services = {};
    return services;
}

void GarbageCollectSharedAssets(bool markManagedReferences)
{
    GarbageCollectionServices& services = GetGarbageCollectionServices();
    const size_t before = GetInstanceIDMapSize();

    std::vector<Object*> all;
    Object::FindAllDerivedObjectPointers(ClassID_Object, &all);
    std::vector<Object*> roots;
    std::vector<Object*> wrapped;
    std::vector<SInt32> gameObjects;
    for (Object* object : all)
    {
        object->SetCollectorMarks(0);
        if (object->GetCachedScriptingObject() != nullptr)
            wrapped.push_back(object);
        if (object->IsDerivedFrom(ClassID_GameObject))
        {
            gameObjects.push_back(object->GetInstanceID());
            // A persistent game object without the flag is no root: it stays only if marking
            // reaches it.
            if (!object->IsPersistent() || (object->GetHideFlags() & kNeverUnload))
                roots.push_back(object);
        }
        else if (object->IsDerivedFrom(ClassID_AssetBundle) || (object->GetHideFlags() & kNeverUnload))
            roots.push_back(object);
    }
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        if (context.m_Managers[slot] != nullptr)
            roots.push_back(context.m_Managers[slot]);

    GarbageCollector collector;
    collector.MarkFromRoots(roots, true);

    // What scripts still hold: wrappers that survive a full managed
    // collection while they are weak.
    for (Object* object : wrapped)
        if (!(IsScriptComponent(*object) && Has(*object, kComplete)))
            object->MakeScriptingReferenceStrong();
    if (services.CollectManagedGarbage)
        services.CollectManagedGarbage();
    for (Object* object : wrapped)
    {
        // The same test as before the collection. Mark changes only the object it is given, so
        // both loops handle the same wrappers.
        if (IsScriptComponent(*object) && Has(*object, kComplete))
            continue;
        bool alive = object->MakeScriptingReferenceWeak();
        // Without markManagedReferences, an object held only by scripts stays unmarked and can be
        // unloaded.
        if (alive && markManagedReferences && !Has(*object, kSeen))
            collector.Mark(*object);
        // The mark is added to the others, not put in their place. If the next pass still reaches
        // this component, it ends with 4 + 1 + 2 = 7 and is queued for reload below instead of
        // being unloaded as unreachable.
        if (IsScriptComponent(*object) && object->GetCachedScriptingObject() == nullptr)
            Add(*object, kLostScriptInstance);
    }
    // With no roots given, this only drains what the loop above queued.
    collector.MarkFromRoots(std::vector<Object*>(), true);

    LockObjectCreation();
    for (SInt32 id : gameObjects)
    {
        Vexel::GameObject* gameObject = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(id));
        if (gameObject == nullptr || Has(*gameObject, kComplete))
            continue;
        // The IDs are copied first, so that deleting components cannot disturb the container being
        // walked.
        std::vector<SInt32> components;
        for (Vexel::GameObject::ComponentPair& entry : gameObject->GetComponentContainerInternal())
            components.push_back(entry.second.GetInstanceID());
        for (SInt32 componentID : components)
            Object::DeleteWithAllocator(FindObjectByInstanceID(componentID));
        Object::DeleteWithAllocator(gameObject);
    }

    std::vector<SInt32> scriptUnload;
    std::vector<SInt32> reload;
    std::vector<SInt32> assetUnload;
    // Gathered afresh, since the old list still points to objects deleted above.
    all.clear();
    Object::FindAllDerivedObjectPointers(ClassID_Object, &all);
    for (Object* object : all)
    {
        if (IsScriptComponent(*object))
        {
            // Being attached is enough to keep a script component here, even unmarked: the
            // components of unreachable game objects are already gone.
            if (IsAttached(*object) || Has(*object, kComplete))
            {
                if (Has(*object, kLostScriptInstance))
                {
                    if (IsAttached(*object) && services.RebuildScriptInstance)
                        services.RebuildScriptInstance(*object);
                    reload.push_back(object->GetInstanceID());
                }
            }
            else
                scriptUnload.push_back(object->GetInstanceID());
        }
        else if (Has(*object, kComplete))
            continue;
        else if (object->IsDerivedFrom(ClassID_GameObject))
            LOG_AT_UNIT("Marking game object for unloading BUG", kError, "Runtime/Misc/GarbageCollectSharedAssets", 537, object->GetInstanceID());
        else
            assetUnload.push_back(object->GetInstanceID());
    }

    for (SInt32 id : scriptUnload)
    {
        Object* object = FindObjectByInstanceID(id);
        // Without the callback, unreachable script objects go unasked; with it, each can be held
        // back.
        if (object != nullptr && (services.CanScriptObjectBeUnloaded == nullptr || services.CanScriptObjectBeUnloaded(*object)))
            Object::DeleteWithAllocator(object);
    }
    PersistentManager* pm = GetPersistentManager();
    for (SInt32 id : reload)
    {
        Object* object = FindObjectByInstanceID(id);
        if (object == nullptr)
            continue;
        // Only attached components are reloaded in place. An unattached script object that lost
        // its instance is deleted, even though marking reached it.
        if (IsAttached(*object))
        {
            if (pm != nullptr)
                pm->ReloadFromDisk(object);
        }
        else
            Object::DeleteWithAllocator(object);
    }
    for (SInt32 id : assetUnload)
    {
        Object* object = FindObjectByInstanceID(id);
        // Objects flagged when the roots were gathered are already complete, so the flag test
        // matters for those flagged or created since.
        if (object != nullptr && !Has(*object, kComplete) && (object->GetHideFlags() & kNeverUnload) == 0)
            Object::DeleteWithAllocator(object);
    }

    const size_t now = GetInstanceIDMapSize();
    // With 1200 objects at the start and 950 now, this reports 250 unloaded.
    PrintConsoleDetail("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", int(before - now), int(now));
    UnlockObjectCreation();
    // Closed with the object lock released: a load holds the persistent
    // manager's lock and then takes the object lock to enter what it read,
    // so taking them the other way round here could wait on each other.
    if (pm != nullptr)
        pm->CloseFileStreams();
}
