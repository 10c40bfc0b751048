// Internal calls of VexelEngine.Component and VexelEngine.GameObject, the
// Object call that instantiates at a position and rotation, and resource
// loading by path (which finds components as GetComponent does).
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/CreatePrimitive.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/BaseClasses/InstanceIDMapChanges.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptMessages.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectOperations.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <unordered_map>
#include <vector>

namespace
{
    // Carries out script calls on components, game objects, cloning and resource loading. A call
    // that arrives with a managed object first resolves it to its native one, in most cases
    // raising when that is gone, then runs the native operation and hands back a managed wrapper,
    // array or flag. Component lookup has two paths: an engine class is found by its class ID, a
    // script class by walking the script components and testing the managed instance of each. Two
    // pieces of state outlive a call: the class ID cache, tied to the loaded engine assembly, and
    // the buffer for tag searches.
    const char* const kGameObjectSource = "Runtime/ExportGenerated/iPhonePlayer-armv6/VexelEngineGameObject";
    const char* const kGameObjectExportSource = "Runtime/Export/GameObjectExport";

    // The pointer is dereferenced right after the check, so callers get a usable reference and
    // need no null test of their own; this holds because the raise leaves the function.
    Vexel::GameObject& SelfGameObject(MonoObject* self)
    {
        Vexel::GameObject* gameObject = ScriptingObjectToNative<Vexel::GameObject>(self);
        if (gameObject == nullptr)
            RaiseNullException();
        return *gameObject;
    }

    // Every Component call but get_gameObject needs the game object.
    Vexel::GameObject& GameObjectOfComponent(MonoObject* self)
    {
        Vexel::Component* component = ScriptingObjectToNative<Vexel::Component>(self);
        if (component == nullptr)
            RaiseNullException();
        // A live component without a game object is a separate case from a destroyed one: it
        // raises an error with its own text instead of the null exception.
        Vexel::GameObject* gameObject = component->GetGameObjectPtr();
        if (gameObject == nullptr)
            RaiseVexelException("The component is not attached to any game object!");
        return *gameObject;
    }

    // There is no test here for a missing component: what the query returns goes straight on to
    // the wrapper call.
    MonoObject* Query(Vexel::GameObject& gameObject, int classID)
    {
        return GetOrCreateScriptingObject(gameObject.QueryComponentByClassID(classID));
    }

