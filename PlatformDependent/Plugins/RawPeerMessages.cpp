#include "PlatformDependent/Plugins/RawPeerMessages.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace
{
    const char* const kGameAssembly = "Assembly-Game";

    struct Message
    {
        std::string className, methodName;
        std::vector<uint8_t> bytes;
    };

    struct Worker
    {
        std::mutex mutex;
        std::condition_variable wake, idle;
        std::deque<Message> queue;
        bool busy = false;
        bool started = false;
    };

    Worker& TheWorker()
    {
        static Worker* worker = new Worker();
        return *worker;
    }

    std::mutex gCacheMutex;
    std::unordered_map<std::string, MonoMethod*>& Cache()
    {
        static auto* cache = new std::unordered_map<std::string, MonoMethod*>();
        return *cache;
    }

    MonoImage* GameImage()
    {
        MonoImage* image = mono_image_loaded(kGameAssembly);
        if (image != nullptr)
            return image;
        // Looked up by the assembly's name among the loaded ones.
        struct Search
        {
            MonoImage* image = nullptr;
        } search;
        mono_assembly_foreach(
            [](void* assembly, void* data) {
                MonoAssemblyName* name = mono_assembly_get_name(static_cast<MonoAssembly*>(assembly));
                const char* text = name ? mono_assembly_name_get_name(name) : nullptr;
                if (text && strcmp(text, kGameAssembly) == 0)
                    static_cast<Search*>(data)->image = mono_assembly_get_image(static_cast<MonoAssembly*>(assembly));
            },
            &search);
        return search.image;
    }

    bool TakesBytesOnly(MonoMethod* method)
    {
        MonoMethodSignature* signature = mono_method_signature(method);
        if (signature == nullptr || mono_signature_get_param_count(signature) != 1)
            return false;
        void* iterator = nullptr;
        MonoType* type = mono_signature_get_params(signature, &iterator);
        return type && mono_type_get_type(type) == MONO_TYPE_SZARRAY &&
               mono_class_get_element_class(mono_class_from_mono_type(type)) == mono_get_byte_class();
    }

    // The static method "methodName(byte[])" of the class named exactly
    // (namespace, dots, then the name), or null. The names come from a peer:
    // they are matched as they stand, never as a pattern (the runtime's
    // method descriptions read "*" as any class).
    MonoMethod* FindMethod(const std::string& className, const std::string& methodName)
    {
        const std::string key = className + '\n' + methodName;
        {
            std::lock_guard<std::mutex> lock(gCacheMutex);
            auto found = Cache().find(key);
            if (found != Cache().end())
                return found->second;
        }
        MonoImage* image = GameImage();
        if (image == nullptr)
            return nullptr;
        const size_t dot = className.rfind('.');
        const std::string space = dot == std::string::npos ? std::string() : className.substr(0, dot);
        const std::string name = dot == std::string::npos ? className : className.substr(dot + 1);
        MonoClass* klass = name.empty() ? nullptr : mono_class_from_name(image, space.c_str(), name.c_str());
        MonoMethod* method = nullptr;
        void* iterator = nullptr;
        while (klass != nullptr && method == nullptr)
        {
            MonoMethod* candidate = mono_class_get_methods(klass, &iterator);
            if (candidate == nullptr)
                break;
            if (methodName == mono_method_get_name(candidate) &&
                (mono_method_get_flags(candidate, nullptr) & MONO_METHOD_ATTR_STATIC) && TakesBytesOnly(candidate))
                method = candidate;
        }
        // Only receivers found are kept: names that a peer makes up must not
        // grow the table.
        if (method != nullptr)
        {
            std::lock_guard<std::mutex> lock(gCacheMutex);
            Cache()[key] = method;
        }
        return method;
    }

    // The worker: attached while it has messages, detached when idle, so an
    // idle worker holds nothing of the runtime at its end.
    void Run()
    {
        Worker& w = TheWorker();
        for (;;)
        {
            std::unique_lock<std::mutex> lock(w.mutex);
            w.wake.wait(lock, [&] { return !w.queue.empty(); });
            w.busy = true;
            lock.unlock();
            AttachCurrentThreadToScriptingRuntime();
            for (;;)
            {
                lock.lock();
                if (w.queue.empty())
                    break;
                Message m = std::move(w.queue.front());
                w.queue.pop_front();
                lock.unlock();
                DeliverRawPeerMessage(m.className, m.methodName, m.bytes.data(), m.bytes.size());
            }
            lock.unlock();
            DetachCurrentThreadFromScriptingRuntime();
            lock.lock();
            w.busy = false;
            if (w.queue.empty())
                w.idle.notify_all();
        }
    }
}

void QueueRawPeerMessage(const std::string& className, const std::string& methodName, std::vector<uint8_t> bytes)
{
    Worker& w = TheWorker();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.started)
    {
        // Without its deliverer a message would wait for ever, and so would
        // whoever waits for the queue: it is dropped, and the refusal ends
        // the run with the player's one line.
        if (StartThread("the thread that delivers peer messages", Run, StartNeed::kTheRunNeedsIt))
            return;
        w.started = true;
    }
    w.queue.push_back({className, methodName, std::move(bytes)});
    w.wake.notify_one();
}

void WaitForRawPeerMessages()
{
    Worker& w = TheWorker();
    std::unique_lock<std::mutex> lock(w.mutex);
    w.idle.wait(lock, [&] { return w.queue.empty() && !w.busy; });
}

bool DeliverRawPeerMessage(const std::string& className, const std::string& methodName, const uint8_t* bytes, size_t size)
{
    if (!IsScriptingRuntimeInitialized())
        return false;
    MonoMethod* method = FindMethod(className, methodName);
    if (method == nullptr)
    {
        // A peer's mistake, not ours: warned of, and the match goes on.
        WarningString("peer message " + className + ":" + methodName +
                      " dropped: the game has no static method of that name taking bytes in a class of that exact name");
        return false;
    }
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), uintptr_t(size));
    if (size)
        memcpy(mono_array_addr(array, uint8_t, 0), bytes, size);
    void* arguments[1] = {array};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception)
    {
        MonoObject* inner = nullptr;
        MonoString* text = mono_object_to_string(exception, &inner);
        char* utf8 = text && !inner ? mono_string_to_utf8(text) : nullptr;
        ErrorString("peer message " + className + ":" + methodName + " threw: " + (utf8 ? utf8 : "an exception"));
        if (utf8)
            mono_free(utf8);
    }
    return true;
}
