#include "Runtime/Misc/PlayerBroadcast.h"
#include "Runtime/BaseClasses/GameObject.h"

#include <set>
#include <vector>

void BroadcastMessageToAllGameObjects(const MessageIdentifier& message, MessageData data)
{
    std::vector<Object*> all;
    Object::FindAllDerivedObjectPointers(ClassID_GameObject, &all);

    // The receivers are fixed before anyone runs.
    std::set<SInt32> ids;
    for (Object* o : all)
    {
        if (static_cast<Vexel::GameObject*>(o)->IsActive())
            ids.insert(o->GetInstanceID());
    }
    for (SInt32 id : ids)
    {
        Vexel::GameObject* go = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(id));
        if (go == nullptr || !go->IsActive())
            continue;
        MessageData copy = data;
        go->SendMessageAny(message, copy);
    }
}