    // Reads only the class ID stored for the index, so callers can pass over engine components
    // before they fetch any pointer. Classes derived from MonoBehaviour count too.
    bool IsScriptComponent(Vexel::GameObject& gameObject, int index)
    {
        return Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(index), ClassID_MonoBehaviour);
    }

    // The managed instance of a script component when its class is klass,
    // a subclass or an implementer of it; null otherwise.
    MonoObject* ScriptInstanceOfClass(Vexel::Component& component, MonoClass* klass)
    {
        // Both the service table and its entry are optional. Without them no script component can
        // be matched, and searches end as if nothing was found.
        const ScriptComponentServices* services = GetScriptComponentServices();
        if (services == nullptr || services->GetBehaviourInstance == nullptr)
            return nullptr;
        // A script component may have no managed instance; it is then skipped, since there is no
        // class to compare.
        MonoObject* instance = services->GetBehaviourInstance(component);
        if (instance == nullptr)
            return nullptr;
        MonoClass* instanceClass = mono_object_get_class(instance);
        // The conditional applies to the whole "or". With class B derived from A, an instance of B
        // matches klass B by the first test and klass A by the second; the true makes Mono look at
        // interfaces as well.
        return instanceClass == klass || mono_class_is_subclass_of(instanceClass, klass, true) ? instance : nullptr;
    }

    // The engine class ID a managed engine class names; -1 when none.
    int EngineClassIDOf(MonoClass* klass)
    {
        // Only the short name is looked up, without its namespace, so a script class could share a
        // name with an engine class. Callers therefore ask IsEngineClassNotScript first.
        return Object::StringToClassID(mono_class_get_name(klass));
    }

    // GetComponent by type runs in frame code: what a managed class is to the
    // engine (-2 a script class, else its engine class ID or -1) is kept per
    // class, for the engine assembly it was found with (a reload forgets it).
    int CachedEngineClassIDOf(MonoClass* klass)
    {
        // Keys are raw class pointers, which mean something only while their assembly is loaded.
        // Nothing locks the map, so calls have to come from one thread at a time.
        static std::unordered_map<MonoClass*, int> known;
        static MonoImage* knownFor = nullptr;
        MonoImage* engine = GetEngineScriptingImage();
        // The comparison comes before the lookup: after a reload a new class could sit at an old
        // address and would otherwise get the old class's answer.
        if (engine != knownFor)
        {
            known.clear();
            knownFor = engine;
        }
        auto found = known.find(klass);
        if (found != known.end())
            return found->second;
        // Negative answers are stored as well, so an engine class without an ID costs one name
        // lookup and not one per call.
        const int classID = IsEngineClassNotScript(klass) ? EngineClassIDOf(klass) : -2;
        known.emplace(klass, classID);
        return classID;
    }

    // Returns one match at most. An engine class is answered by a single query; a script class
    // needs the walk below, because all script components share the MonoBehaviour class ID and
    // only their instances tell them apart.
    MonoObject* GetComponentByManagedType(Vexel::GameObject& gameObject, MonoReflectionType* type)
    {
        MonoClass* klass = GetClassOfSystemType(type);
        if (klass == nullptr)
            return nullptr;
        const int engineClassID = CachedEngineClassIDOf(klass);
        // Three outcomes meet here: -2 goes on to the script walk, -1 returns null, and an ID of 0
        // or more is queried.
        if (engineClassID != -2)
            return engineClassID < 0 ? nullptr : Query(gameObject, engineClassID);
        // Components are tried in index order, so when two scripts match, the one with the lower
        // index is returned.
        for (int i = 0; i < gameObject.GetComponentCount(); i++)
        {
            if (!IsScriptComponent(gameObject, i))
                continue;
            if (Vexel::Component* component = gameObject.GetComponentPtrAtIndex(i))
            {
                if (MonoObject* instance = ScriptInstanceOfClass(*component, klass))
                    return instance;
            }
        }
        return nullptr;
    }

    // Gathers all matches in component order and then builds the managed array at its exact size.
    // No match gives an empty array; null comes back only when the requested class, or the class
    // for the elements, cannot be found.
    MonoArray* GetComponentsByManagedType(Vexel::GameObject& gameObject, MonoReflectionType* type, bool typedArray)
    {
        MonoClass* klass = GetClassOfSystemType(type);
        if (klass == nullptr)
            return nullptr;
        std::vector<MonoObject*> found;
        if (IsEngineClassNotScript(klass))
        {
            const int classID = EngineClassIDOf(klass);
            // The class ID test sits in the loop condition, so an engine class without an ID skips
            // the loop and still ends in an empty array, not null.
            for (int i = 0; classID >= 0 && i < gameObject.GetComponentCount(); i++)
            {
                // Derived classes match too: asking for a base class such as Collider collects
                // each component whose class ID derives from it.
                if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), classID))
                    continue;
                // A component that gets no wrapper is left out, so the array has no null entries
                // and can be shorter than the number of matching components.
                if (MonoObject* wrapper = GetOrCreateScriptingObject(gameObject.GetComponentPtrAtIndex(i)))
                    found.push_back(wrapper);
            }
        }
        else
        {
            for (int i = 0; i < gameObject.GetComponentCount(); i++)
            {
                if (!IsScriptComponent(gameObject, i))
                    continue;
                if (Vexel::Component* component = gameObject.GetComponentPtrAtIndex(i))
                {
                    if (MonoObject* instance = ScriptInstanceOfClass(*component, klass))
                        found.push_back(instance);
                }
            }
        }
        // The element class decides what the script can cast the array to: asking for Light gives
        // Light[] when typedArray is set and Component[] otherwise.
        MonoClass* elementClass = typedArray ? klass : GetScriptingClassForClassID(ClassID_Component);
        if (elementClass == nullptr)
            return nullptr;
        MonoArray* array = mono_array_new(mono_domain_get(), elementClass, found.size());
        for (size_t i = 0; i < found.size(); i++)
            mono_array_setref(array, i, found[i]);
        return array;
    }

    // The results of the tag search are gathered here, reused by every call.
    std::vector<Vexel::GameObject*>& TagSearchResults()
    {
        // Being static, the vector keeps its capacity, and also its old contents, from one call to
        // the next.
        static std::vector<Vexel::GameObject*> results;
        return results;
    }
}

