/*
 * Builds and uses the table that decides which class receives which message. Registrations first
 * collect in a temporary table of forwarders indexed by class ID; BuildClassForwarders merges
 * inherited handlers and passes the result to Initialize, which works out one bit per class and
 * message. A send tests that bit and then calls the class's forwarder. Messages must be numbered
 * before handlers are registered, because handlers are stored by message ID.
 */
#include "Runtime/BaseClasses/MessageHandler.h"
#include <cstdio>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Filled while classes register their handlers; handed to the message
// handler when the tables are built.
struct ForwarderTable
{
    std::vector<MessageForwarder> forwarders;
    int largestComponentClass = -1;
};

ForwarderTable& GetForwarderTable()
{
    static ForwarderTable* t = new ForwarderTable();
    return *t;
}

void GrowForwarderTable(int classID)
{
    ForwarderTable& t = GetForwarderTable();
    if (t.largestComponentClass < 0)
    {
        std::vector<SInt32> derived;
        Object::FindAllDerivedClasses(ClassID_Component, derived, false);
        // The last entry serves as the highest ID, which relies on the list being in ascending
        // order. Sizing for all components at once saves growing the table bit by bit.
        t.largestComponentClass = derived.empty() ? 0 : derived.back();
    }
    // A class outside the components can have a higher ID: with 200 as the largest component,
    // class 205 needs 206 entries.
    size_t size = size_t(t.largestComponentClass) + 1;
    if (size < size_t(classID) + 1)
        size = size_t(classID) + 1;
    if (t.forwarders.size() < size)
        t.forwarders.resize(size);
}
} // namespace

MessageHandler& GetMessageHandler()
{
    static MessageHandler* h = new MessageHandler();
    return *h;
}

// ---------------------------------------------------------------------------
// MessageForwarder

void MessageForwarder::HandleMessage(void* receiver, int messageID, MessageData& data)
{
    MessagePtr h = GetHandler(messageID);
    // The general handler is called without a look at kSendToScripts; CanHandle took that option
    // into account when the class's bit was set.
    if (h == nullptr)
        h = m_GeneralHandler;
    if (h)
        h(receiver, messageID, data);
}

bool MessageForwarder::CanHandle(const MessageIdentifier& message) const
{
    if (GetHandler(message.messageID))
        return true;
    // A general handler counts for messages meant for scripts; for the others a class needs a
    // specific handler.
    return m_GeneralHandler && (message.options & MessageIdentifier::kSendToScripts);
}

bool MessageForwarder::WillHandleMessage(void* receiver, int messageID) const
{
    if (GetHandler(messageID))
        return true;
    if (m_GeneralHandler == nullptr)
        return false;
    MessageHandler& mh = GetMessageHandler();
    if (messageID < 0 || messageID >= mh.GetMessageCount())
        return false;
    if (!(mh.CopyMessageIdentifier(messageID).options & MessageIdentifier::kSendToScripts))
        return false;
    if (m_CanHandleGeneral == nullptr)
        return true;
    // The test gets no argument, so its answer has to rest on the receiver and the message ID
    // alone.
    MessageData empty;
    return m_CanHandleGeneral(receiver, messageID, empty);
}

void MessageForwarder::RegisterMessageCallback(int messageID, MessagePtr handler, int parameterClass)
{
    if (messageID < 0)
    {
        ErrorString("Registering a handler for a message that has not been numbered");
        return;
    }
    // Both vectors grow together so that one index serves both: ID 5 in an empty forwarder gives
    // six entries, the first five without a handler. Registering the same ID again replaces the
    // earlier handler.
    if (m_Handlers.size() <= size_t(messageID))
    {
        m_Handlers.resize(size_t(messageID) + 1, nullptr);
        m_ParameterClasses.resize(size_t(messageID) + 1, 0);
    }
    m_Handlers[messageID] = handler;
    m_ParameterClasses[messageID] = parameterClass;
}

void MessageForwarder::RegisterAllMessagesHandler(MessagePtr handler, CanHandleMessagePtr canHandle)
{
    m_GeneralHandler = handler;
    m_CanHandleGeneral = canHandle;
}

void MessageForwarder::MergeFromBase(const MessageForwarder& base)
{
    if (m_Handlers.size() < base.m_Handlers.size())
    {
        m_Handlers.resize(base.m_Handlers.size(), nullptr);
        m_ParameterClasses.resize(base.m_Handlers.size(), 0);
    }
    for (size_t i = 0; i < base.m_Handlers.size(); ++i)
    {
        // The class's own handler wins. The parameter class travels with an inherited handler, so
        // Initialize can still check it against the message.
        if (m_Handlers[i] == nullptr)
        {
            m_Handlers[i] = base.m_Handlers[i];
            m_ParameterClasses[i] = base.m_ParameterClasses[i];
        }
    }
    if (m_GeneralHandler == nullptr)
        m_GeneralHandler = base.m_GeneralHandler;
}

// ---------------------------------------------------------------------------
// MessageHandler

void MessageHandler::InitializeMessageIDs()
{
    GetMessageHandler().AssignMessageIDs();
}

void MessageHandler::AssignMessageIDs()
{
    // Numbers follow the name order, not the construction order: with just OnPreCull, OnPostRender
    // and OnBecameVisible registered, they get 2, 1 and 0.
    std::map<std::string, MessageIdentifier> sorted = GetMessageIdentifiersSortedByName(false);
    m_Messages.clear();
    m_MessageNameToIndex.clear();
    int n = 0;
    for (std::map<std::string, MessageIdentifier>::iterator it = sorted.begin(); it != sorted.end(); ++it, ++n)
    {
        m_MessageNameToIndex[it->first] = n;
        m_Messages.push_back(it->second);
        m_Messages.back().messageID = n;
    }
    // The map holds copies, so the numbers are written back to the registered records. Several
    // records with one name receive the same number.
    for (MessageIdentifier* m : GetRegisteredMessageIdentifiers())
    {
        std::map<std::string, int>::iterator it = m_MessageNameToIndex.find(m->messageName);
        if (it != m_MessageNameToIndex.end())
            m->messageID = it->second;
    }
}

