#pragma once
// Script messages from native code: any thread posts a message naming a game
// object, a script method and one argument; the player loop delivers the
// queued messages once per frame on the main thread. The native plug-ins
// answer the scripts only this way.
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <string>
#include <vector>

namespace Vexel { class GameObject; }

// An owned text; a null source gives the empty text.
class NativeString
{
public:
    NativeString() {}
    NativeString(const char* text) : m_Text(text ? text : "") {}
    int Length() const { return int(m_Text.size()); }
    const char* c_str() const { return m_Text.c_str(); }
    bool Empty() const { return m_Text.empty(); }

private:
    std::string m_Text;
};

struct MessageArgument
{
    enum Kind
    {
        kNone = 1,
        kInt = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };

    int kind = kNone;
    int intValue = 0;
    float floatValue = 0.0f;
    NativeString stringValue;
    std::vector<MessageArgument> array;

    // A string argument: int and float values -1, no array.
    void SetString(const char* text);
};

struct QueuedScriptMessage
{
    NativeString objectName;
    NativeString methodName;
    MessageArgument argument;
};

class NativeMessageQueue
{
public:
    // Any thread: appends copies of the records, in order.
    void Push(int count, const QueuedScriptMessage* records);
    // Main thread, once per frame: every message queued so far goes to its
    // game object. The lock is not held while scripts run, so a script may
    // wait for a thread that posts; messages the main thread posts meanwhile
    // are delivered in this pass, those of other threads in the next.
    void DeliverAll();
    size_t GetQueuedCount();

private:
    Mutex m_Mutex;
    std::vector<QueuedScriptMessage> m_Messages;
    // The pass in progress (main thread only).
    std::vector<QueuedScriptMessage>* m_Delivering = nullptr;
};

// The process-wide queue, made on first use and never destroyed.
NativeMessageQueue& GetNativeMessageQueue();

// Any thread; null strings count as empty. Never fails.
void QueueScriptMessage(const char* objectName, const char* methodName, const char* argument);

// The argument as a managed object: a boxed int or float, a string (empty for
// none), an object array; null for any other kind and for arrays nested
// deeper than ten levels.
ScriptingObjectPtr MessageArgumentToScriptingObject(const MessageArgument& argument);

// How a delivered message reaches the scripts (the script components' send)
// and how its argument is made managed. Tests install doubles.
struct NativeMessageDelivery
{
    // True when a script component of the game object took the message.
    bool (*SendScriptMessageToGameObject)(Vexel::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
    ScriptingObjectPtr (*ConvertArgument)(const MessageArgument& argument);
};
NativeMessageDelivery& GetNativeMessageDelivery();
void ResetNativeMessageDelivery();
