/*
 * Delivers a named message to the scripts of one object, its ancestors or its descendants. Each
 * route ends in SendMessageToGameObject, which passes a small record through
 * ForEachScriptComponent to the installed call. Because a receiver can destroy or rearrange
 * objects, the walks gather their targets first and keep instance IDs to find them again. A
 * positive answer never ends a walk early; it is only remembered for the result.
 */
#include "Runtime/Scripting/ScriptMessages.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMapChanges.h"
#include "Runtime/Graphics/Transform.h"

#include <vector>

namespace
{
    ScriptMessageCall gScriptMessageCall = nullptr;

    Transform* TransformOf(Vexel::GameObject& gameObject)
    {
        return gameObject.QueryComponent<Transform>();
    }
}

void SetScriptMessageCall(ScriptMessageCall call)
{
    gScriptMessageCall = call;
}

bool ForEachScriptComponent(Vexel::GameObject& gameObject, ScriptComponentVisit visit, void* context)
{
    // A receiver may add or remove components: gather the script
    // components first and call those that are still alive. Most objects
    // have a few scripts: they stay on the stack.
    struct Receiver
    {
        SInt32 instanceID;
        Vexel::Component* component;
    };
    Receiver inlineReceivers[16];
    std::vector<Receiver> moreReceivers;
    Receiver* receivers = inlineReceivers;
    int count = 0;
    const int components = gameObject.GetComponentCount();
    for (int i = 0; i < components; i++)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID_MonoBehaviour)
            continue;
        Vexel::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        // The 17th script moves the 16 gathered so far into the vector. Null then marks the vector
        // as in use; its data pointer is taken only after the loop, because push_back may move the
        // storage.
        if (count == int(sizeof(inlineReceivers) / sizeof(inlineReceivers[0])) && receivers == inlineReceivers)
        {
            moreReceivers.assign(inlineReceivers, inlineReceivers + count);
            receivers = nullptr;
        }
        const Receiver receiver = {component->GetInstanceID(), component};
        if (receivers == inlineReceivers)
            inlineReceivers[count] = receiver;
        else
            moreReceivers.push_back(receiver);
        ++count;
    }
    if (receivers == nullptr)
        receivers = moreReceivers.data();
    // A receiver may destroy itself, the object or a later receiver at
    // once: none is freed before every receiver was called or passed over.
    ObjectWalkScope scope;
    // Until an object enters or leaves the registry, every gathered pointer
    // is still the object its ID names.
    const uint32_t changes = GetInstanceIDMapChangeCount();
    bool any = false;
    for (int i = 0; i < count; i++)
    {
        // With an unchanged count the stored pointer saves a lookup. After a change it may belong
        // to a destroyed receiver, so the ID decides, and null means the receiver is passed over.
        Object* object = GetInstanceIDMapChangeCount() == changes ? receivers[i].component : FindObjectByInstanceID(receivers[i].instanceID);
        if (object == nullptr || object->GetClassID() != ClassID_MonoBehaviour)
            continue;
        if (visit(*static_cast<Vexel::Component*>(object), context))
            any = true;
    }
    return any;
}

namespace
{
    struct Message
    {
        const char* methodName;
        ScriptingObjectPtr value;
    };

    bool CallMessage(Vexel::Component& component, void* context)
    {
        const Message& message = *static_cast<const Message*>(context);
        return gScriptMessageCall(component, message.methodName, message.value);
    }
}

bool SendMessageToGameObject(Vexel::GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    // CallMessage calls the installed pointer without a test of its own, so null has to be stopped
    // here.
    if (!gameObject.IsActiveInWorld() || gScriptMessageCall == nullptr)
        return false;
    Message message = {methodName, value};
    return ForEachScriptComponent(gameObject, &CallMessage, &message);
}

bool SendMessageUpwardsFromGameObject(Vexel::GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    // The whole chain is fixed before the first send, so a receiver that changes a parent does not
    // alter which objects are reached.
    std::vector<SInt32> chain;
    for (Transform* t = TransformOf(gameObject); t != nullptr; t = t->GetParent())
        chain.push_back(t->GetGameObjectInstanceID());
    // Without a Transform there are no ancestors to follow, and the object alone gets the message.
    if (chain.empty())
        chain.push_back(gameObject.GetInstanceID());
    bool received = false;
    for (SInt32 instanceID : chain)
    {
        Vexel::GameObject* go = dynamic_cast<Vexel::GameObject*>(FindObjectByInstanceID(instanceID));
        if (go != nullptr && SendMessageToGameObject(*go, methodName, value))
            received = true;
    }
    return received;
}

bool BroadcastMessageToGameObject(Vexel::GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    // Taken before the send, since the reference may no longer be usable afterwards.
    const SInt32 selfID = gameObject.GetInstanceID();
    bool received = SendMessageToGameObject(gameObject, methodName, value);
    // The receiver may have destroyed the object or changed its children.
    Vexel::GameObject* self = dynamic_cast<Vexel::GameObject*>(FindObjectByInstanceID(selfID));
    Transform* transform = self ? TransformOf(*self) : nullptr;
    if (transform == nullptr)
        return received;
    // Gathered after the object's own send: a child its scripts just added is included, while one
    // added later by a sibling's script is not.
    std::vector<SInt32> children;
    for (int i = 0; i < transform->GetChildCount(); i++)
        if (Transform* child = transform->GetChildForWalk(size_t(i)))
            children.push_back(child->GetGameObjectInstanceID());
    for (SInt32 childID : children)
    {
        Vexel::GameObject* child = dynamic_cast<Vexel::GameObject*>(FindObjectByInstanceID(childID));
        // An inactive child answers false for itself, but the recursion still goes on to its
        // children.
        if (child != nullptr && BroadcastMessageToGameObject(*child, methodName, value))
            received = true;
    }
    return received;
}
