/*
 * Adds, removes, destroys and finds components and game objects. Adding goes from a name to a
 * class or script, through the requirement and multiple-instance tables, and ends in
 * ProduceComponent; a requirement takes the same route, so it can bring in requirements of its
 * own. Destruction first warns a whole hierarchy, in passes, and then destroys it, children before
 * parents; as warnings can run scripts, objects are looked up again by instance ID. What is known
 * about scripts comes through one shared table of function pointers, which may be absent.
 * InstallGameObjectUtility hooks this code into the engine.
 */
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/BaseClasses/ImmediateDestruction.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/InstanceIDMapChanges.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace
{
// Borrowed, not owned: the table must stay alive while it is set here. The pointer and its single
// entries may be null, so a use either tests them or relies on an earlier call that did.
const ScriptComponentServices* gScriptServices = nullptr;
DestroyGameObjectHook gDestroyGameObjectHook = nullptr;

// Messages are matched by their historical lines, not by where they sit here.
void LogErrorAtLine(const std::string& text, int line, int instanceID)
{
    LOG_AT_UNIT(text, kError, "Runtime/Misc/GameObjectUtility", line, instanceID);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // The text is cut at 1023 characters plus the terminating zero, so a very long object or
    // script name shortens the message and cannot overrun the buffer.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// A null error means that the caller does not want the text.
void Assign(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

// Falls back to an empty string because callers put the result straight into a %s or a
// std::string, and a null pointer is undefined behaviour in both.
const char* ClassName(int classID)
{
    const char* name = Object::ClassIDToString(classID);
    return name ? name : "";
}

// ---------------------------------------------------------------------------
// Requirement and multiple-instance tables

struct RequirementPair
{
    const char* requiring;
    const char* required;
};

// A pair also covers the classes derived from the requiring one. When a component is added,
// anything derived from the required class satisfies the pair, so an AudioLowPassFilter is content
// with whatever AudioBehaviour the object has.
const RequirementPair kRequirementPairs[] = {
    {"Renderer", "Transform"},
    {"MeshFilter", "Transform"},
    {"ParticleAnimator", "Transform"},
    {"EllipsoidParticleEmitter", "Transform"},
    {"WorldParticleCollider", "Transform"},
    {"Camera", "Transform"},
    {"Light", "Transform"},
    {"Rigidbody", "Transform"},
    {"GUIElement", "Transform"},
    {"AudioSource", "Transform"},
    {"AudioListener", "Transform"},
    {"AudioReverbZone", "Transform"},
    {"AudioLowPassFilter", "AudioBehaviour"},
    {"AudioEchoFilter", "AudioBehaviour"},
    {"AudioDistortionFilter", "AudioBehaviour"},
    {"AudioReverbFilter", "AudioBehaviour"},
    {"AudioHighPassFilter", "AudioBehaviour"},
    {"AudioChorusFilter", "AudioBehaviour"},
    {"TextMesh", "Transform"},
    {"Collider", "Transform"},
    {"Joint", "Rigidbody"},
    {"ConstantForce", "Rigidbody"},
    {"FlareLayer", "Camera"},
    {"GUILayer", "Camera"},
    {"Halo", "Transform"},
};

// Matched by exact class, unlike the pairs above: BuildTablesOnce does not spread these names to
// derived classes, so a new kind of joint needs its own entry here before an object can hold two
// of it.
const char* const kMultipleInstanceClasses[] = {
    "HingeJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint", "AudioSource", "Skybox", "MonoBehaviour", "NetworkView",
};

struct ComponentTables
{
    bool built = false;
    std::map<int, std::vector<SInt32>> required;
    std::map<int, bool> multiple;
};

// Made on first use and never freed, so the tables do not depend on the order in which statics are
// built or torn down.
ComponentTables& Tables()
{
    static ComponentTables* tables = new ComponentTables();
    return *tables;
}

// Fills both tables from the name lists, once, on the first question asked of them. The classes
// must be registered by then: a name unknown at that moment stays left out, as nothing rebuilds
// the tables.
void BuildTablesOnce()
{
    ComponentTables& t = Tables();
    if (t.built)
        return;
    t.built = true;
    t.required.clear();
    t.multiple.clear();

    for (const RequirementPair& pair : kRequirementPairs)
    {
        // Several names belong to classes this player does not register:
        // such a pair concerns no class that can ever be asked about.
        int requiring = Object::StringToClassID(pair.requiring);
        int required = Object::StringToClassID(pair.required);
        if (requiring == -1 || required == -1)
            continue;
        std::vector<SInt32> derived;
        // The requirement is copied to the classes found under the requiring one, so a lookup
        // needs no walk up the class tree. The Collider pair, for example, gives BoxCollider a
        // Transform entry of its own if BoxCollider is registered as derived from Collider.
        Object::FindAllDerivedClasses(requiring, derived, false);
        for (SInt32 classID : derived)
        {
            std::vector<SInt32>& list = t.required[classID];
            // The list stays sorted and free of duplicates, so a class reached by two pairs with
            // the same requirement gets it once. With {4, 20} in the list, 4 is found at the front
            // and nothing happens, while 8 is inserted between the two.
            std::vector<SInt32>::iterator at = std::lower_bound(list.begin(), list.end(), required);
            if (at == list.end() || *at != required)
                list.insert(at, required);
        }
    }
    for (const char* name : kMultipleInstanceClasses)
    {
        int classID = Object::StringToClassID(name);
        if (classID != -1)
            t.multiple[classID] = true;
    }
}

bool IsScriptComponentClass(int classID)
{
    return classID == ClassID_MonoBehaviour;
}

// The answer is also empty when the services are missing, so a caller that gets at least one class
// back may use gScriptServices without testing it.
std::vector<ScriptingClassPtr> RequiredComponentsOfScriptClass(ScriptingClassPtr klass)
{
    if (gScriptServices == nullptr || gScriptServices->GetRequiredComponents == nullptr || klass == nullptr)
        return {};
    return gScriptServices->GetRequiredComponents(klass);
}

std::string ScriptClassName(ScriptingClassPtr klass)
{
    if (gScriptServices == nullptr || gScriptServices->GetClassName == nullptr || klass == nullptr)
        return std::string();
    return gScriptServices->GetClassName(klass);
}

// Identity is settled without the services; a true subclass is recognised only if they offer the
// test.
bool SameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    if (klass == base)
        return true;
    return gScriptServices && gScriptServices->IsSameOrSubclassOf && gScriptServices->IsSameOrSubclassOf(klass, base);
}

// The required components of a script class that the game object lacks are
// added; a failure is logged and does not stop the script being added.
void AddRequiredComponentsOfScript(Vexel::GameObject& gameObject, ScriptingClassPtr scriptClass)
{
    for (ScriptingClassPtr required : RequiredComponentsOfScriptClass(scriptClass))
    {
        if (required == nullptr)
            continue;
        // A subclass of the required class counts as present too. The scan starts afresh for each
        // requirement, since adding the previous one may have brought this one along.
        bool present = false;
        for (int i = 0; i < gameObject.GetComponentCount() && !present; ++i)
        {
            Vexel::Component* component = gameObject.GetComponentPtrAtIndex(i);
            present = component != nullptr && IsComponentOfScriptClass(*component, required);
        }
        if (present)
            continue;

        int classID = ClassID_MonoBehaviour;
        Object* script = nullptr;
        std::string nameSpace = gScriptServices->GetClassNamespace ? gScriptServices->GetClassNamespace(required) : std::string();
        // A requirement is either an engine component, told by its namespace and a registered
        // class derived from Component, or a script, which needs its script asset. A class from
        // another namespace that merely shares an engine class's name is therefore treated as a
        // script. If no asset is found, the requirement is passed over without a message.
        int engineClassID = Object::StringToClassID(ScriptClassName(required));
        if (strcasecmp(nameSpace.c_str(), "VexelEngine") == 0 && engineClassID != -1
            && Object::IsDerivedFromClassID(engineClassID, ClassID_Component))
            classID = engineClassID;
        else
        {
            script = gScriptServices->FindScriptForClass ? gScriptServices->FindScriptForClass(required) : nullptr;
            if (script == nullptr)
                continue;
        }

        std::string text;
        // The abstract check goes first because its text names the concrete classes to choose
        // from. When it fails, AddComponent is not called and text keeps that message for the log.
        if (!CheckComponentClassNotAbstract(gameObject, classID, text) || AddComponent(gameObject, classID, script, &text) == nullptr)
            LogErrorAtLine(text, 272, gameObject.GetInstanceID());
    }
}

// The checks a script asset must pass before a component may run it; the
// refusal text, or "" when it may.
std::string RefuseScript(Object* script)
{
    if (script == nullptr)
        return "Can't add script behaviour because the script couldn't be found.";
    const char* name = script->GetName();
    // Missing services leave status 0 and no class, which ends in a refusal below. An empty result
    // therefore proves that the services and their GetScriptClass exist and gave a class, and
    // AddComponent relies on that when it calls GetScriptClass without a test.
    int status = gScriptServices && gScriptServices->GetScriptCompileStatus ? gScriptServices->GetScriptCompileStatus(*script) : 0;
    ScriptingClassPtr klass = gScriptServices && gScriptServices->GetScriptClass ? gScriptServices->GetScriptClass(*script) : nullptr;
    if (status == 4)
        return Format("Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!", name);
    if (status != 0)
    {
        // Among the failing statuses other than 4, the editor-script test comes first: an editor
        // script with status -1 is told about its folder, not asked to wait for compilation.
        if (gScriptServices && gScriptServices->IsEditorScript && gScriptServices->IsEditorScript(*script))
            return Format("Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.", name);
        if (status == -1)
            return Format("Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.", name);
        if (status == 5)
        {
            if (klass != nullptr && gScriptServices->IsInterface && gScriptServices->IsInterface(klass))
                return Format("Can't add script behaviour %s. The script can't be an interface!", name);
            return Format("Can't add script behaviour %s. The script class can't be abstract!", name);
        }
        return Format("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
    }
    if (klass == nullptr)
        return Format("Can't add script behaviour '%s'. The script needs to derive from MonoBehaviour!", name);
    if (gScriptServices->IsGeneric && gScriptServices->IsGeneric(klass))
        return Format("Can't add script behaviour '%s'. Generic MonoBehaviours are not supported.", name);
    return std::string();
}

void AppendDependent(std::string& dependents, const std::string& name)
{
    if (!dependents.empty())
        dependents += ", ";
    dependents += name;
}

// Tells whether the object is still the one registered under the ID, without reading through the
// pointer, which may already be freed. For the same reason the ID must be taken before a call that
// can run scripts, not after it.
bool IsAlive(Object* object, SInt32 instanceID)
{
    return FindObjectByInstanceID(instanceID) == object;
}

const char* const kDestroyingMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

// One destruction's warning passes. Objects that existed before it began
// and a warning moved in are warned in turn, each at most once, so the passes
// end. An object made while they run (a spawner's OnDisable that puts a fresh
// copy under the doomed father) is not warned: its own warning would make
// the next copy, for ever. It goes with the hierarchy all the same.
struct HierarchyWarning
{
    // The lowest runtime instance ID when the destruction began, the mark by which
    // MadeDuringWarning tells newcomers.
    SInt32 madeBefore;
    // Grows over all the passes, while visited is cleared for each. The first prevents a second
    // warning, the second prevents walking twice through the same object within one pass.
    std::set<SInt32> warned;
    std::set<SInt32> visited;
    bool warnedAny = false;
};

// Runtime IDs are negative and a newer object has a lower one. With madeBefore at -40, an object
// with ID -42 was made during the warning, -40 was there before, and a positive ID does not count
// as new.
bool MadeDuringWarning(const HierarchyWarning& warning, SInt32 id)
{
    return id < 0 && id < warning.madeBefore;
}

void PrepareChildrenForDestruction(Vexel::GameObject& gameObject, HierarchyWarning& warning);

// Warns one object, then walks its children. An object warned in an earlier pass is not warned
// again, but its children are still walked, since others may have been put under it meanwhile. The
// hook and WillDestroyGameObject may each destroy the object, so after either one it is checked by
// ID before it is touched again.
void PrepareHierarchyForDestruction(Vexel::GameObject& gameObject, HierarchyWarning& warning)
{
    SInt32 id = gameObject.GetInstanceID();
    if (!warning.visited.insert(id).second)
        return;
    if (!warning.warned.insert(id).second)
    {
        PrepareChildrenForDestruction(gameObject, warning);
        return;
    }
    warning.warnedAny = true;
    CallDestroyGameObjectHook(gameObject);
    if (!IsAlive(&gameObject, id))
        return;
    gameObject.WillDestroyGameObject();
    if (!IsAlive(&gameObject, id))
        return;
    PrepareChildrenForDestruction(gameObject, warning);
}

void PrepareChildrenForDestruction(Vexel::GameObject& gameObject, HierarchyWarning& warning)
{
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    // Children are looked up by ID: a warned child may take a sibling with it.
    std::vector<SInt32> children;
    // The child entry is resolved before GetChild is used on it, so an entry that leads to nothing
    // is passed over.
    for (int i = 0; i < transform->GetChildCount(); ++i)
        if (Vexel::GameObject* child = transform->GetChildrenInternal()[i].Resolve() ? transform->GetChild(i).GetGameObjectPtr() : nullptr)
            children.push_back(child->GetInstanceID());
    for (SInt32 childID : children)
    {
        if (MadeDuringWarning(warning, childID))
            continue;
        if (Vexel::GameObject* child = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(childID)))
            PrepareHierarchyForDestruction(*child, warning);
    }
}

// Destroys the children, then the components, then the object itself. It gives no warnings, so the
// warning passes must have come first. The visited set is shared by the calls of one destruction:
// an object reached in two ways is destroyed once, and DestroyGameObjectHierarchy reads the set
// afterwards to see which warned objects the walk did not reach.
void DestroyHierarchyLeavesFirst(Vexel::GameObject& gameObject, std::set<SInt32>& visited)
{
    if (!visited.insert(gameObject.GetInstanceID()).second)
        return;
    // Every ID is taken before anything dies: entries of destroyed objects
    // hold pointers that must not be read again.
    std::vector<SInt32> children;
    if (Transform* transform = gameObject.QueryComponent<Transform>())
    {
        for (int i = 0; i < transform->GetChildCount(); ++i)
            if (Vexel::GameObject* child = transform->GetChildrenInternal()[i].Resolve() ? transform->GetChild(i).GetGameObjectPtr() : nullptr)
                children.push_back(child->GetInstanceID());
    }
    std::vector<SInt32> components;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        components.push_back(gameObject.GetComponentContainerInternal()[i].second.GetInstanceID());

    for (SInt32 childID : children)
        if (Vexel::GameObject* child = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(childID)))
            DestroyHierarchyLeavesFirst(*child, visited);
    for (SInt32 componentID : components)
    {
        // An ID listed twice is destroyed once.
        if (Object* component = ResolveReferenceInstanceID(componentID))
            DestroySingleObject(component);
    }
    DestroySingleObject(&gameObject);
}

// Used by the load services, whose caller gets no error text, so a refusal is reported here with
// the game object as its context. The text can be empty on failure: when a requirement could not
// be added, AddComponent has already logged the reason itself.
Vexel::Component* AddComponentForLoadRepair(Vexel::GameObject& gameObject, int classID)
{
    std::string error;
    Vexel::Component* component = AddComponent(gameObject, classID, nullptr, &error);
    if (component == nullptr && !error.empty())
        ErrorStringObject(error, &gameObject);
    return component;
}

// A script's Destroy(gameObject) comes due here: the whole hierarchy goes,
// components and children with it, never the game object alone.
void DestroyWhenDue(Object* object, bool skipDependencyCheck)
{
    DestroyObjectImmediate(object, skipDependencyCheck);
}

// The lifecycle hook passes only the object, so this wrapper supplies the second argument.
void DestroyForShutdown(Object* gameObject)
{
    DestroyObjectImmediate(gameObject, false);
}
} // namespace

