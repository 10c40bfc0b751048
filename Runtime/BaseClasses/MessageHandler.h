#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/DynamicBitset.h"

class Object;

typedef void (*MessagePtr)(void* receiver, int messageID, MessageData& data);
// Whether one object of a class really handles a message (a script may lack the method).
typedef bool (*CanHandleMessagePtr)(void* receiver, int messageID, MessageData& data);

// The handlers of one class, indexed by message ID.
class MessageForwarder
{
public:
    // Calls the specific handler, else the general one; the caller has tested
    // the class-by-message bit.
    void HandleMessage(void* receiver, int messageID, MessageData& data);
    // Whether the class handles the message at all.
    bool CanHandle(const MessageIdentifier& message) const;
    // Whether this object of the class will handle it (asks a general handler's test).
    bool WillHandleMessage(void* receiver, int messageID) const;

    void RegisterMessageCallback(int messageID, MessagePtr handler, int parameterClass);
    void RegisterAllMessagesHandler(MessagePtr handler, CanHandleMessagePtr canHandle);
    // Takes every handler the class does not define itself.
    void MergeFromBase(const MessageForwarder& base);

    MessagePtr GetHandler(int messageID) const
    {
        return messageID >= 0 && size_t(messageID) < m_Handlers.size() ? m_Handlers[messageID] : nullptr;
    }
    int GetExpectedParameter(int messageID) const
    {
        return messageID >= 0 && size_t(messageID) < m_ParameterClasses.size() ? m_ParameterClasses[messageID] : 0;
    }
    MessagePtr GetGeneralHandler() const { return m_GeneralHandler; }

private:
    std::vector<MessagePtr> m_Handlers;
    std::vector<int> m_ParameterClasses;
    MessagePtr m_GeneralHandler = nullptr;
    CanHandleMessagePtr m_CanHandleGeneral = nullptr;
};

// The process-wide dispatch tables: which class receives which message.
class MessageHandler
{
public:
    // Start-up, in this order: numbering (after the classes are registered),
    // the classes' handler registrations (post-initialize), then the tables.
    static void InitializeMessageIDs();
    static void RegisterMessageCallback(int classID, const MessageIdentifier& message, MessagePtr handler, int parameterClass);
    static void RegisterAllMessagesHandler(int classID, MessagePtr handler, CanHandleMessagePtr canHandle);
    static void BuildClassForwarders();

    void AssignMessageIDs();
    void Initialize(std::vector<MessageForwarder>& forwarders);

    bool HasMessageCallback(int classID, int messageID) const
    {
        return classID >= 0 && classID < m_ClassCount && messageID >= 0 && messageID < m_MessageCount &&
               m_SupportedMessages.test(size_t(classID) + size_t(messageID) * size_t(m_ClassCount));
    }
    void HandleMessage(void* receiver, int classID, int messageID, MessageData& data)
    {
        m_Forwarder[classID].HandleMessage(receiver, messageID, data);
    }
    bool WillHandleMessage(void* receiver, int classID, int messageID) const
    {
        return HasMessageCallback(classID, messageID) && m_Forwarder[classID].WillHandleMessage(receiver, messageID);
    }

    // The classes that handle the message, summarised as game objects
    // summarise their components' classes (a bit per class ID modulo 64; a
    // class switched off keeps its bit): an object none of whose classes has
    // a bit in common with it has no component to hand the message to.
    uint64_t GetHandlerClassBits(int messageID) const
    {
        return messageID >= 0 && size_t(messageID) < m_HandlerClassBits.size() ? m_HandlerClassBits[messageID] : ~uint64_t(0);
    }

    // Switches one class's handling of one message off, or back on when the
    // class has a handler for it (physics mutes transform messages to
    // colliders while it writes poses back).
    void SetMessageHandled(int classID, int messageID, bool handled);

    MessageIdentifier CopyMessageIdentifier(int messageID) const { return m_Messages[messageID]; }
    const char* GetMessageName(int messageID) const { return m_Messages[messageID].messageName; }
    int GetMessageParameterClassID(int messageID) const { return m_Messages[messageID].parameterClassId; }
    int GetMessageCount() const { return int(m_Messages.size()); }
    int GetClassCount() const { return m_ClassCount; }
    // -1 when no numbered message has the name.
    int MessageNameToIndex(const std::string& name) const;

private:
    DynamicBitset m_SupportedMessages;
    std::vector<uint64_t> m_HandlerClassBits;
    std::vector<MessageForwarder> m_Forwarder;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    std::vector<MessageIdentifier> m_Messages;
    std::map<std::string, int> m_MessageNameToIndex;
};

MessageHandler& GetMessageHandler();

// Delivers a message to one object when its class handles it; returns
// whether the class handles it.
bool SendMessageToObject(Object& target, const MessageIdentifier& message, MessageData& data);
