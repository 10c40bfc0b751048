/*
 * Carries messages from native code, on any thread, to methods of scripts. QueueScriptMessage
 * packs the names and a text argument into a record and pushes it; DeliverAll takes the whole
 * queue and, for each record, finds the object, converts the argument and calls the method. The
 * mutex covers only the waiting queue, not the pass being delivered, which belongs to the main
 * thread.
 */
#include "PlatformDependent/iPhonePlayer/NativeMessageQueue.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <utility>

namespace
{
    // How many argument conversions are nested right now; it limits arrays inside arrays.
    int gConversionDepth = 0;

    NativeMessageDelivery MakeDefaultDelivery()
    {
        NativeMessageDelivery d;
        d.SendScriptMessageToGameObject = ::SendScriptMessageToGameObject;
        d.ConvertArgument = MessageArgumentToScriptingObject;
        return d;
    }
    // Read at each delivery, so a replaced function takes effect with the next message.
    NativeMessageDelivery gDelivery = MakeDefaultDelivery();

    void Deliver(const QueuedScriptMessage& message)
    {
        // The object is looked up at delivery, not when the message was queued, so it may have
        // been made or destroyed in between. When it is not found the message is dropped with a
        // console line.
        Transform* transform = FindGameObjectByPath(message.objectName.c_str());
        Vexel::GameObject* go = transform ? transform->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
        {
            PrintConsoleMessage("SendMessage: object %s not found!\n", message.objectName.c_str());
            return;
        }
        ScriptingObjectPtr argument = gDelivery.ConvertArgument(message.argument);
        if (!gDelivery.SendScriptMessageToGameObject(*go, message.methodName.c_str(), argument))
            PrintConsoleMessage("SendMessage: object %s does not have receiver for function %s!\n",
                                message.objectName.c_str(), message.methodName.c_str());
    }
}

void MessageArgument::SetString(const char* text)
{
    kind = kString;
    // The other kinds' values are reset as well, so a reused record keeps nothing of its former
    // argument.
    intValue = -1;
    floatValue = -1.0f;
    stringValue = NativeString(text);
    array.clear();
}

void NativeMessageQueue::Push(int count, const QueuedScriptMessage* records)
{
    // A script that posts while its own message is delivered: the message
    // joins the pass in progress, after the ones queued before it.
    if (Thread::CurrentThreadIsMainThread() && m_Delivering)
    {
        m_Delivering->insert(m_Delivering->end(), records, records + count);
        return;
    }
    MutexAutoLock lock(m_Mutex);
    // Messages from other threads wait here for the next DeliverAll, even while a pass is running.
    m_Messages.insert(m_Messages.end(), records, records + count);
}

void NativeMessageQueue::DeliverAll()
{
    std::vector<QueuedScriptMessage> pass;
    {
        MutexAutoLock lock(m_Mutex);
        if (m_Messages.empty())
            return;
        // Taking the whole queue in one swap means the lock is free while scripts run, so other
        // threads can go on posting.
        pass.swap(m_Messages);
    }
    // A script may call DeliverAll itself. The inner call then has its own pass, and the outer one
    // is put back afterwards. With A and B in a pass and A posting C, the order is A, B, C, all
    // within the same call.
    std::vector<QueuedScriptMessage>* outer = m_Delivering;
    m_Delivering = &pass;
    // The pass may grow while it runs: its size is read again each time, and
    // each record is taken out before its delivery can append.
    for (size_t i = 0; i < pass.size(); ++i)
    {
        QueuedScriptMessage message = std::move(pass[i]);
        Deliver(message);
    }
    m_Delivering = outer;
}

size_t NativeMessageQueue::GetQueuedCount()
{
    MutexAutoLock lock(m_Mutex);
    return m_Messages.size();
}

NativeMessageQueue& GetNativeMessageQueue()
{
    // Never deleted, so a thread that posts while the program's static objects are being destroyed
    // still finds a queue.
    static NativeMessageQueue* queue = new NativeMessageQueue();
    return *queue;
}

void QueueScriptMessage(const char* objectName, const char* methodName, const char* argument)
{
    QueuedScriptMessage message;
    message.objectName = NativeString(objectName);
    message.methodName = NativeString(methodName);
    message.argument.SetString(argument);
    GetNativeMessageQueue().Push(1, &message);
}

ScriptingObjectPtr MessageArgumentToScriptingObject(const MessageArgument& argument)
{
    // Counts down again on every way out, including the early returns.
    struct DepthGuard
    {
        DepthGuard() { ++gConversionDepth; }
        ~DepthGuard() { --gConversionDepth; }
    } guard;
    // The outermost value is level 1, so levels up to 10 are converted and anything nested deeper
    // becomes null.
    if (gConversionDepth > 10)
        return nullptr;

    MonoDomain* domain = mono_domain_get();
    switch (argument.kind)
    {
    case MessageArgument::kInt:
    {
        int value = argument.intValue;
        // Numbers are boxed because the result, and each array element, has to be an object.
        return mono_value_box(domain, mono_get_int32_class(), &value);
    }
    case MessageArgument::kFloat:
    {
        float value = argument.floatValue;
        return mono_value_box(domain, mono_get_single_class(), &value);
    }
    case MessageArgument::kString:
        return reinterpret_cast<ScriptingObjectPtr>(CreateScriptingString(argument.stringValue.c_str()));
    case MessageArgument::kArray:
    {
        const int count = int(argument.array.size());
        MonoArray* array = mono_array_new(domain, mono_get_object_class(), count);
        // Each element goes through this same function, so an array may mix kinds and hold further
        // arrays. The store uses the runtime's own macro, which tells the garbage collector about
        // the new reference.
        for (int i = 0; i < count; ++i)
            mono_array_setref(array, i, MessageArgumentToScriptingObject(argument.array[i]));
        return reinterpret_cast<ScriptingObjectPtr>(array);
    }
    default:
        return nullptr;
    }
}

NativeMessageDelivery& GetNativeMessageDelivery()
{
    return gDelivery;
}

void ResetNativeMessageDelivery()
{
    // Undoes whatever was changed through the reference that GetNativeMessageDelivery returns.
    gDelivery = MakeDefaultDelivery();
}