// Component

MonoObject* Component_Get_Custom_PropGameObject(MonoObject* self)
{
    // Does not go through GameObjectOfComponent, so a component without a game object does not
    // raise here; its null pointer is passed to the wrapper call.
    Vexel::Component* component = ScriptingObjectToNative<Vexel::Component>(self);
    if (component == nullptr)
        RaiseNullException();
    return GetOrCreateScriptingObject(component->GetGameObjectPtr());
}

// This getter and the ones below store nothing: each read resolves the component and queries
// again, so a component added or removed in between shows up at the next read.
MonoObject* Component_Get_Custom_PropTransform(MonoObject* self) { return Query(GameObjectOfComponent(self), ClassID_Transform); }
MonoObject* Component_Get_Custom_PropRigidbody(MonoObject* self) { return Query(GameObjectOfComponent(self), ClassID_Rigidbody); }
MonoObject* Component_Get_Custom_PropLight(MonoObject* self) { return Query(GameObjectOfComponent(self), ClassID_Light); }
MonoObject* Component_Get_Custom_PropRenderer(MonoObject* self) { return Query(GameObjectOfComponent(self), ClassID_Renderer); }
MonoObject* Component_Get_Custom_PropAudio(MonoObject* self) { return Query(GameObjectOfComponent(self), ClassID_AudioSource); }
MonoObject* Component_Get_Custom_PropGuiText(MonoObject* self) { return Query(GameObjectOfComponent(self), ClassID_GUIText); }
MonoObject* Component_Get_Custom_PropGuiTexture(MonoObject* self) { return Query(GameObjectOfComponent(self), ClassID_GUITexture); }
MonoObject* Component_Get_Custom_PropCollider(MonoObject* self) { return Query(GameObjectOfComponent(self), ClassID_Collider); }

// The component is resolved before the type is looked at, so a destroyed component raises even
// when the type leads to no class.
MonoObject* Component_CUSTOM_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentByManagedType(GameObjectOfComponent(self), type);
}

// Passing false makes the result a Component[] whatever type was asked for.
MonoArray* Component_CUSTOM_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsByManagedType(GameObjectOfComponent(self), type, false);
}

// The options have no effect: every receiver found is called.
ScriptingBool Component_CUSTOM_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    // Resolved before the name is converted, so a raise happens while no temporary string exists
    // yet. The string then lives to the end of the function, which keeps c_str() valid for the
    // whole send.
    Vexel::GameObject& gameObject = GameObjectOfComponent(self);
    ScriptingStringToTemporaryUTF8 name(methodName);
    return SendMessageToGameObject(gameObject, name.c_str(), value) ? 1 : 0;
}

ScriptingBool Component_CUSTOM_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    Vexel::GameObject& gameObject = GameObjectOfComponent(self);
    ScriptingStringToTemporaryUTF8 name(methodName);
    return BroadcastMessageToGameObject(gameObject, name.c_str(), value) ? 1 : 0;
}

// GameObject

void GameObject_CUSTOM_Internal_CreateGameObject(MonoObject* mono, MonoString* name)
{
    // The managed object already exists when this runs; the new native object is tied to it and no
    // second wrapper is made. If creation fails, the managed object stays unconnected and nothing
    // is raised here.
    if (Vexel::GameObject* gameObject = CreateGameObjectForScripting(name))
        ConnectScriptingWrapper(mono, gameObject);
}

MonoObject* GameObject_CUSTOM_CreatePrimitive(int type)
{
    return GetOrCreateScriptingObject(CreatePrimitive(type));
}

MonoObject* GameObject_CUSTOM_Find(MonoString* name)
{
    // The path search yields a transform, while the script expects the game object that owns it.
    // The inner block ends the life of the path string before any wrapper is made.
    Transform* found = nullptr;
    {
        std::string path = MonoStringToStdString(name);
        found = FindGameObjectByPath(path.c_str());
    }
    // Tested here because the owner is read through the pointer; a path that matches nothing gives
    // the script null.
    return found ? GetOrCreateScriptingObject(found->GetGameObjectPtr()) : nullptr;
}