// ---------------------------------------------------------------------------

void SetScriptComponentServices(const ScriptComponentServices* services)
{
    gScriptServices = services;
}

const ScriptComponentServices* GetScriptComponentServices()
{
    return gScriptServices;
}

// The class comes from the script asset that the behaviour refers to, not from a live instance, so
// it is known even if no instance was made. FindMonoBehaviourOfScriptClass asks the instance
// instead.
ScriptingClassPtr GetScriptClassOfBehaviour(Object& behaviour)
{
    if (gScriptServices == nullptr || gScriptServices->GetBehaviourScript == nullptr || gScriptServices->GetScriptClass == nullptr)
        return nullptr;
    Object* script = gScriptServices->GetBehaviourScript(behaviour);
    return script ? gScriptServices->GetScriptClass(*script) : nullptr;
}

// Class Enemy in namespace Game gives "Game.Enemy", the same class without a namespace gives
// "Enemy", and null gives an empty string.
std::string GetScriptClassFullName(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return std::string();
    std::string nameSpace = gScriptServices && gScriptServices->GetClassNamespace ? gScriptServices->GetClassNamespace(klass) : std::string();
    std::string name = ScriptClassName(klass);
    return nameSpace.empty() ? name : nameSpace + "." + name;
}

const std::vector<SInt32>& GetRequiredComponentClasses(int classID)
{
    // Classes without requirements share this one empty list, so the returned reference stays
    // valid after the call, and no entry has to be added to the table for them.
    static const std::vector<SInt32> kNone;
    BuildTablesOnce();
    std::map<int, std::vector<SInt32>>::const_iterator found = Tables().required.find(classID);
    return found == Tables().required.end() ? kNone : found->second;
}

