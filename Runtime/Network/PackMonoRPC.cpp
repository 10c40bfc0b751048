/*
 * Turns an arriving RPC into a managed method call. InvokeRPCOnGameObject walks the scripts of a
 * game object, FindRPCMethod looks the name up and checks for the RPC attribute, and
 * UnpackAndInvokeRPC reads the arguments and invokes the method. Nothing here reads a type tag
 * from the parameter bits, so the method's declared signature decides how they are read.
 * MonoRPCInvoker puts this path, the instantiate callback and script state serialization behind
 * the RPCInvoker interface, once InstallMonoRPCInvoker has run.
 */
#include "Runtime/Network/PackMonoRPC.h"

#include <alloca.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
    // Values passed by reference live here for one call, in 1024-byte blocks.
    class ScratchArena
    {
    public:
        // Returned pointers stay valid until the arena goes: a full block is kept when a new one
        // starts, and growth of m_Blocks moves the owning pointers, not the blocks. A request must
        // fit in one block, so size may not exceed 1024.
        void* Allocate(size_t size)
        {
            // Rounding keeps the next value 8-byte aligned: 12 bytes take 16, the 24 of a
            // NetworkMessageInfo stay 24.
            size = (size + 7) & ~size_t(7);
            if (m_Blocks.empty() || m_Used + size > kBlock)
            {
                m_Blocks.push_back(std::make_unique<uint64_t[]>(kBlock / 8));
                m_Used = 0;
            }
            void* p = reinterpret_cast<uint8_t*>(m_Blocks.back().get()) + m_Used;
            m_Used += size;
            return p;
        }

    private:
        static const size_t kBlock = 1024;
        std::vector<std::unique_ptr<uint64_t[]>> m_Blocks;
        size_t m_Used = 0;
    };

    // Gives the value an address that lasts until the invoke, which wants a pointer for a
    // value-type argument. No destructor runs on the copy, so T has to be plain data.
    template<class T>
    T* Store(ScratchArena& arena, const T& value)
    {
        T* p = static_cast<T*>(arena.Allocate(sizeof(T)));
        *p = value;
        return p;
    }

}

MonoClassField* BitStreamPointerField()
{
    static MonoClassField* field = nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // A failed lookup is not remembered: the field stays null and the next call tries again.
    if (field == nullptr && common && common->bitStream)
        field = mono_class_get_field_from_name(common->bitStream, "m_Ptr");
    return field;
}

namespace
{
    class MonoRPCInvoker : public RPCInvoker
    {
    public:
        void InvokeRPCOnGameObject(Vexel::GameObject& go, const char* name, NetBitStream& parameters,
                                   const NetAddress& sender, const NetworkViewID& viewID, uint64_t remoteTimestamp,
                                   Object* context) override
        {
            ::InvokeRPCOnGameObject(go, name, parameters, sender, viewID, remoteTimestamp, context);
        }

        void CallOnNetworkInstantiate(Vexel::Component& component, const NetAddress& sender, uint64_t remoteTimestamp) override
        {
            MonoBehaviour* script = dynamic_vexel_cast<MonoBehaviour>(&component);
            if (script == nullptr)
                return;
            // Without a managed instance there is nothing to call; the error leaves the name blank
            // if the component has no game object.
            if (script->GetInstance() == nullptr)
            {
                Vexel::GameObject* go = script->GetGameObjectPtr();
                ErrorStringObject(std::string("Network instantiated object, ") + (go ? go->GetName() : "") +
                                      ", has a missing script component attached",
                                  go);
                return;
            }
            if (MonoMethod* method = script->FindMethod("OnNetworkInstantiate"))
            {
                // The callback has no arguments in any stream. A NetworkMessageInfo parameter
                // needs no bits and works, while an int, for instance, finds nothing to read and
                // ends in the mismatch error.
                NetBitStream empty;
                UnpackAndInvokeRPC(*script, method, empty, sender, NetworkViewID(), remoteTimestamp, script);
            }
        }