MonoObject* GameObject_CUSTOM_FindGameObjectWithTag(MonoString* tag)
{
    // An undefined tag raises here, before any search, so a null result means a valid tag that no
    // object was found for.
    const int tagIndex = TagToIndexOrThrow(tag);
    return GetOrCreateScriptingObject(FindGameObjectWithTag(tagIndex));
}

MonoArray* GameObject_CUSTOM_FindGameObjectsWithTag(MonoString* tag)
{
    const int tagIndex = TagToIndexOrThrow(tag);
    std::vector<Vexel::GameObject*>& results = TagSearchResults();
    // The shared buffer still holds the objects of the previous search, and they would be returned
    // again without this.
    results.clear();
    FindGameObjectsWithTag(tagIndex, results);
    // A list of GameObject pointers cannot be passed as a list of Object pointers, so each one is
    // converted into a second vector. With no hits the array is built with a count of 0.
    std::vector<Object*> objects(results.begin(), results.end());
    return CreateScriptingArrayOfObjects(objects.data(), (int)objects.size(), GetScriptingClassForClassID(ClassID_GameObject));
}

MonoString* GameObject_Get_Custom_PropTag(MonoObject* self)
{
    Vexel::GameObject& gameObject = SelfGameObject(self);
    // The object stores only a tag index. An index that has no name comes back as an empty string
    // and is raised as an error, so a script does not receive an empty tag.
    const std::string name = TagToString(gameObject.GetTag());
    if (name.empty())
        RaiseVexelException("GameObject has undefined tag!");
    return CreateScriptingStringFromStdString(name);
}

void GameObject_Set_Custom_PropTag(MonoObject* self, MonoString* tag)
{
    Vexel::GameObject& gameObject = SelfGameObject(self);
    // The name is turned into an index before SetTag runs, so an undefined tag raises and leaves
    // the object's tag unchanged. The index is stored in 16 bits.
    gameObject.SetTag((UInt16)TagToIndexOrThrow(tag));
}

// The name is checked before the object: an undefined tag raises even on a
// destroyed object.
ScriptingBool GameObject_CUSTOM_CompareTag(MonoObject* self, MonoString* tag)
{
    const int tagIndex = TagToIndexOrThrow(tag);
    // Compares two indexes, so no string of the object's own tag has to be built.
    return SelfGameObject(self).GetTag() == tagIndex ? 1 : 0;
}

int GameObject_Get_Custom_PropLayer(MonoObject* self) { return (int)SelfGameObject(self).GetLayer(); }

// A negative layer arrives as a huge unsigned one and gets the range error.
void GameObject_Set_Custom_PropLayer(MonoObject* self, int layer) { SelfGameObject(self).SetLayer((UInt32)layer); }

ScriptingBool GameObject_Get_Custom_PropActive(MonoObject* self) { return SelfGameObject(self).IsActive() ? 1 : 0; }

void GameObject_Set_Custom_PropActive(MonoObject* self, ScriptingBool value)
{
    Vexel::GameObject& gameObject = SelfGameObject(self);
    if (value)
        gameObject.Activate();
    else
        gameObject.Deactivate(0);
}

ScriptingBool GameObject_Get_Custom_PropIsStatic(MonoObject* self)
{
    // Called for its null check alone: a destroyed object raises, and a live one reads as false.
    SelfGameObject(self);
    return 0;
}

void GameObject_Set_Custom_PropIsStatic(MonoObject* self, ScriptingBool)
{
    SelfGameObject(self);
}

