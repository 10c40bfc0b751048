#include "Runtime/Misc/PlayerBroadcast.h"
#include "Runtime/BaseClasses/GameObject.h"

#include <algorithm>
#include <vector>

void BroadcastMessageToAllGameObjects(const MessageIdentifier& message, MessageData data)
{
    // Every active game object sits in one of the two active lists, so the
    // receivers come from them rather than from a walk of every object alive
    // (a message per received row must not cost a scan of the whole world).
    // The receivers are fixed, in instance-ID order, before anyone runs.
    Vexel::ActiveGameObjectLists& lists = Vexel::GetActiveGameObjectLists();
    std::vector<SInt32> ids;
    IntrusiveList* both[2] = {&lists.tagged, &lists.untagged};
    for (IntrusiveList* list : both)
    {
        for (IntrusiveListNode* node = list->front(); node != nullptr && node != list->end(); node = node->GetNext())
        {
            Vexel::GameObject* go = node->GetData<Vexel::GameObject>();
            if (go->IsActiveInWorld())
                ids.push_back(go->GetInstanceID());
        }
    }
    if (ids.empty())
        return;
    std::sort(ids.begin(), ids.end());
    for (SInt32 id : ids)
    {
        Vexel::GameObject* go = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(id));
        if (go == nullptr || !go->IsActiveInWorld())
            continue;
        MessageData copy = data;
        go->SendMessageAny(message, copy);
    }
}