bool AllowsMultipleComponentsOfClass(int classID)
{
    BuildTablesOnce();
    std::map<int, bool>::const_iterator found = Tables().multiple.find(classID);
    return found != Tables().multiple.end() && found->second;
}

// Works in a fixed order: class, duplicates, engine requirements, script, the script's
// requirements, abstractness, creation. Requirements are added through this same function, so on
// an object with neither, adding a FlareLayer first adds a Camera, whose own requirement first
// adds a Transform. Requirements that were added stay on the object if a later step refuses.
Vexel::Component* AddComponent(Vexel::GameObject& gameObject, int classID, Object* script, std::string* error)
{
    if (!Object::IsDerivedFromClassID(classID, ClassID_Component))
    {
        Assign(error, Format("Can't add component because '%s' is not derived from Component.", ClassName(classID)));
        return nullptr;
    }
    // The class's rule first: a class that may come many times (a script)
    // needs no look at what the object holds.
    if (!AllowsMultipleComponentsOfClass(classID) && gameObject.HasDerivedComponent(classID))
    {
        Assign(error, Format("Can't add component '%s' to %s because such a component is already added to the game object!",
                             ClassName(classID), gameObject.GetName()));
        return nullptr;
    }

    // A copy: the table must not be read through a reference while
    // requirements are added (they come back here).
    const std::vector<SInt32> required = GetRequiredComponentClasses(classID);
    for (SInt32 requiredClassID : required)
    {
        if (gameObject.HasDerivedComponent(requiredClassID))
            continue;
        std::string text;
        if (!CheckComponentClassNotAbstract(gameObject, requiredClassID, text)
            || AddComponent(gameObject, requiredClassID, nullptr, &text) == nullptr)
        {
            LogErrorAtLine(text, 139, gameObject.GetInstanceID());
            return nullptr;
        }
    }

    if (IsScriptComponentClass(classID))
    {
        std::string refusal = RefuseScript(script);
        if (!refusal.empty())
        {
            Assign(error, refusal);
            return nullptr;
        }
        AddRequiredComponentsOfScript(gameObject, gScriptServices->GetScriptClass(*script));
    }

    const ClassRTTI* rtti = Object::ClassIDToRTTI(classID);
    if (rtti == nullptr || rtti->isAbstract)
    {
        Assign(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                             ClassName(classID), ClassName(classID)));
        return nullptr;
    }
    return ProduceComponent(gameObject, classID, script, error);
}