// These getters start from the game object itself, so the error for an unattached component cannot
// occur here.
MonoObject* GameObject_Get_Custom_PropTransform(MonoObject* self) { return Query(SelfGameObject(self), ClassID_Transform); }
MonoObject* GameObject_Get_Custom_PropRigidbody(MonoObject* self) { return Query(SelfGameObject(self), ClassID_Rigidbody); }
MonoObject* GameObject_Get_Custom_PropCamera(MonoObject* self) { return Query(SelfGameObject(self), ClassID_Camera); }
MonoObject* GameObject_Get_Custom_PropLight(MonoObject* self) { return Query(SelfGameObject(self), ClassID_Light); }
MonoObject* GameObject_Get_Custom_PropAnimation(MonoObject* self) { return Query(SelfGameObject(self), ClassID_Animation); }
MonoObject* GameObject_Get_Custom_PropConstantForce(MonoObject* self) { return Query(SelfGameObject(self), ClassID_ConstantForce); }
MonoObject* GameObject_Get_Custom_PropRenderer(MonoObject* self) { return Query(SelfGameObject(self), ClassID_Renderer); }
MonoObject* GameObject_Get_Custom_PropAudio(MonoObject* self) { return Query(SelfGameObject(self), ClassID_AudioSource); }
MonoObject* GameObject_Get_Custom_PropGuiText(MonoObject* self) { return Query(SelfGameObject(self), ClassID_GUIText); }
MonoObject* GameObject_Get_Custom_PropNetworkView(MonoObject* self) { return Query(SelfGameObject(self), ClassID_NetworkView); }
MonoObject* GameObject_Get_Custom_PropGuiElement(MonoObject* self) { return Query(SelfGameObject(self), ClassID_GUIElement); }
MonoObject* GameObject_Get_Custom_PropGuiTexture(MonoObject* self) { return Query(SelfGameObject(self), ClassID_GUITexture); }
MonoObject* GameObject_Get_Custom_PropCollider(MonoObject* self) { return Query(SelfGameObject(self), ClassID_Collider); }
MonoObject* GameObject_Get_Custom_PropHingeJoint(MonoObject* self) { return Query(SelfGameObject(self), ClassID_HingeJoint); }
MonoObject* GameObject_Get_Custom_PropParticleEmitter(MonoObject* self) { return Query(SelfGameObject(self), ClassID_ParticleEmitter); }

MonoObject* GameObject_CUSTOM_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentByManagedType(SelfGameObject(self), type);
}

// Engine components are tried before scripts, so for a name that both use, the engine class wins
// and the script search is not reached.
MonoObject* GameObject_CUSTOM_GetComponentByName(MonoObject* self, MonoString* type)
{
    Vexel::GameObject& gameObject = SelfGameObject(self);
    const std::string name = MonoStringToStdString(type);
    const int classID = Object::StringToClassID(name);
    // The name may belong to an engine class that is no component. Such a name falls through to
    // the script search instead of being queried.
    if (classID >= 0 && Object::IsDerivedFromClassID(classID, ClassID_Component))
        return Query(gameObject, classID);
    const ScriptComponentServices* services = GetScriptComponentServices();
    // Both steps are needed, from name to script asset and from asset to managed class; if either
    // service is absent, the name cannot be resolved.
    if (services == nullptr || services->FindScriptByClassName == nullptr || services->GetScriptClass == nullptr)
        return nullptr;
    Object* script = services->FindScriptByClassName(name);
    MonoClass* klass = script ? services->GetScriptClass(*script) : nullptr;
    if (klass == nullptr)
        return nullptr;
    // The same walk as for a managed type, with the class already known. A script derived from the
    // named class matches as well, and the lowest index wins.
    for (int i = 0; i < gameObject.GetComponentCount(); i++)
    {
        if (!IsScriptComponent(gameObject, i))
            continue;
        if (Vexel::Component* component = gameObject.GetComponentPtrAtIndex(i))
        {
            if (MonoObject* instance = ScriptInstanceOfClass(*component, klass))
                return instance;
        }
    }
    return nullptr;
}

MonoArray* GameObject_CUSTOM_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsByManagedType(SelfGameObject(self), type, false);
}

// Differs from GetComponents in the element class alone: the array is created with the requested
// class, so a script can cast it to an array of that type.
MonoArray* GameObject_CUSTOM_GetComponentsWithCorrectReturnType(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsByManagedType(SelfGameObject(self), type, true);
}

