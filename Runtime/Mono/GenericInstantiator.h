#pragma once
// Made once for the probe program and the tests that compile a damaged
// image: both must reach generic code the way a script's caller does.
#include "Runtime/Mono/MonoIncludes.h"

#include <cstdint>

// Generic definitions run only through their instances: each is made
// with the first of int, object and string its constraints take (for
// every parameter), as a caller would, through the class libraries'
// reflection. Null when none fits.
struct GenericInstantiator
{
    MonoDomain* domain = mono_domain_get();
    MonoClass* typeClass = mono_class_from_name(mono_get_corlib(), "System", "Type");
    MonoMethod* makeType = mono_class_get_method_from_name(typeClass, "MakeGenericType", 1);
    MonoMethod* makeMethod =
        mono_class_get_method_from_name(mono_class_from_name(mono_get_corlib(), "System.Reflection", "MethodInfo"), "MakeGenericMethod", 1);
    MonoMethod* methodHandle = mono_class_get_method_from_name(
        mono_class_from_name(mono_get_corlib(), "System.Reflection", "MethodBase"), "get_MethodHandle", 0);
    MonoClass* candidates[3] = {mono_get_int32_class(), mono_get_object_class(), mono_get_string_class()};

    MonoObject* Make(MonoObject* definition, MonoMethod* maker, int count)
    {
        for (MonoClass* candidate : candidates)
        {
            MonoArray* arguments = mono_array_new(domain, typeClass, uintptr_t(count));
            for (int i = 0; i < count; ++i)
                mono_array_setref(arguments, i, mono_type_get_object(domain, mono_class_get_type(candidate)));
            void* parameters[] = {arguments};
            MonoObject* exception = nullptr;
            MonoObject* made = mono_runtime_invoke(mono_object_get_virtual_method(definition, maker), definition, parameters, &exception);
            if (exception == nullptr && made != nullptr)
                return made;
        }
        return nullptr;
    }
    MonoClass* Type(MonoClass* definition, int count)
    {
        MonoObject* made = Make((MonoObject*)mono_type_get_object(domain, mono_class_get_type(definition)), makeType, count);
        return made ? mono_class_from_mono_type(mono_reflection_type_get_type((MonoReflectionType*)made)) : nullptr;
    }
    MonoMethod* Method(MonoMethod* definition, MonoClass* owner, int count)
    {
        MonoObject* made = Make((MonoObject*)mono_method_get_object(domain, definition, owner), makeMethod, count);
        MonoObject* exception = nullptr;
        MonoObject* handle = made ? mono_runtime_invoke(mono_object_get_virtual_method(made, methodHandle), made, nullptr, &exception) : nullptr;
        return handle && !exception ? *static_cast<MonoMethod**>(mono_object_unbox(handle)) : nullptr;
    }
};
