/*
 * Keeps one multimap per notification, keyed by the target's instance ID, and calls the stored
 * callbacks when that notification is posted. The constructor numbers the identifiers and sizes
 * the tables to match, so it must run before an identifier is used here. Adding, posting and
 * removing go through GetTable, which logs an error and gives null for an identifier it cannot
 * place.
 */
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/LogAssert.h"

NotificationManager::NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
    std::map<std::string, MessageIdentifier> sorted = GetMessageIdentifiersSortedByName(true);
    m_Notifications.resize(sorted.size());
    for (MessageIdentifier* m : GetRegisteredMessageIdentifiers())
    {
        // The ID is the name's position in the sorted map, whatever the registration order: with
        // names A, B and C, B gets 1. Identifiers sharing a name share a table; one whose name is
        // not in the map keeps its old ID.
        int index = 0;
        for (std::map<std::string, MessageIdentifier>::iterator it = sorted.begin(); it != sorted.end(); ++it, ++index)
        {
            if (it->first == m->messageName)
            {
                m->messageID = index;
                break;
            }
        }
    }
}

NotificationManager::Table* NotificationManager::GetTable(const MessageIdentifier& notification)
{
    int id = notification.messageID;
    if (!(notification.options & MessageIdentifier::kIsNotification) || id < 0 || size_t(id) >= m_Notifications.size())
    {
        ErrorString(std::string("Not a notification: ") + notification.messageName);
        return nullptr;
    }
    // The vector is sized only in the constructor, so this pointer stays good while callbacks run.
    return &m_Notifications[id];
}

void NotificationManager::AddNotification(const MessageIdentifier& notification, NotificationCallback callback, Object* receiver, Object* target)
{
    Table* t = GetTable(notification);
    if (t == nullptr)
        return;
    // A multimap inserts after the existing entries of the same key.
    t->insert(std::make_pair(target ? target->GetInstanceID() : 0, Entry{receiver, callback}));
}

void NotificationManager::PostNotification(const MessageIdentifier& notification, Object* target)
{
    Table* t = GetTable(notification);
    if (t == nullptr)
        return;
    // Key 0 holds the registrations made without a target; posting with a null target reaches
    // those alone.
    SInt32 key = target ? target->GetInstanceID() : 0;

    // Every receiver of the target is told. A callback may remove entries
    // (its own or others'), so the receivers are taken first and each one is
    // called only while it is still registered for this target.
    std::vector<Entry> receivers;
    std::pair<Table::iterator, Table::iterator> range = t->equal_range(key);
    for (Table::iterator it = range.first; it != range.second; ++it)
        receivers.push_back(it->second);

    for (size_t i = 0; i < receivers.size(); ++i)
    {
        bool stillRegistered = false;
        // Searched again for each receiver, because an earlier callback may have erased the
        // entries the old iterators pointed to.
        range = t->equal_range(key);
        for (Table::iterator it = range.first; it != range.second; ++it)
        {
            if (it->second.receiver == receivers[i].receiver && it->second.callback == receivers[i].callback)
            {
                stillRegistered = true;
                break;
            }
        }
        if (stillRegistered)
            receivers[i].callback(target, receivers[i].receiver);
    }
}

bool NotificationManager::RemoveAllNotificationsOfReceiver(const MessageIdentifier& notification, Object* receiver)
{
    Table* t = GetTable(notification);
    if (t == nullptr)
        return false;
    bool erased = false;
    // The map is ordered by target, not receiver, so removing a receiver from all its targets
    // takes a full walk.
    for (Table::iterator it = t->begin(); it != t->end();)
    {
        if (it->second.receiver == receiver)
        {
            it = t->erase(it);
            erased = true;
        }
        else
            ++it;
    }
    return erased;
}

NotificationManager& GetNotificationManager()
{
    return *GetNotificationManagerPtr();
}

NotificationManager* GetNotificationManagerPtr()
{
    return static_cast<NotificationManager*>(GetManagerPtrFromContext(ManagerContext::kNotificationManager));
}

IMPLEMENT_CLASS(NotificationManager)