// Works out a class ID and, for script classes, a script asset, and gives both to AddComponent.
// Failure is logged and returned as null instead of raised; only a destroyed game object raises.
MonoObject* GameObject_CUSTOM_Internal_AddComponentWithType(MonoObject* self, MonoReflectionType* componentType)
{
    Vexel::GameObject& gameObject = SelfGameObject(self);
    MonoClass* klass = GetClassOfSystemType(componentType);
    if (klass == nullptr)
        return nullptr;
    // These starting values describe a script class. The engine branch replaces the class ID and
    // leaves script null; the other branch keeps the ID and fills in script.
    int classID = ClassID_MonoBehaviour;
    Object* script = nullptr;
    if (IsEngineClassNotScript(klass))
    {
        classID = EngineClassIDOf(klass);
    }
    else
    {
        // A class the level lists no script asset for (one added only from
        // code) gets one made now, as a loaded level's would be.
        const ScriptComponentServices* services = GetScriptComponentServices();
        // An asset that already exists is preferred. A missing service and a search without result
        // are treated alike: both leave script null, and one is created.
        if (services != nullptr && services->FindScriptForClass != nullptr)
            script = services->FindScriptForClass(klass);
        if (script == nullptr)
            script = CreateMonoScriptForClass(klass);
    }
    std::string error;
    Vexel::Component* component = nullptr;
    // A negative ID must not reach AddComponent, so its message is made here, for example "Can't
    // add component because class 'Foo' doesn't exist!". Otherwise AddComponent fills in the text.
    if (classID < 0)
        error = std::string("Can't add component because class '") + mono_class_get_name(klass) + "' doesn't exist!";
    else
        component = AddComponent(gameObject, classID, script, &error);
    // Both kinds of failure end here. The message carries the game object's instance ID, which
    // ties the log entry to that object.
    if (component == nullptr)
    {
        LogStringWithLocation(error, 0, kGameObjectExportSource, 67, kLog, gameObject.GetInstanceID());
        return nullptr;
    }
    return GetOrCreateScriptingObject(component);
}

MonoObject* GameObject_CUSTOM_AddComponent(MonoObject* self, MonoString* className)
{
    Vexel::GameObject& gameObject = SelfGameObject(self);
    std::string error;
    // The name is resolved inside AddComponentByName; this call only reports its error text and
    // returns null on failure.
    Vexel::Component* component = AddComponentByName(gameObject, MonoStringToStdString(className), &error);
    if (component == nullptr)
    {
        LogStringWithLocation(error, 0, kGameObjectExportSource, 27, kLog, gameObject.GetInstanceID());
        return nullptr;
    }
    return GetOrCreateScriptingObject(component);
}

ScriptingBool GameObject_CUSTOM_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    Vexel::GameObject& gameObject = SelfGameObject(self);
    ScriptingStringToTemporaryUTF8 name(methodName);
    return SendMessageToGameObject(gameObject, name.c_str(), value) ? 1 : 0;
}

// Hands out the address of the count, not its value, so script code can read it again later
// without another internal call.
void* GameObject_CUSTOM_INTERNAL_ScriptReceiverChanges()
{
    // Stops the build where a plain 64-bit read by script code would not see the count, such as
    // with 4-byte pointers or an atomic that needs a lock beside its value.
    static_assert(sizeof(void*) == 8 && sizeof(gScriptReceiverChanges) == sizeof(uint64_t) && alignof(std::atomic<uint64_t>) == 8
                      && std::atomic<uint64_t>::is_always_lock_free,
                  "script code reads the count as a plain aligned 64-bit word");
    return &gScriptReceiverChanges;
}

MonoArray* GameObject_CUSTOM_INTERNAL_DirectMessageReceivers(MonoObject* self, MonoString* methodName)
{
    Vexel::GameObject& gameObject = SelfGameObject(self);
    // A null name gives null without a search. The object was resolved first, so a destroyed one
    // raises even then.
    if (methodName == nullptr)
        return nullptr;
    ScriptingStringToTemporaryUTF8 name(methodName);
    return GetDirectMessageReceivers(gameObject, name.c_str());
}

// The target is given by instance ID and not as a managed object, so nothing is resolved or raised
// here; finding the component is left to the function called.
void GameObject_CUSTOM_INTERNAL_SendMessageToComponent(int instanceID, MonoString* methodName, MonoObject* value)
{
    ScriptingStringToTemporaryUTF8 name(methodName);
    SendScriptMessageToComponent(instanceID, name.c_str(), value);
}

void GameObject_CUSTOM_INTERNAL_LogMessageException(MonoObject* exception, int instanceID)
{
    // With no exception there is nothing to log, so a caller may pass on a null one.
    if (exception != nullptr)
        LogScriptMessageException(exception, instanceID);
}