// Makes the component without the checks of AddComponent, so those must already have passed. The
// new component belongs to the game object once AddComponentInternal has taken it in.
Vexel::Component* ProduceComponent(Vexel::GameObject& gameObject, int classID, Object* script, std::string* error)
{
    Object* object = Object::CreateObjectFromClassID(classID, 0, &gDefaultAllocator, kCreateLocked);
    Vexel::Component* component = dynamic_vexel_cast<Vexel::Component>(object);
    if (component == nullptr)
    {
        // Only a damaged class list can make something that is no component.
        DestroySingleObject(object);
        Assign(error, Format("Can't add component because the component '%s' can't be produced.", ClassName(classID)));
        return nullptr;
    }
    // This first reset fills the fields before the game object takes the component in. The second
    // one runs when the game object and the script are known, so defaults that depend on them can
    // be set. WakeUp comes last, when everything is in place.
    component->ResetToDefaults();
    gameObject.AddComponentInternal(component);
    if (component->IsDerivedFrom(ClassID_MonoBehaviour) && gScriptServices && gScriptServices->SetBehaviourScript)
        gScriptServices->SetBehaviourScript(*component, script ? script->GetInstanceID() : 0);
    component->ResetToDefaults();
    component->ResetFromContext();
    component->WakeUp(4);
    return component;
}

// On success error is left as it was. On failure the text lists the concrete classes that would
// do, in the form 'A' or 'B'. An unregistered class fails just as an abstract one does, and an ID
// below 0 gives an empty list.
bool CheckComponentClassNotAbstract(Vexel::GameObject& gameObject, int classID, std::string& error)
{
    const ClassRTTI* rtti = Object::ClassIDToRTTI(classID);
    if (rtti != nullptr && !rtti->isAbstract)
        return true;
    std::vector<SInt32> concrete;
    if (classID >= 0)
        Object::FindAllDerivedClasses(classID, concrete, true);
    std::string list;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i != 0)
            list += " or ";
        list += Format("'%s'", ClassName(concrete[i]));
    }
    error = Format("Adding component failed. Add required component of type %s to the game object '%s' first.", list.c_str(), gameObject.GetName());
    return false;
}

// Accepts an engine class name, with or without the prefix, or a script class name; an engine
// component wins over a script of the same name. "VexelEngine.Camera" is looked up as "Camera":
// the prefix has 12 characters and sizeof also counts the terminating zero, hence the minus 1.
Vexel::Component* AddComponentByName(Vexel::GameObject& gameObject, const std::string& fullName, std::string* error)
{
    static const char kPrefix[] = "VexelEngine.";
    std::string name = fullName.compare(0, sizeof(kPrefix) - 1, kPrefix) == 0 ? fullName.substr(sizeof(kPrefix) - 1) : fullName;
    int classID = Object::StringToClassID(name);
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassID_Component))
        return AddComponent(gameObject, classID, nullptr, error);

    Object* script = gScriptServices && gScriptServices->FindScriptByClassName ? gScriptServices->FindScriptByClassName(name) : nullptr;
    if (script != nullptr)
        return AddComponent(gameObject, ClassID_MonoBehaviour, script, error);

    // Both lookups have failed. The class ID now tells an unknown name from a registered class
    // that is simply no component, and each gets its own message.
    if (classID == -1)
        Assign(error, Format("Can't add component because class '%s' doesn't exist!", name.c_str()));
    else
        Assign(error, Format("Can't add component because '%s' is not derived from Component.", name.c_str()));
    return nullptr;
}

