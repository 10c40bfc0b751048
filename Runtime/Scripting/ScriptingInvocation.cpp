#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
    // The runtime's type codes of a method parameter.
    enum
    {
        kTypeFirstPrimitive = MONO_TYPE_BOOLEAN, // 2
        kTypeLastPrimitive = MONO_TYPE_R8, // 13
        kTypeString = MONO_TYPE_STRING,
        kTypeValueType = MONO_TYPE_VALUETYPE,
        kTypeClass = MONO_TYPE_CLASS,
        kTypeObject = MONO_TYPE_OBJECT,
    };

    // What a call needs to know of a method and of a class. The runtime
    // answers each question through a metadata walk, so the answers are
    // kept. The tables are direct-mapped (bounded however many methods and
    // names are called; a collision costs only the look-up it would have
    // saved) and per thread (no lock on the call path). Assemblies load once
    // per process, so a method or class pointer names the same thing for
    // good.
    // How a method is called through its unmanaged thunk, when it can be:
    // an instance method of a class (not a struct), returning nothing or a
    // reference (a value return would need the boxing the runtime's invoke
    // does), taking nothing or one parameter of a kind the engine passes.
    enum DirectShape : uint8_t
    {
        kNotDirect,
        kDirectNoArgument,
        kDirectReference, // class, string or object parameter
        kDirectInt,
        kDirectFloat,
    };

    struct MethodFacts
    {
        MonoMethod* method;
        const char* name;
        void* thunk;
        uint32_t parameterCount;
        DirectShape shape;
        bool returnsObject;
        // Declared by an engine-object class, so every instance carries an
        // instance ID (false also when not known yet).
        bool ownerIsEngineObject;
        bool isStatic;
        bool isGenericDefinition;
    };

    struct ClassFacts
    {
        MonoClass* klass;
        bool isEngineObject;
    };

    // A method found by name on a class; names too long to copy are not kept.
    struct NamedMethod
    {
        MonoClass* klass;
        MonoMethod* method;
        char name[48];
    };

    const size_t kFactsSlots = 256;
    thread_local MethodFacts tMethodFacts[kFactsSlots];
    thread_local ClassFacts tClassFacts[kFactsSlots];
    thread_local NamedMethod tNamedMethods[kFactsSlots];

    inline size_t SlotOf(const void* pointer)
    {
        const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
        return ((p >> 4) ^ (p >> 12)) & (kFactsSlots - 1);
    }

    DirectShape DirectShapeOf(MonoMethod* method, const MethodFacts& facts, bool& returnsObject)
    {
        if (facts.isStatic || facts.isGenericDefinition || facts.parameterCount > 1)
            return kNotDirect;
        MonoClass* owner = mono_method_get_class(method);
        if (mono_class_is_valuetype(owner) || IsGenericClassDefinition(owner))
            return kNotDirect;
        MonoMethodSignature* signature = mono_method_signature(method);
        MonoType* returnType = mono_signature_get_return_type(signature);
        const int returnCode = returnType ? mono_type_get_type(returnType) : MONO_TYPE_VOID;
        if (returnCode == MONO_TYPE_VOID)
            returnsObject = false;
        else if (returnCode == MONO_TYPE_CLASS || returnCode == MONO_TYPE_OBJECT || returnCode == MONO_TYPE_STRING || returnCode == MONO_TYPE_SZARRAY
                 || (returnCode == MONO_TYPE_GENERICINST && !mono_class_is_valuetype(mono_class_from_mono_type(returnType))))
            returnsObject = true;
        else
            return kNotDirect;
        if (facts.parameterCount == 0)
            return kDirectNoArgument;
        void* iterator = nullptr;
        MonoType* parameterType = mono_signature_get_params(signature, &iterator);
        if (parameterType == nullptr || mono_type_is_byref(parameterType))
            return kNotDirect;
        switch (mono_type_get_type(parameterType))
        {
            case MONO_TYPE_CLASS:
            case MONO_TYPE_STRING:
            case MONO_TYPE_OBJECT:
                return kDirectReference;
            case MONO_TYPE_I4:
                return kDirectInt;
            case MONO_TYPE_R4:
                return kDirectFloat;
            default:
                return kNotDirect;
        }
    }

    MethodFacts FactsOf(MonoMethod* method)
    {
        MethodFacts& slot = tMethodFacts[SlotOf(method)];
        if (slot.method == method)
            return slot;
        MethodFacts facts = {};
        facts.method = method;
        facts.name = mono_method_get_name(method);
        facts.isStatic = (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0;
        facts.parameterCount = mono_signature_get_param_count(mono_method_signature(method));
        facts.isGenericDefinition = IsGenericMethodDefinition(method);
        const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
        facts.ownerIsEngineObject = common != nullptr && common->engineObject != nullptr
            && ScriptingClassIsSubclassOf(mono_method_get_class(method), common->engineObject);
        facts.shape = DirectShapeOf(method, facts, facts.returnsObject);
        if (facts.shape != kNotDirect)
            facts.thunk = GetUnmanagedThunkKeepingFrames(method);
        if (facts.thunk == nullptr)
            facts.shape = kNotDirect;
        slot = facts;
        return facts;
    }

    // The instance ID an exception is reported against: only engine-object
    // wrappers carry one in their first field.
    int ContextInstanceIDOf(MonoObject* instance)
    {
        if (instance == nullptr)
            return 0;
        MonoClass* klass = ClassOfScriptingObject(instance);
        ClassFacts& slot = tClassFacts[SlotOf(klass)];
        if (slot.klass != klass)
        {
            const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
            if (common == nullptr || common->engineObject == nullptr)
                return 0; // not known yet: asked again next time
            slot.klass = klass;
            slot.isEngineObject = ScriptingClassIsSubclassOf(klass, common->engineObject);
        }
        return slot.isEngineObject ? GetScriptingWrapperFields(instance).instanceID : 0;
    }

    MonoMethod* FindMethodByNameCached(MonoClass* klass, const char* methodName)
    {
        NamedMethod& slot = tNamedMethods[(SlotOf(klass) ^ SlotOf(methodName)) & (kFactsSlots - 1)];
        if (slot.klass == klass && strcmp(slot.name, methodName) == 0)
            return slot.method;
        MonoMethod* method = FindMethodByName(klass, methodName);
        const size_t length = strlen(methodName);
        if (length < sizeof(slot.name))
        {
            slot.klass = klass;
            slot.method = method;
            memcpy(slot.name, methodName, length + 1);
        }
        return method;
    }

    // The call through the method's thunk: `direct` is the argument as
    // InvokeMethodWithOptionalArgument prepared it for the runtime's invoke
    // (the object itself, or the address of the unboxed value).
    MonoObject* InvokeDirectLogged(const MethodFacts& facts, MonoObject* instance, void* direct, int contextInstanceID)
    {
        MonoException* exception = nullptr;
        MonoObject* result = nullptr;
        switch (facts.shape)
        {
            case kDirectNoArgument:
                if (facts.returnsObject)
                    result = reinterpret_cast<MonoObject* (*)(MonoObject*, MonoException**)>(facts.thunk)(instance, &exception);
                else
                    reinterpret_cast<void (*)(MonoObject*, MonoException**)>(facts.thunk)(instance, &exception);
                break;
            case kDirectReference:
                if (facts.returnsObject)
                    result = reinterpret_cast<MonoObject* (*)(MonoObject*, void*, MonoException**)>(facts.thunk)(instance, direct, &exception);
                else
                    reinterpret_cast<void (*)(MonoObject*, void*, MonoException**)>(facts.thunk)(instance, direct, &exception);
                break;
            case kDirectInt:
            {
                const int32_t value = *static_cast<const int32_t*>(direct);
                if (facts.returnsObject)
                    result = reinterpret_cast<MonoObject* (*)(MonoObject*, int32_t, MonoException**)>(facts.thunk)(instance, value, &exception);
                else
                    reinterpret_cast<void (*)(MonoObject*, int32_t, MonoException**)>(facts.thunk)(instance, value, &exception);
                break;
            }
            case kDirectFloat:
            {
                const float value = *static_cast<const float*>(direct);
                if (facts.returnsObject)
                    result = reinterpret_cast<MonoObject* (*)(MonoObject*, float, MonoException**)>(facts.thunk)(instance, value, &exception);
                else
                    reinterpret_cast<void (*)(MonoObject*, float, MonoException**)>(facts.thunk)(instance, value, &exception);
                break;
            }
            case kNotDirect:
                break;
        }
        if (exception)
        {
            LogScriptingException(reinterpret_cast<MonoObject*>(exception), contextInstanceID);
            return nullptr;
        }
        return result;
    }

    MonoObject* InvokeLogged(MonoMethod* method, MonoObject* instance, void** arguments, int contextInstanceID)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, instance, arguments, &exception);
        if (exception)
        {
            LogScriptingException(exception, contextInstanceID);
            return nullptr;
        }
        return result;
    }
}