        bool SerializeScriptState(Vexel::Component& component, StatePacker& packer, const NetworkMessageInfo& info) override
        {
            MonoBehaviour* script = dynamic_vexel_cast<MonoBehaviour>(&component);
            const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
            if (script == nullptr || common == nullptr || common->bitStream == nullptr || !script->IsActive() ||
                script->GetInstance() == nullptr)
                return false;
            MonoMethod* method = script->FindMethod("OnSerializeNetworkView");
            MonoClassField* field = BitStreamPointerField();
            if (method == nullptr || field == nullptr)
                return false;
            MonoObject* stream = mono_object_new(mono_domain_get(), common->bitStream);
            // The managed stream holds the bare address of this packer while the callback runs.
            // mono_field_set_value takes the address of the new value, hence the pointer to a
            // pointer.
            void* pointer = &packer;
            mono_field_set_value(stream, field, &pointer);
            NetworkMessageInfo copy = info;
            void* args[2] = {stream, &copy};
            MonoObject* exception = nullptr;
            mono_runtime_invoke(method, script->GetInstance(), args, &exception);
            if (exception)
                LogScriptingException(exception, script->GetInstanceID());
            // The script may have kept the stream object, while the packer belongs to the caller.
            // Clearing the field, after an exception too, keeps the object from holding a stale
            // address.
            pointer = nullptr;
            mono_field_set_value(stream, field, &pointer);
            return packer.HasChanged();
        }
    };
}

int FindRPCMethod(Object* component, const char* name, MonoMethod** method, Object* context)
{
    MonoBehaviour* script = component ? dynamic_vexel_cast<MonoBehaviour>(component) : nullptr;
    if (script == nullptr)
    {
        ErrorStringObject("RPC call failed because the observed object is not a script.", context);
        return -1;
    }
    // A null result has two causes, told apart below: with an instance the method is simply not
    // there (0 and no message, as another script may have it), without one the script did not load
    // (-1).
    MonoMethod* found = script->GetInstance() ? script->FindMethod(name) : nullptr;
    if (found == nullptr)
    {
        if (script->GetInstance())
            return 0;
        ErrorStringObject(std::string("RPC call failed because the script couldn't be loaded. The function was '") + name + "'.", context);
        return -1;
    }
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    bool marked = false;
    // Null when the method has no attributes, which leaves it unmarked. The info must be freed
    // after use.
    if (MonoCustomAttrInfo* attrs = mono_custom_attrs_from_method(found))
    {
        marked = common && common->rpc && mono_custom_attrs_has_attr(attrs, common->rpc);
        mono_custom_attrs_free(attrs);
    }
    if (!marked)
    {
        ErrorStringObject(std::string("RPC call failed because the function '") + name + "' in '" +
                              mono_class_get_name(mono_method_get_class(found)) +
                              "' does not have the RPC attribute. You need to add the RPC attribute in front of the function declaration",
                          context);
        return -1;
    }
    *method = found;
    return 1;
}

void InvokeRPCOnGameObject(Vexel::GameObject& go, const char* name, NetBitStream& parameters, const NetAddress& sender,
                           const NetworkViewID& viewID, uint64_t remoteTimestamp, Object* context)
{
    // Each script that has the method must read the arguments from the same place, so this offset
    // is restored before every attempt.
    const size_t start = parameters.GetReadOffset();
    bool foundAny = false;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (go.GetComponentClassIDAtIndex(i) != ClassID_MonoBehaviour)
            continue;
        MonoBehaviour* script = static_cast<MonoBehaviour*>(go.GetComponentPtrAtIndex(i));
        MonoMethod* method = nullptr;
        // 0 moves on to the next script, but an error ends the delivery even if a later script has
        // a proper method.
        const int found = FindRPCMethod(script, name, &method, context);
        if (found == 0)
            continue;
        if (found < 0)
            return;
        foundAny = true;
        parameters.SetReadOffset(start);
        // The first script that runs the method to its end takes the call. After a parameter
        // mismatch or an exception the loop goes on, so a second script with the same method name
        // still gets its turn.
        if (UnpackAndInvokeRPC(*script, method, parameters, sender, viewID, remoteTimestamp, context))
            return;
    }
    if (!foundAny)
        ErrorStringObject(std::string("RPC call failed because the function '") + name +
                              "' does not exist in any script attached to'" + go.GetName() + "'",
                          context);
}

bool UnpackRPCString(NetBitStream& stream, MonoString** out)
{
    // The text is passed on with its length, so a zero byte inside does not cut it short. A failed
    // read gives a null managed string.
    std::string text;
    if (!stream.ReadString(text, 4095))
    {
        *out = nullptr;
        return false;
    }
    *out = mono_string_new_len(mono_domain_get(), text.data(), unsigned(text.size()));
    return true;
}