// The list ends at its first null, and a null list means no components. A name that fails is
// logged and the rest are still tried, so the caller is not told of the failure. Order counts: an
// earlier component, or one it brought along, can already meet the requirement of a later one.
void AddComponentsByName(Vexel::GameObject& gameObject, const char* const* names)
{
    std::string text;
    for (int i = 0; names != nullptr && names[i] != nullptr; ++i)
    {
        if (AddComponentByName(gameObject, names[i], &text) == nullptr)
            LogErrorAtLine(text, i == 0 ? 333 : 341, gameObject.GetInstanceID());
    }
}

// The object is awake and active before its components come. It is returned even if some of them
// could not be added.
Vexel::GameObject* CreateGameObjectWithComponents(const std::string& name, const char* const* componentNames)
{
    Vexel::GameObject* gameObject = static_cast<Vexel::GameObject*>(
        Object::CreateObjectFromClassID(ClassID_GameObject, 0, &gDefaultAllocator, kCreateLocked));
    gameObject->ResetToDefaults();
    gameObject->SetName(name.c_str());
    gameObject->WakeUp(4);
    gameObject->Activate();
    AddComponentsByName(*gameObject, componentNames);
    return gameObject;
}

// The arguments must end with a null pointer, because va_arg cannot tell how many names were
// passed and the loop would otherwise read past them. A plain 0 will not do where int is narrower
// than a pointer. If componentName itself is null, nothing after it is read and the object gets no
// named components.
Vexel::GameObject* CreateGameObject(const std::string& name, const char* componentName, ...)
{
    std::vector<const char*> names;
    va_list args;
    va_start(args, componentName);
    for (const char* next = componentName; next != nullptr; next = va_arg(args, const char*))
        names.push_back(next);
    va_end(args);
    names.push_back(nullptr);
    return CreateGameObjectWithComponents(name, names.data());
}

bool CanRemoveComponent(Vexel::Component& component, std::string& error)
{
    Vexel::GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) == -1)
        return false;
    const int classID = component.GetClassID();
    if (classID == ClassID_Transform)
    {
        error = "Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' on the game "
                "object instead. Destroying the transform component is not allowed.";
        return false;
    }

    // Two scripts are of the same kind only if their script classes match. By class ID alone, one
    // MonoBehaviour would stand in for a quite different one.
    ScriptingClassPtr scriptClass = IsScriptComponentClass(classID) ? GetScriptClassOfBehaviour(component) : nullptr;
    std::string dependents;
    int sameKind = 0;
    // Another of its kind stays to stand for it, whatever depends on it: the
    // walk ends there. Removing n components of one kind from an object one
    // by one then looks at a few of them each time, not at all n.
    for (int i = 0; i < gameObject->GetComponentCount() && sameKind <= 1; ++i)
    {
        const int otherClassID = gameObject->GetComponentClassIDAtIndex(i);
        const std::vector<SInt32>& required = GetRequiredComponentClasses(otherClassID);
        if (std::find(required.begin(), required.end(), classID) != required.end())
            AppendDependent(dependents, ClassName(otherClassID));

        if (IsScriptComponentClass(otherClassID))
        {
            Vexel::Component* other = gameObject->GetComponentPtrAtIndex(i);
            ScriptingClassPtr otherScriptClass = other ? GetScriptClassOfBehaviour(*other) : nullptr;
            if (otherScriptClass == nullptr)
                continue;
            // A script's requirement may name a base class, so the component is tested by
            // inheritance and not by equality.
            for (ScriptingClassPtr requiredClass : RequiredComponentsOfScriptClass(otherScriptClass))
            {
                if (requiredClass != nullptr && IsComponentOfScriptClass(component, requiredClass))
                    AppendDependent(dependents, ScriptClassName(otherScriptClass) + " (Script)");
            }
            if (otherScriptClass == scriptClass)
                ++sameKind;
        }
        else if (otherClassID == classID)
            ++sameKind;
    }

    if (dependents.empty() || sameKind > 1)
    {
        error.clear();
        return true;
    }
    error = Format("Can't remove %s because %s depends on it", GetComponentDisplayName(component).c_str(), dependents.c_str());
    return false;
}

// A script is judged by its own class, an engine component by the class that the services give for
// its class ID, so one test serves requirements of both sorts. Without services nothing matches.
bool IsComponentOfScriptClass(Vexel::Component& component, ScriptingClassPtr klass)
{
    if (klass == nullptr || gScriptServices == nullptr)
        return false;
    ScriptingClassPtr own = component.IsDerivedFrom(ClassID_MonoBehaviour)
        ? GetScriptClassOfBehaviour(component)
        : (gScriptServices->GetClassForClassID ? gScriptServices->GetClassForClassID(component.GetClassID()) : nullptr);
    return SameOrSubclass(own, klass);
}

// Runs the same closing steps as ProduceComponent on an object that already exists. What the reset
// reads from its surroundings must be set beforehand, as CreatePrimitive does with the mesh before
// it resets the collider.
void ResetObject(Object& object)
{
    object.ResetToDefaults();
    object.ResetFromContext();
    object.WakeUp(0);
}

// Uses the name of the script asset, as in "Enemy (Script)". A script whose asset cannot be found
// falls back to the name of its engine class.
std::string GetComponentDisplayName(Vexel::Component& component)
{
    if (component.IsDerivedFrom(ClassID_MonoBehaviour) && gScriptServices && gScriptServices->GetBehaviourScript)
    {
        if (Object* script = gScriptServices->GetBehaviourScript(component))
            return std::string(script->GetName()) + " (Script)";
    }
    return component.GetClassName();
}

// ---------------------------------------------------------------------------
// Destruction

void SetDestroyGameObjectHook(DestroyGameObjectHook hook)
{
    gDestroyGameObjectHook = hook;
}

void CallDestroyGameObjectHook(Vexel::GameObject& gameObject)
{
    if (gDestroyGameObjectHook != nullptr)
        gDestroyGameObjectHook(gameObject);
}