namespace
{
    // The call by name through SetupCoroutine's InvokeMember (instance) or
    // InvokeStatic (the class's type object).
    MonoObject* InvokeThroughReflection(MonoClass* klass, MonoObject* instance, bool isStatic, const std::string& methodName,
                                        MonoObject* argument, int exceptionContext, int contextInstanceID)
    {
        const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
        MonoMethod* entry = nullptr;
        void* arguments[3];
        if (!isStatic)
        {
            entry = common ? common->invokeMember : nullptr;
            arguments[0] = instance;
        }
        else
        {
            entry = common ? common->invokeStatic : nullptr;
            arguments[0] = mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
        }
        arguments[1] = CreateScriptingStringFromStdString(methodName);
        arguments[2] = argument;
        if (entry == nullptr)
        {
            LogStringWithLocation("Failed to call function " + methodName + " because the managed invocation helper is missing", 0, __FILE__, __LINE__, kError, contextInstanceID);
            return nullptr;
        }
        return InvokeLogged(entry, nullptr, arguments, exceptionContext);
    }
}

// Whether the method declares type parameters of its own. The runtime
// cannot run such a definition without type arguments: it aborts the
// process. Methods found by name are definitions, never instantiations,
// so the metadata of their token answers. The generic-parameter table is
// sorted by owner.
bool IsGenericMethodDefinition(MonoMethod* method)
{
    const uint32_t token = mono_method_get_token(method);
    MonoImage* image = mono_class_get_image(mono_method_get_class(method));
    if (image == nullptr || (token >> 24) != MONO_TABLE_METHOD)
        return false;
    const MonoTableInfo* parameters = mono_image_get_table_info(image, MONO_TABLE_GENERICPARAM);
    const int rows = parameters ? mono_table_info_get_rows(parameters) : 0;
    const uint32_t owner = ((token & 0xFFFFFF) << MONO_TYPEORMETHOD_BITS) | MONO_TYPEORMETHOD_METHOD;
    int low = 0, high = rows;
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        if (mono_metadata_decode_row_col(parameters, middle, MONO_GENERICPARAM_OWNER) < owner)
            low = middle + 1;
        else
            high = middle;
    }
    return low < rows && mono_metadata_decode_row_col(parameters, low, MONO_GENERICPARAM_OWNER) == owner;
}