bool UnpackAndInvokeRPC(MonoBehaviour& script, MonoMethod* method, NetBitStream& parameters, const NetAddress& sender,
                        const NetworkViewID& viewID, uint64_t remoteTimestamp, Object* context)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Reads in plain mode, without change bits. A packer read that falls short is remembered, so
    // one check after the loop is enough.
    StatePacker packer(parameters, true);
    ScratchArena arena;
    MonoMethodSignature* signature = mono_method_signature(method);
    const int count = signature ? int(mono_signature_get_param_count(signature)) : 0;
    // On this frame's stack, where the collector sees the strings and arrays
    // made while unpacking: in a vector they could be freed or moved by a
    // collection that a later argument's allocation sets off.
    const size_t slots = size_t(count > 0 ? count : 1);
    void** args = static_cast<void**>(alloca(slots * sizeof(void*)));
    std::fill(args, args + slots, nullptr);
    bool mismatch = signature == nullptr;
    void* iterator = nullptr;
    int index = 0;
    while (MonoType* type = signature ? mono_signature_get_params(signature, &iterator) : nullptr)
    {
        void*& arg = args[size_t(index++)];
        // The slot of a value type points at its copy in the arena; the slot of a string or array
        // holds the managed reference itself.
        const int kind = mono_type_get_type(type);
        MonoClass* klass = mono_class_from_mono_type(type);
        if (kind == MONO_TYPE_BOOLEAN)
        {
            bool v = false;
            packer.SerializeBool(v);
            arg = Store<MonoBoolean>(arena, v ? 1 : 0);
        }
        else if (kind == MONO_TYPE_I4)
        {
            int32_t v = 0;
            packer.SerializeInt(v);
            arg = Store(arena, v);
        }
        else if (kind == MONO_TYPE_R4)
        {
            float v = 0;
            packer.SerializeFloat(v);
            arg = Store(arena, v);
        }
        else if (kind == MONO_TYPE_STRING)
        {
            MonoString* s = nullptr;
            UnpackRPCString(parameters, &s);
            arg = s;
        }
        else if (common && klass == common->networkPlayer)
        {
            int32_t v = 0;
            packer.SerializeInt(v);
            arg = Store(arena, v);
        }
        else if (common && klass == common->networkViewID)
        {
            NetworkViewID v;
            packer.SerializeViewID(v);
            arg = Store(arena, v);
        }
        else if (common && klass == common->vector3)
        {
            Vector3f v(0, 0, 0);
            packer.SerializeVector3(v);
            arg = Store(arena, v);
        }
        else if (common && klass == common->quaternion)
        {
            Quaternionf v(0, 0, 0, 1);
            packer.SerializeQuaternion(v);
            arg = Store(arena, v);
        }
        else if (common && klass == common->networkMessageInfo)
        {
            // Takes no bits from the stream: it is built from the details of the call. A timestamp
            // of 1500 becomes 1.5 seconds, and the sender is -1 without a manager.
            NetworkMessageInfo info;
            info.timestamp = double(remoteTimestamp) / 1000.0;
            NetworkManager* manager = GetNetworkManagerPtr();
            info.sender = manager ? manager->FindPlayerID(sender) : -1;
            info.viewID = viewID;
            arg = Store(arena, info);
        }
        else if (kind == MONO_TYPE_SZARRAY && mono_class_get_element_class(klass) == mono_get_byte_class())
        {
            // With 80 bits left after the length, 10 bytes are accepted and 11 are refused before
            // an array is allocated.
            int32_t length = 0;
            packer.SerializeInt(length);
            // The length comes from the peer: never more than the bytes left.
            if (length < 0 || size_t(length) > parameters.GetNumberOfUnreadBits() / 8)
            {
                // The slot stays null and the loop goes on; what later parameters read no longer
                // matters, as the method will not be invoked.
                mismatch = true;
                continue;
            }
            MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), uintptr_t(length));
            if (length > 0)
                parameters.ReadBytes(mono_array_addr_with_size(array, 1, 0), size_t(length));
            arg = array;
        }
        else
            mismatch = true;
    }

    // Checked before the script runs, so an unsupported type, a refused array length or a short
    // packer read means no call.
    if (mismatch || !packer.IsOk())
    {
        ErrorStringObject(std::string("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '") +
                              mono_method_get_name(method) + "' of '" + mono_class_get_name(mono_method_get_class(method)) + "'.",
                          context);
        return false;
    }
    MonoObject* exception = nullptr;
    MonoObject* returned = mono_runtime_invoke(method, script.GetInstance(), args, &exception);
    if (exception)
    {
        // False also makes InvokeRPCOnGameObject try the next script.
        LogScriptingException(exception, script.GetInstanceID());
        return false;
    }
    // A void method returns null; a returned object, such as the enumerator of a coroutine method,
    // goes to CreateCoroutine.
    if (returned)
        script.CreateCoroutine(returned, method);
    return true;
}

void InstallMonoRPCInvoker()
{
    // Static because SetRPCInvoker keeps a bare pointer, which has to stay valid after this
    // function returns.
    static MonoRPCInvoker invoker;
    SetRPCInvoker(&invoker);
}