// Sorts by what it is given: a component is taken off its game object and destroyed, a game object
// goes with its whole hierarchy, and anything else is destroyed directly. The dependency check
// concerns only a component that sits on a game object. The block on immediate destruction is
// tested before null, so a blocked call with null is logged as well.
void DestroyObjectImmediate(Object* object, bool skipDependencyCheck)
{
    if (Object::IsImmediateDestructionDisabled())
    {
        LogErrorAtLine(GetImmediateDestructionBlock() == kImmediateDestructionDuringAnimationEvents
                           ? "Destroying object immediately is not permitted during animation events. You must use Destroy instead."
                           : "Destroying object immediately is not permitted during physics trigger and contact callbacks. "
                             "You must use Destroy instead.",
                       885, LogObjectInstanceID(object));
        return;
    }
    if (object == nullptr)
        return;

    if (Vexel::Component* component = dynamic_vexel_cast<Vexel::Component>(object))
    {
        const SInt32 instanceID = component->GetInstanceID();
        // Reached when a behaviour's OnDisable or OnDestroy destroys that same behaviour again.
        // Going on would destroy it underneath the call that is already doing so.
        if (component->IsDerivedFrom(ClassID_MonoBehaviour) && gScriptServices && gScriptServices->IsBehaviourWillDestroySet
            && gScriptServices->IsBehaviourWillDestroySet(*component))
        {
            LogErrorAtLine(kDestroyingMultipleTimes, 899, instanceID);
            return;
        }
        Vexel::GameObject* gameObject = component->GetGameObjectPtr();
        // Without a game object there is no list to leave and no neighbour that could depend on
        // the component, so the warning is the only step before its destruction.
        if (gameObject == nullptr)
        {
            component->WillDestroyComponent();
            if (IsAlive(component, instanceID))
                DestroySingleObject(component);
            return;
        }
        if (gameObject->IsDestroying())
        {
            LogErrorAtLine(kDestroyingMultipleTimes, 909, instanceID);
            return;
        }
        if (!skipDependencyCheck)
        {
            std::string text;
            if (!CanRemoveComponent(*component, text))
            {
                LogErrorAtLine(text, 916, instanceID);
                return;
            }
        }
        // Deactivation and the warning may run scripts, which may destroy
        // this component themselves.
        if (gameObject->IsActiveInWorld())
        {
            component->Deactivate(2);
            if (!IsAlive(component, instanceID))
                return;
        }
        component->WillDestroyComponent();
        if (!IsAlive(component, instanceID))
            return;

        // Asked again because scripts that ran since may have changed which object holds the
        // component, or its place in the list. It is taken out of the list before it dies, so the
        // list does not keep a reference to a destroyed component.
        gameObject = component->GetGameObjectPtr();
        int index = gameObject ? gameObject->GetComponentIndex(component) : -1;
        if (index == -1)
            LogErrorAtLine("Component Removing internal failure", 954, instanceID);
        else
            gameObject->RemoveComponentAtIndex(index);
        DestroySingleObject(component);
        return;
    }

    if (Vexel::GameObject* gameObject = dynamic_vexel_cast<Vexel::GameObject>(object))
    {
        if (gameObject->IsDestroying())
        {
            LogErrorAtLine(kDestroyingMultipleTimes, 969, gameObject->GetInstanceID());
            return;
        }
        DestroyGameObjectHierarchy(*gameObject);
        return;
    }

    DestroySingleObject(object);
}

// Warns the hierarchy until a pass finds nobody new, then destroys it. Say A has the child B, and
// B's warning moves an existing object C under A. The first pass warns A and B, but A's child list
// was taken before C came. The second pass walks A and B without warning them and warns C. The
// third warns nobody, and the loop ends. It also ends as soon as a warning has destroyed A itself.
void DestroyGameObjectHierarchy(Vexel::GameObject& gameObject)
{
    const SInt32 instanceID = gameObject.GetInstanceID();
    HierarchyWarning warning{GetLowestRuntimeInstanceID(), {}, {}};
    // A warning may move objects into the hierarchy: they are warned in
    // turn, by further passes while a pass still warns anything.
    do
    {
        warning.warnedAny = false;
        warning.visited.clear();
        PrepareHierarchyForDestruction(gameObject, warning);
    } while (warning.warnedAny && IsAlive(&gameObject, instanceID));
    const std::set<SInt32>& prepared = warning.warned;
    std::set<SInt32> destroyed;
    if (IsAlive(&gameObject, instanceID))
    {
        // Taken off its father first, so that a father that lives on does not keep an entry for a
        // destroyed child.
        if (Transform* transform = gameObject.QueryComponent<Transform>())
            transform->RemoveFromParent();
        DestroyHierarchyLeavesFirst(gameObject, destroyed);
    }
    // A warning may also move a warned object out of the hierarchy, or a
    // warned object may have taken its own away: it was told it is being
    // destroyed, and nothing would ever destroy it.
    for (SInt32 id : prepared)
    {
        if (destroyed.count(id))
            continue;
        Vexel::GameObject* moved = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(id));
        // The object was warned but has already been destroyed in the course of a warning, so
        // nothing is left to do for it.
        if (moved == nullptr)
            continue;
        if (Transform* transform = moved->QueryComponent<Transform>())
            transform->RemoveFromParent();
        DestroyHierarchyLeavesFirst(*moved, destroyed);
    }
}

// Only frees the objects: there is no hook, no warning and no dependency check. The components go
// before the game object because the list being walked belongs to it. Object creation stays locked
// from the first line to the last, so an early return added in between would leave it locked.
void UnloadGameObjectAndComponents(Vexel::GameObject& gameObject)
{
    LockObjectCreation();
    Vexel::GameObject::Container& components = gameObject.GetComponentContainerInternal();
    for (size_t i = 0; i < components.size(); ++i)
    {
        CachedPPtr<Vexel::Component>& reference = components[i].second;
        if (reference.IsNull())
            continue;
        // Components never loaded stay unloaded; the map says which are in memory.
        Object* component = reference.IsResolved() ? reference.Resolve() : FindObjectByInstanceID(reference.GetInstanceID());
        if (component != nullptr && FindObjectByInstanceID(component->GetInstanceID()) == component)
            Object::DeleteWithAllocator(component);
    }
    Object::DeleteWithAllocator(&gameObject);
    UnlockObjectCreation();
}