ScriptingObjectPtr CallStaticMonoMethodWithException(ScriptingMethodPtr method, void** arguments, ScriptingObjectPtr* exception)
{
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &thrown);
    if (exception)
        *exception = thrown;
    if (thrown)
    {
        LogScriptingException(thrown, 0);
        return nullptr;
    }
    return result;
}

ScriptingObjectPtr CallStaticMonoMethod(ScriptingMethodPtr method, void** arguments)
{
    return CallStaticMonoMethodWithException(method, arguments, nullptr);
}

ScriptingObjectPtr CallStaticMonoMethodByName(const char* className, const char* methodName, void** arguments, ScriptingObjectPtr* exception)
{
    if (exception)
        *exception = nullptr;
    static const char* const kNamespaces[] = {"VexelEngine", "VexelEditor", "VexelEditorInternal"};
    MonoClass* klass = nullptr;
    for (const char* nameSpace : kNamespaces)
    {
        if ((klass = FindClassInLoadedAssemblies(nameSpace, className)) != nullptr)
            break;
    }
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (method == nullptr)
    {
        std::string message = std::string("Couldn't call method ") + methodName + " because the class " + className + " couldn't be found.";
        ErrorString(message);
        return nullptr;
    }
    return CallStaticMonoMethodWithException(method, arguments, exception);
}