ScriptingBool GameObject_CUSTOM_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    Vexel::GameObject& gameObject = SelfGameObject(self);
    ScriptingStringToTemporaryUTF8 name(methodName);
    return SendMessageUpwardsFromGameObject(gameObject, name.c_str(), value) ? 1 : 0;
}

ScriptingBool GameObject_CUSTOM_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    Vexel::GameObject& gameObject = SelfGameObject(self);
    ScriptingStringToTemporaryUTF8 name(methodName);
    return BroadcastMessageToGameObject(gameObject, name.c_str(), value) ? 1 : 0;
}

void GameObject_CUSTOM_PlayAnimation(MonoObject* /*self*/, MonoObject* /*animation*/)
{
    LogStringWithLocation("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();", 0, kGameObjectSource, 312, kError);
}

// The object is not resolved, so a destroyed one gets the same logged error and no exception.
void GameObject_CUSTOM_StopAnimation(MonoObject* /*self*/)
{
    LogStringWithLocation("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();", 0, kGameObjectSource, 317, kError);
}

// Object

MonoObject* Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, const Vector3f& pos, const Quaternionf& rot)
{
    Object* original = GetNativeObjectOfScriptingObject(data);
    if (original == nullptr)
        RaiseNullException();
    const ScriptingEngineObjectOperations& operations = GetScriptingEngineObjectOperations();
    // Cloning goes through an installed function pointer. Without one the call logs an error and
    // returns null, while a missing original raises.
    if (operations.cloneObject == nullptr)
    {
        ErrorString("Instantiate: objects cannot be cloned, no clone operation is installed");
        return nullptr;
    }
    Object* clone = operations.cloneObject(*original);
    // The clone can be a game object, a component or some other object. Both casts give null for a
    // null clone, so a failed clone skips the placement and goes on to the return.
    Vexel::GameObject* gameObject = dynamic_cast<Vexel::GameObject*>(clone);
    // A component has no position of its own: for a cloned Light, the game object that holds the
    // new Light is moved.
    if (Vexel::Component* component = dynamic_cast<Vexel::Component*>(clone))
        gameObject = component->GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        if (Transform* transform = gameObject->QueryComponent<Transform>())
        {
            // Position and rotation are both set in world space, so a parent's transform does not
            // shift the result. An object without a transform is left as cloned.
            transform->SetWorldPosition(pos);
            transform->SetWorldRotation(rot);
        }
    }
    // Wraps the clone and not the game object that was moved, so cloning a component gives the
    // script a component back.
    return GetOrCreateScriptingObject(clone);
}

MonoObject* Resources_CUSTOM_Load(MonoString* path, MonoReflectionType* type)
{
    // A null type is a caller's error and raises; a type without a class, or a missing resource
    // manager, just returns null.
    if (type == nullptr)
        RaiseNullReferenceFormatted("%s", "");
    MonoClass* klass = GetClassOfSystemType(type);
    ResourceManager* resources = GetResourceManagerPtr();
    if (klass == nullptr || resources == nullptr)
        return nullptr;
    // Loading an entry's object may read further files: walk a copy.
    std::vector<PPtr<Object>> entries;
    // Several entries can share one path, so the lookup gives a range. They are tried in order
    // until one fits the type, and the entries after it are not dereferenced.
    ResourceManager::Range range = resources->GetPathRange(MonoStringToStdString(path));
    for (ResourceManager::Container::iterator it = range.first; it != range.second; ++it)
        entries.push_back(it->second);
    for (const PPtr<Object>& entry : entries)
    {
        Object* object = entry.Dereference();
        // An entry whose object cannot be had does not end the search; the next entry under the
        // path may still fit.
        if (object == nullptr)
            continue;
        MonoObject* wrapper = GetOrCreateScriptingObject(object);
        // The instance test accepts derived classes too, so asking for a base type returns an
        // entry of a more specific one.
        if (wrapper != nullptr && mono_object_isinst(wrapper, klass) != nullptr)
            return wrapper;
        // When the entry is a game object and the type names a component, the component is
        // returned: for a game object carrying a Light, asking for Light gives that Light.
        if (Vexel::GameObject* gameObject = dynamic_vexel_cast<Vexel::GameObject>(object))
        {
            if (MonoObject* component = GetComponentByManagedType(*gameObject, type))
                return component;
        }
    }
    return nullptr;
}
