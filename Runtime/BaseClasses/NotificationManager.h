#pragma once
#include <map>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

// Delivers notification messages to receivers that registered for one
// particular target object.
class NotificationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NotificationManager, GlobalGameManager)
public:
    typedef void (*NotificationCallback)(Object* target, Object* receiver);

    NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode);

    void AddNotification(const MessageIdentifier& notification, NotificationCallback callback, Object* receiver, Object* target);
    // Calls every receiver registered for the target, in registration order.
    void PostNotification(const MessageIdentifier& notification, Object* target);
    bool RemoveAllNotificationsOfReceiver(const MessageIdentifier& notification, Object* receiver);

    size_t GetNotificationCount() const { return m_Notifications.size(); }

private:
    struct Entry
    {
        Object* receiver;
        NotificationCallback callback;
    };
    typedef std::multimap<SInt32, Entry> Table;
    Table* GetTable(const MessageIdentifier& notification);

    std::vector<Table> m_Notifications;
};

NotificationManager& GetNotificationManager();
// Null before the manager exists and after it is gone.
NotificationManager* GetNotificationManagerPtr();