ScriptingObjectPtr CallStaticMonoMethodByName(const char* className, const char* methodName, void** arguments)
{
    return CallStaticMonoMethodByName(className, methodName, arguments, nullptr);
}

ScriptingMethodPtr FindMethodByName(ScriptingClassPtr klass, const char* methodName)
{
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            if ((mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) == 0
                && strcmp(mono_method_get_name(method), methodName) == 0)
                return method;
        }
    }
    return nullptr;
}

// Every other call, with the checks and the ways around a thunk.
static ScriptingObjectPtr InvokeMethodChecked(ScriptingClassPtr klass, ScriptingObjectPtr instance, ScriptingMethodPtr method,
                                              ScriptingObjectPtr argument, int contextInstanceID);

ScriptingObjectPtr InvokeMethodWithOptionalArgument(ScriptingClassPtr klass, ScriptingObjectPtr instance, ScriptingMethodPtr method,
                                                    ScriptingObjectPtr argument, int contextInstanceID)
{
    // The common call, an engine call of a script method without parameters
    // seen before on this thread, takes no other look-up.
    const MethodFacts& slot = tMethodFacts[SlotOf(method)];
    if (method != nullptr && slot.method == method && slot.shape == kDirectNoArgument && slot.ownerIsEngineObject && instance != nullptr)
    {
        // Copies: the managed call may call back in and take the slot.
        if (slot.returnsObject)
        {
            const MethodFacts facts = slot;
            return InvokeDirectLogged(facts, instance, nullptr, GetScriptingWrapperFields(instance).instanceID);
        }
        void (*const thunk)(MonoObject*, MonoException**) = reinterpret_cast<void (*)(MonoObject*, MonoException**)>(slot.thunk);
        MonoException* exception = nullptr;
        thunk(instance, &exception);
        if (exception)
            LogScriptingException(reinterpret_cast<MonoObject*>(exception), GetScriptingWrapperFields(instance).instanceID);
        return nullptr;
    }
    return InvokeMethodChecked(klass, instance, method, argument, contextInstanceID);
}