// ---------------------------------------------------------------------------
// Searches

Vexel::GameObject* FindGameObjectWithTag(int tag)
{
    // Only the tagged list of active game objects is searched, so an inactive object is not found.
    // If several match, the first in list order wins. The tag is cut to 16 bits before it is
    // compared.
    IntrusiveList& list = Vexel::GetActiveGameObjectLists().tagged;
    for (IntrusiveListNode* node = list.front(); node != nullptr && node != list.end(); node = node->GetNext())
    {
        Vexel::GameObject* gameObject = node->GetData<Vexel::GameObject>();
        if (gameObject->GetTag() == UInt16(tag))
            return gameObject;
    }
    return nullptr;
}

// Appends in list order and does not clear out first, so one vector can gather the objects of
// several tags.
void FindGameObjectsWithTag(int tag, std::vector<Vexel::GameObject*>& out)
{
    IntrusiveList& list = Vexel::GetActiveGameObjectLists().tagged;
    for (IntrusiveListNode* node = list.front(); node != nullptr && node != list.end(); node = node->GetNext())
    {
        Vexel::GameObject* gameObject = node->GetData<Vexel::GameObject>();
        if (gameObject->GetTag() == UInt16(tag))
            out.push_back(gameObject);
    }
}

// A tagged object without a camera, or with a disabled one, is passed over, and the first enabled
// camera in list order is returned. The static cast relies on the camera class being derived from
// Behaviour.
Vexel::Component* FindMainCamera()
{
    std::vector<Vexel::GameObject*> cameras;
    FindGameObjectsWithTag(kMainCameraTag, cameras);
    for (Vexel::GameObject* gameObject : cameras)
    {
        Behaviour* camera = static_cast<Behaviour*>(gameObject->QueryComponentByClassID(ClassID_Camera));
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

// For an engine class the script argument is ignored. For a script, the class of the live instance
// decides and a subclass matches too, so a behaviour that has no instance yet is passed over.
Vexel::Component* FindMonoBehaviourOfScriptClass(Vexel::GameObject& gameObject, int classID, Object* script)
{
    if (classID != ClassID_MonoBehaviour)
        return gameObject.QueryComponentByClassID(classID);
    if (script == nullptr || gScriptServices == nullptr || gScriptServices->GetScriptClass == nullptr)
        return nullptr;
    ScriptingClassPtr klass = gScriptServices->GetScriptClass(*script);
    if (klass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID_MonoBehaviour))
            continue;
        Vexel::Component* component = gameObject.GetComponentPtrAtIndex(i);
        ScriptingObjectPtr instance = component && gScriptServices->GetBehaviourInstance ? gScriptServices->GetBehaviourInstance(*component) : nullptr;
        if (instance == nullptr || gScriptServices->GetObjectClass == nullptr)
            continue;
        if (SameOrSubclass(gScriptServices->GetObjectClass(instance), klass))
            return component;
    }
    return nullptr;
}

// An engine object reads like "Main (VexelEngine.Camera)", while a script shows its full class
// name, like "Main (Game.Enemy)". Null gives "null", so the result can go into a message without a
// test.
std::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    if (object->IsDerivedFrom(ClassID_MonoBehaviour))
        type = GetScriptClassFullName(GetScriptClassOfBehaviour(*object));
    else
        type = std::string("VexelEngine.") + object->GetClassName();
    return std::string(object->GetName()) + " (" + type + ")";
}

// A cast checked by class ID: null and objects that are not behaviours of this kind both give
// null.
Object* DynamicCastToMonoBehaviour(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(ClassID_MonoBehaviour) ? object : nullptr;
}

namespace
{
    // Behaviours that a destruction without delay stopped ahead of itself,
    // each with the destruction that stopped it last. Each is given back by
    // a call of its own queued right behind that destruction's: one that
    // outlived it (its object was taken out of the doomed tree, however the
    // father went afterwards) is switched on again; one destroyed drops its
    // call. A script that sets the flag itself meanwhile decides from then
    // on, and a later destruction that meets a stopped behaviour takes it
    // over.
    std::unordered_map<SInt32, UInt32> gStoppedAhead;
    // Raised before use, so the first destruction has number 1. The numbers are only compared for
    // equality, to tell which destruction an entry belongs to.
    UInt32 gLastDestruction = 0;

    struct StoppedAhead
    {
        SInt32 behaviour;
        UInt32 destruction;
    };

    // Tells whether a stop still belongs to the destruction that recorded it. If destruction 7
    // stops a behaviour and destruction 8 then meets it, the entry says 8: the call queued for 7
    // finds a different number and does nothing, and the one queued for 8 decides.
    bool OwnedBy(const StoppedAhead& stop)
    {
        auto found = gStoppedAhead.find(stop.behaviour);
        return found != gStoppedAhead.end() && found->second == stop.destruction;
    }

    void GiveBackStopped(Object* target, void* userData)
    {
        const StoppedAhead& stop = *static_cast<StoppedAhead*>(userData);
        if (!OwnedBy(stop))
            return;
        // Erased before SetEnabled, which may run the behaviour's own code, so that code meets no
        // leftover entry. The behaviour stays off if its game object is being destroyed.
        gStoppedAhead.erase(stop.behaviour);
        Behaviour& behaviour = *static_cast<Behaviour*>(target);
        Vexel::GameObject* gameObject = behaviour.GetGameObjectPtr();
        if ((gameObject == nullptr || !gameObject->IsDestroying()) && !behaviour.GetEnabled())
            behaviour.SetEnabled(true);
    }