int MessageHandler::MessageNameToIndex(const std::string& name) const
{
    std::map<std::string, int>::const_iterator it = m_MessageNameToIndex.find(name);
    return it == m_MessageNameToIndex.end() ? -1 : it->second;
}

void MessageHandler::RegisterMessageCallback(int classID, const MessageIdentifier& message, MessagePtr handler, int parameterClass)
{
    if (classID < 0)
        return;
    GrowForwarderTable(classID);
    GetForwarderTable().forwarders[classID].RegisterMessageCallback(message.messageID, handler, parameterClass);
}

void MessageHandler::RegisterAllMessagesHandler(int classID, MessagePtr handler, CanHandleMessagePtr canHandle)
{
    if (classID < 0)
        return;
    GrowForwarderTable(classID);
    GetForwarderTable().forwarders[classID].RegisterAllMessagesHandler(handler, canHandle);
}

void MessageHandler::BuildClassForwarders()
{
    ForwarderTable& t = GetForwarderTable();
    std::vector<SInt32> concrete;
    Object::FindAllDerivedClasses(ClassID_Object, concrete, true);
    size_t count = concrete.empty() ? 0 : size_t(concrete.back()) + 1;
    if (t.forwarders.size() < count)
        t.forwarders.resize(count);

    // Bases are merged before the table is cut to the concrete classes, so an
    // abstract base with a higher class ID than its derived classes (audio
    // behaviours) still passes its handlers on.
    std::vector<MessageForwarder> merged(count);
    for (size_t c = 0; c < count; ++c)
    {
        if (!Object::IsClassRegistered(int(c)))
            continue;
        merged[c] = t.forwarders[c];
        // Goes from the nearest base outwards, so the closest definition of a handler wins. It
        // reads the registered handlers and not the merged ones, which makes the order of the
        // classes irrelevant. The walk ends at class 0 without merging its handlers.
        for (int base = Object::GetSuperClassID(int(c)); base != 0; base = Object::GetSuperClassID(base))
            if (size_t(base) < t.forwarders.size())
                merged[c].MergeFromBase(t.forwarders[base]);
    }
    GetMessageHandler().Initialize(merged);
    // A later registration starts from an empty table, and another build would replace the
    // forwarders, not add to them.
    t.forwarders.clear();
    t.largestComponentClass = -1;
}

void MessageHandler::SetMessageHandled(int classID, int messageID, bool handled)
{
    if (classID < 0 || classID >= m_ClassCount || messageID < 0 || messageID >= m_MessageCount)
        return;
    // Switching on cannot give a class a message it has no handler for; switching off needs no
    // such test.
    if (handled && !m_Forwarder[classID].CanHandle(m_Messages[messageID]))
        return;
    m_SupportedMessages.set(size_t(classID) + size_t(messageID) * size_t(m_ClassCount), handled);
    // Switching off leaves this bit set, as another class may share it: classes 6 and 70 both use
    // bit 6.
    if (handled && size_t(messageID) < m_HandlerClassBits.size())
        m_HandlerClassBits[messageID] |= uint64_t(1) << (UInt32(classID) & 63u);
}

void MessageHandler::Initialize(std::vector<MessageForwarder>& forwarders)
{
    m_Forwarder = forwarders;
    m_ClassCount = int(m_Forwarder.size());
    // The count comes from the name map, so numbering has to precede the build.
    m_MessageCount = int(m_MessageNameToIndex.size());
    m_SupportedMessages.resize(0);
    m_SupportedMessages.resize(size_t(m_ClassCount) * size_t(m_MessageCount), false);
    m_HandlerClassBits.assign(size_t(m_MessageCount), 0);
    for (int c = 0; c < m_ClassCount; ++c)
    {
        for (int m = 0; m < m_MessageCount; ++m)
        {
            bool can = m_Forwarder[c].CanHandle(m_Messages[m]);
            int expected = m_Forwarder[c].GetExpectedParameter(m);
            // An expected class of zero is not checked. Otherwise a mismatch turns the pair off,
            // since the handler would misread the value: one registered for an int (100000) does
            // not receive a message that carries a bool (100001).
            if (can && expected != 0 && expected != m_Messages[m].parameterClassId)
            {
                char buf[512];
                std::snprintf(buf, sizeof(buf),
                              "The message: %s in the class with classID: %d uses a parameter type that is different from the message's parameter type: %d != %d.",
                              m_Messages[m].messageName, c, expected, m_Messages[m].parameterClassId);
                LogMessageWithLocation(buf, 0, __FILE__, __LINE__, kError);
                can = false;
            }
            // The classes of one message lie next to each other: with 10 classes, class 3 and
            // message 2 use bit 23.
            m_SupportedMessages.set(size_t(c) + size_t(m) * size_t(m_ClassCount), can);
            if (can)
                m_HandlerClassBits[size_t(m)] |= uint64_t(1) << (UInt32(c) & 63u);
        }
    }
}

bool SendMessageToObject(Object& target, const MessageIdentifier& message, MessageData& data)
{
    MessageHandler& mh = GetMessageHandler();
    int classID = target.GetClassID();
    // A message without a number has ID -1 and fails here, so it is not delivered.
    if (!mh.HasMessageCallback(classID, message.messageID))
        return false;
    mh.HandleMessage(&target, classID, message.messageID, data);
    return true;
}
