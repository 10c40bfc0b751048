/*
 * Answers the engine's component code about scripts by forwarding to MonoScript, MonoBehaviour and
 * the Mono embedding API. The functions sit in one constant table of pointers, which
 * InstallScriptComponentServices hands over; the component code reaches them through that table.
 * Objects of another type and null classes get a neutral answer (null, false, an empty string or
 * list) instead of an error. The one state kept here is a cache of required components per class,
 * guarded by a mutex.
 */
#include "Runtime/Mono/ScriptComponentServices.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
    // Gives null when the object is of another type, so the functions below test the result before
    // using it.
    MonoScript* AsScript(Object& o) { return dynamic_vexel_cast<MonoScript>(&o); }
    MonoBehaviour* AsBehaviour(Object& o) { return dynamic_vexel_cast<MonoBehaviour>(&o); }

    int GetScriptCompileStatus(Object& script)
    {
        MonoScript* s = AsScript(script);
        // An object that is no MonoScript gets the same status as a script whose class derives
        // from nothing usable.
        return s ? s->GetScriptType() : MonoScript::kScriptTypeNothingDerived;
    }

    bool IsEditorScript(Object& script)
    {
        MonoScript* s = AsScript(script);
        return s && s->IsEditorScript();
    }

    ScriptingClassPtr GetScriptClass(Object& script)
    {
        MonoScript* s = AsScript(script);
        return s ? s->GetClass() : nullptr;
    }

    Object* FindScriptForClass(ScriptingClassPtr klass) { return FindScriptByClass(klass); }
    Object* FindScriptForClassName(const std::string& name) { return FindScriptByClassName(name); }

    void SetBehaviourScript(Object& behaviour, SInt32 scriptInstanceID)
    {
        if (MonoBehaviour* b = AsBehaviour(behaviour))
        {
            // The script travels as an instance ID and is wrapped in a PPtr without being looked
            // up here.
            PPtr<MonoScript> script;
            script.SetInstanceID(scriptInstanceID);
            b->SetScript(script);
        }
    }

    Object* GetBehaviourScript(Object& behaviour)
    {
        MonoBehaviour* b = AsBehaviour(behaviour);
        return b ? b->GetScript() : nullptr;
    }

    ScriptingObjectPtr GetBehaviourInstance(Object& behaviour)
    {
        MonoBehaviour* b = AsBehaviour(behaviour);
        return b ? b->GetInstance() : nullptr;
    }

    bool IsBehaviourWillDestroySet(Object& behaviour)
    {
        MonoBehaviour* b = AsBehaviour(behaviour);
        return b && b->IsDestroying();
    }

    ScriptingClassPtr GetObjectClass(ScriptingObjectPtr instance)
    {
        return instance ? mono_object_get_class(static_cast<MonoObject*>(instance)) : nullptr;
    }

    ScriptingClassPtr GetClassForClassID(int classID) { return GetScriptingClassForClassID(classID); }

    bool IsInterface(ScriptingClassPtr klass)
    {
        return klass && (mono_class_get_flags(static_cast<MonoClass*>(klass)) & MONO_TYPE_ATTR_INTERFACE) != 0;
    }

    bool IsGeneric(ScriptingClassPtr klass)
    {
        // Generic definitions and their constructed types carry the arity in
        // their metadata name ("List`1"); the embedding API offers no test.
        MonoClass* k = static_cast<MonoClass*>(klass);
        return k && std::string(mono_class_get_name(k)).find('`') != std::string::npos;
    }

    std::string GetClassName(ScriptingClassPtr klass)
    {
        return klass ? mono_class_get_name(static_cast<MonoClass*>(klass)) : "";
    }

    std::string GetClassNamespace(ScriptingClassPtr klass)
    {
        return klass ? mono_class_get_namespace(static_cast<MonoClass*>(klass)) : "";
    }

    bool IsSameOrSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
    {
        if (!klass || !base)
            return false;
        // The final true makes Mono count interfaces too, so a class that implements the interface
        // `base` passes. Two null classes do not count as the same: the test above has already
        // returned false.
        return klass == base || mono_class_is_subclass_of(static_cast<MonoClass*>(klass), static_cast<MonoClass*>(base), true);
    }

    // A class's attributes are fixed for the life of the runtime, and a
    // component's removal asks for those of every other script on its object:
    // asked through reflection each time, ending n tweens on one object cost
    // n² managed calls.
    std::mutex gRequiredComponentsMutex;
    // Keyed by class pointer and guarded by the mutex above. Entries are added once and not erased
    // here, which relies on the classes living as long as the runtime.
    std::unordered_map<ScriptingClassPtr, std::vector<ScriptingClassPtr>> gRequiredComponentsOfClass;

    // Asks the managed helper for the required types and turns its array of Type objects back into
    // classes. A null array gives an empty list.
    std::vector<ScriptingClassPtr> GetRequiredComponentsUncached(ScriptingClassPtr klass)
    {
        std::vector<ScriptingClassPtr> out;
        const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
        if (!klass || !common || !common->getRequiredComponents)
            return out;
        MonoType* type = mono_class_get_type(static_cast<MonoClass*>(klass));
        // The managed method takes a System.Type, so the class is first wrapped in its reflection
        // object.
        void* args[1] = { mono_type_get_object(mono_domain_get(), type) };
        MonoArray* result = reinterpret_cast<MonoArray*>(CallStaticMonoMethod(common->getRequiredComponents, args));
        if (!result)
            return out;
        const uintptr_t count = mono_array_length(result);
        for (uintptr_t i = 0; i < count; ++i)
        {
            MonoReflectionType* element = mono_array_get(result, MonoReflectionType*, i);
            // A null element stays in the list as a null class, so the result has as many entries
            // as the managed array and callers may meet nulls.
            out.push_back(element ? mono_class_from_mono_type(mono_reflection_type_get_type(element)) : nullptr);
        }
        return out;
    }

    std::vector<ScriptingClassPtr> GetRequiredComponents(ScriptingClassPtr klass)
    {
        const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
        // This test comes before the cache is touched: a question asked before the managed helper
        // is known gets an empty list that is not stored, so a later call can still find the real
        // answer.
        if (!klass || !common || !common->getRequiredComponents)
            return {};
        {
            std::lock_guard<std::mutex> lock(gRequiredComponentsMutex);
            auto found = gRequiredComponentsOfClass.find(klass);
            if (found != gRequiredComponentsOfClass.end())
                return found->second;
        }
        // Runs with the lock released, so no managed code executes while the mutex is held. Two
        // threads may both miss and ask for the same class; emplace then keeps the first entry,
        // and each thread returns its own list.
        std::vector<ScriptingClassPtr> required = GetRequiredComponentsUncached(klass);
        std::lock_guard<std::mutex> lock(gRequiredComponentsMutex);
        gRequiredComponentsOfClass.emplace(klass, required);
        return required;
    }

    // Filled by position: the order here must match the field order of ScriptComponentServices,
    // and two entries of the same signature swapped would still compile.
    const ScriptComponentServices kServices = {
        &GetScriptCompileStatus, &IsEditorScript, &GetScriptClass, &FindScriptForClass, &FindScriptForClassName,
        &SetBehaviourScript, &GetBehaviourScript, &GetBehaviourInstance, &IsBehaviourWillDestroySet, &GetObjectClass,
        &GetClassForClassID, &IsInterface, &IsGeneric, &GetClassName, &GetClassNamespace, &IsSameOrSubclassOf,
        &GetRequiredComponents,
    };
}

void InstallScriptComponentServices()
{
    // The table has static storage, so the pointer stays valid until the program ends.
    SetScriptComponentServices(&kServices);
}