static ScriptingObjectPtr InvokeMethodChecked(ScriptingClassPtr klass, ScriptingObjectPtr instance, ScriptingMethodPtr method,
                                              ScriptingObjectPtr argument, int contextInstanceID)
{
    if (method == nullptr)
    {
        LogStringWithLocation("Failed to call function because it was null", 0, __FILE__, __LINE__, kError, contextInstanceID);
        return nullptr;
    }
    // A copy: the managed call may call back in and take the slot.
    const MethodFacts facts = FactsOf(method);
    const bool isStatic = facts.isStatic;
    if (!isStatic)
    {
        if (instance == nullptr)
        {
            LogStringWithLocation(std::string("Failed to call function ") + facts.name + " because the instance was null", 0, __FILE__, __LINE__, kError, contextInstanceID);
            return nullptr;
        }
        klass = ClassOfScriptingObject(instance);
    }
    else
    {
        instance = nullptr;
        if (klass == nullptr)
        {
            LogStringWithLocation(std::string("Failed to call function ") + facts.name + " because the class was null", 0, __FILE__, __LINE__, kError, contextInstanceID);
            return nullptr;
        }
    }

    const uint32_t parameterCount = facts.parameterCount;
    const int exceptionContext = ContextInstanceIDOf(instance);
    // Managed reflection refuses a generic definition with an exception,
    // which is logged like any other.
    if (facts.isGenericDefinition)
        return InvokeThroughReflection(klass, instance, isStatic, facts.name, argument, exceptionContext, contextInstanceID);
    // Through the method's thunk where its shape allows: made to keep the
    // method's frame, an exception from it logs as through the runtime's
    // invoke.
    if (parameterCount == 0)
    {
        if (facts.shape == kDirectNoArgument)
            return InvokeDirectLogged(facts, instance, nullptr, exceptionContext);
        return InvokeLogged(method, instance, nullptr, exceptionContext);
    }

    if (parameterCount == 1 && argument != nullptr)
    {
        void* iterator = nullptr;
        MonoType* parameterType = mono_signature_get_params(mono_method_signature(method), &iterator);
        const int parameterCode = mono_type_get_type(parameterType);
        MonoClass* argumentClass = ClassOfScriptingObject(argument);
        const int argumentCode = mono_type_get_type(mono_class_get_type(argumentClass));
        void* direct = nullptr;
        bool matches = false;
        // Only a matching argument is a boxed value: the runtime aborts when
        // asked to unbox a reference (a string sent to a float parameter).
        // A ref or out parameter takes the address of a variable, which only
        // managed reflection makes; handed the object itself, the runtime
        // would read it as that address.
        if (mono_type_is_byref(parameterType))
            matches = false;
        else if (parameterCode >= kTypeFirstPrimitive && parameterCode <= kTypeLastPrimitive)
        {
            matches = argumentCode == parameterCode;
            if (matches)
                direct = mono_object_unbox(argument);
        }
        else if (parameterCode == kTypeValueType)
        {
            matches = argumentClass == mono_class_from_mono_type(parameterType);
            if (matches)
                direct = mono_object_unbox(argument);
        }
        else if (parameterCode == kTypeClass)
        {
            matches = mono_class_is_subclass_of(argumentClass, mono_class_from_mono_type(parameterType), false) != 0;
            direct = argument;
        }
        else if (parameterCode == kTypeString)
        {
            matches = argumentCode == MONO_TYPE_STRING;
            direct = argument;
        }
        else if (parameterCode == kTypeObject)
        {
            matches = true;
            direct = argument;
        }

        if (matches)
        {
            if (facts.shape != kNotDirect)
                return InvokeDirectLogged(facts, instance, direct, exceptionContext);
            void* arguments[1] = {direct};
            return InvokeLogged(method, instance, arguments, exceptionContext);
        }

        // Let managed reflection find a fitting overload.
        return InvokeThroughReflection(klass, instance, isStatic, facts.name, argument, exceptionContext, contextInstanceID);
    }

    char buffer[512];
    if (argument == nullptr)
        snprintf(buffer, sizeof(buffer), "Calling function %s with no parameters but the function requires %d.", facts.name, (int)parameterCount);
    else
        snprintf(buffer, sizeof(buffer), "Calling function %s with 1 parameter but the function requires %d.", facts.name, (int)parameterCount);
    std::string message = std::string("Failed to call function ") + facts.name + " of class " + mono_class_get_name(klass) + "\n" + buffer;
    LogStringWithLocation(message, 0, __FILE__, __LINE__, kError, contextInstanceID);
    return nullptr;
}

ScriptingObjectPtr InvokeMethodByName(ScriptingObjectPtr instance, const char* methodName, ScriptingObjectPtr argument, int contextInstanceID)
{
    if (instance == nullptr)
    {
        LogStringWithLocation(std::string("Failed to call function ") + methodName + " because the instance was null", 0, __FILE__, __LINE__, kError, contextInstanceID);
        return nullptr;
    }
    MonoClass* klass = ClassOfScriptingObject(instance);
    return InvokeMethodWithOptionalArgument(klass, instance, FindMethodByNameCached(klass, methodName), argument, contextInstanceID);
}

ScriptingObjectPtr RunDefaultConstructorWithException(ScriptingObjectPtr object)
{
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (strcmp(mono_method_get_name(method), ".ctor") == 0 && mono_signature_get_param_count(mono_method_signature(method)) == 0)
        {
            MonoObject* exception = nullptr;
            mono_runtime_invoke(method, object, nullptr, &exception);
            return exception;
        }
    }
    return nullptr;
}

void RunDefaultConstructor(ScriptingObjectPtr object)
{
    if (MonoObject* exception = RunDefaultConstructorWithException(object))
        LogScriptingException(exception, 0);
}

unsigned int NewScriptingObjectWithNativePointer(void* nativePointer, ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return 0;
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    unsigned int handle = mono_gchandle_new(object, false);
    MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 1);
    if (constructor)
    {
        void* arguments[1] = {&nativePointer};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(constructor, object, arguments, &exception);
        if (exception)
            LogScriptingException(exception, 0);
    }
    return handle;
}

bool IsManagedBooleanTrue(ScriptingObjectPtr object)
{
    if (object == nullptr || mono_object_get_class(object) != mono_get_boolean_class())
        return false;
    return *reinterpret_cast<MonoBoolean*>(mono_object_unbox(object)) != 0;
}