    // Frees the record allocated in DestroyObjectStoppingBehaviours. If GiveBackStopped did not
    // run because the behaviour died, the entry is still there and is removed here, or the map
    // would keep the ID of a dead object. An entry taken over by a later destruction is left to
    // that one.
    void ForgetStopped(void* userData)
    {
        StoppedAhead* stop = static_cast<StoppedAhead*>(userData);
        if (OwnedBy(*stop))
            gStoppedAhead.erase(stop->behaviour);
        delete stop;
    }

    void StopAhead(Behaviour& behaviour, UInt32 destruction, std::vector<SInt32>& stopped)
    {
        const SInt32 id = behaviour.GetInstanceID();
        if (behaviour.GetEnabled())
        {
            // The entry and the ID are recorded before SetEnabled because the OnDisable it may run
            // can start another destruction, which has to find this stop in order to take it over.
            // The behaviour itself may be gone afterwards, so it is not touched again.
            gStoppedAhead[id] = destruction;
            stopped.push_back(id);
            behaviour.SetEnabled(false);
            return;
        }
        // The behaviour is already off. If an earlier destruction stopped it, this one takes over
        // the duty to give it back. If there is no entry, it was switched off for some other
        // reason, and no call is queued that could switch it on.
        auto found = gStoppedAhead.find(id);
        if (found != gStoppedAhead.end())
        {
            found->second = destruction;
            stopped.push_back(id);
        }
    }

    // The walk is over instance IDs taken first: a behaviour's OnDisable
    // may destroy, add or move components and children.
    void StopBehavioursAhead(Vexel::GameObject& gameObject, UInt32 destruction, std::vector<SInt32>& stopped)
    {
        const SInt32 owner = gameObject.GetInstanceID();
        std::vector<SInt32> behaviours;
        for (int i = 0; i < gameObject.GetComponentCount(); i++)
        {
            Vexel::Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component && component->IsDerivedFrom(ClassID_Behaviour))
                behaviours.push_back(component->GetInstanceID());
        }
        for (SInt32 id : behaviours)
        {
            Behaviour* behaviour = dynamic_vexel_cast<Behaviour>(FindObjectByInstanceID(id));
            Vexel::GameObject* now = behaviour ? behaviour->GetGameObjectPtr() : nullptr;
            // A behaviour that was destroyed, or that no longer sits on this game object, is left
            // alone: it no longer belongs to what is being destroyed here.
            if (now && now->GetInstanceID() == owner)
                StopAhead(*behaviour, destruction, stopped);
        }
    }
}

// Once the entry is gone, the queued GiveBackStopped finds no stop of its own and leaves the
// enabled flag as it is. An ID without an entry is harmless.
void ForgetStoppedBehaviour(SInt32 behaviourInstanceID)
{
    if (!gStoppedAhead.empty())
        gStoppedAhead.erase(behaviourInstanceID);
}

// Without a delay, the behaviours of the object and of its direct children are stopped at once,
// while the destruction itself is queued. With a delay above 0 nothing is stopped and only the
// destruction is queued. If the object is unknown or there is no call manager, nothing is stopped
// either, since no call could give the behaviours back.
void DestroyObjectStoppingBehaviours(SInt32 instanceID, float delay)
{
    Object* object = FindObjectByInstanceID(instanceID);
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (object == nullptr || calls == nullptr)
        return;

    if (delay > 0.0f)
    {
        DestroyObjectDelayed(object, delay);
        return;
    }
    const UInt32 destruction = ++gLastDestruction;
    std::vector<SInt32> stopped;
    if (Behaviour* behaviour = dynamic_vexel_cast<Behaviour>(object))
        StopAhead(*behaviour, destruction, stopped);
    else if (Vexel::GameObject* gameObject = dynamic_vexel_cast<Vexel::GameObject>(object))
    {
        // The children as they are now, one level down only: grandchildren
        // keep running until the destruction reaches them.
        std::vector<SInt32> children;
        if (Transform* transform = gameObject->QueryComponent<Transform>())
        {
            for (int i = 0; i < transform->GetChildCount(); i++)
            {
                Transform* childTransform = transform->GetChildForWalk(size_t(i));
                if (Vexel::GameObject* child = childTransform ? childTransform->GetGameObjectPtr() : nullptr)
                    children.push_back(child->GetInstanceID());
            }
        }
        StopBehavioursAhead(*gameObject, destruction, stopped);
        for (SInt32 id : children)
        {
            // An OnDisable may have destroyed the object itself; a child it
            // took out of the tree is no longer doomed, one it destroyed is
            // gone.
            if (FindObjectByInstanceID(instanceID) == nullptr)
                break;
            // Looked up anew for each child, because the OnDisable calls of the previous one may
            // have changed the components of the object or the tree around it.
            Transform* father = gameObject->QueryComponent<Transform>();
            Vexel::GameObject* child = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(id));
            Transform* childTransform = child ? child->QueryComponent<Transform>() : nullptr;
            if (father && childTransform && childTransform->GetParent() == father)
                StopBehavioursAhead(*child, destruction, stopped);
        }
    }
    // The callbacks above may have destroyed the object itself; what they
    // stopped and took out of the tree first is given back all the same.
    if (Object* still = FindObjectByInstanceID(instanceID))
        DestroyObjectDelayed(still, delay);
    // Queued behind the destruction, with the same due time: it has run when
    // these come.
    for (SInt32 id : stopped)
        calls->ScheduleCall(&GiveBackStopped, id, delay, new StoppedAhead{id, destruction}, 0.0f, &ForgetStopped,
                            DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
}

void InstallGameObjectUtility()
{
    // Static because only its address is handed over, so the table has to outlive this call.
    static const Vexel::GameObjectLoadServices services = {nullptr, &AddComponentForLoadRepair};
    Vexel::SetGameObjectLoadServices(&services);
    // From here on, a delayed destruction that comes due ends in DestroyObjectImmediate, with its
    // checks and its warning passes, and so does the shutdown hook set below.
    SetDelayedDestroyFunction(&DestroyWhenDue);
    GetEngineLifecycleHooks().DestroyObjectImmediate = &DestroyForShutdown;
}
