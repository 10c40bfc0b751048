#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMapChanges.h"
#include "Runtime/BaseClasses/LoadRepair.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/LogAssert.h"

namespace Vexel
{
namespace
{
const GameObjectLoadServices* gLoadServices = nullptr;

const char* const kLayerOutOfRange = "A game object can only be in one layer. The layer needs to be in the range [0...31]";

// In memory, or its file can produce it (the persistent manager's answer).
bool IsObjectAvailableDefault(SInt32 id)
{
    return IsObjectAvailable(id);
}

CachedPPtr<Component>& ComponentReference(GameObject::ComponentPair& pair)
{
    return pair.second;
}
} // namespace

void SetGameObjectLoadServices(const GameObjectLoadServices* services)
{
    gLoadServices = services;
}

ActiveGameObjectLists& GetActiveGameObjectLists()
{
    static ActiveGameObjectLists* lists = new ActiveGameObjectLists();
    return *lists;
}

// ---------------------------------------------------------------------------
// Component

Component::Component(BaseAllocator* allocator, ObjectCreationMode mode)
    : EditorExtension(allocator, mode)
{
}

Component::~Component()
{
    // Receivers bound to this component (animation curves) must let go of it.
    if (NotificationManager* nm = GetNotificationManagerPtr())
        nm->PostNotification(kOnDestroyedComponent, this);
}

const char* Component::GetName() const
{
    const GameObject* go = GetGameObjectPtr();
    return go ? go->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (GameObject* go = GetGameObjectPtr())
        go->SetName(name);
}

void Component::ClearLinks()
{
    Object::ClearLinks();
    m_GameObject = nullptr;
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    // The stored reference, before resolving it turns a lost one into null.
    const SInt32 stored = m_GameObject.GetInstanceID();
    GameObject* go = m_GameObject.Resolve();
    if (go != nullptr && go->ListsComponent(GetInstanceID()))
        return;
    // A component its game object does not take would stay pointed at by
    // what it links to, and point at them, after they are gone (a game
    // object destroys only the components it lists): it is cut loose.
    const std::string place = RepairPlace(*this);
    const bool cut = DetachDroppedComponent();
    const char* text = go != nullptr ? "Component %s is not in its game object's component list. Detaching it!"
                       : stored != 0 ? "The game object of component %s could not be loaded. Detaching the component!"
                       : cut         ? "Component %s has no game object. Detaching it!"
                                     : nullptr;
    if (text == nullptr)
        return;
    char buf[256];
    std::snprintf(buf, sizeof(buf), text, GetClassName());
    ErrorStringObject(buf + place, this);
}

bool Component::IsListedByItsGameObject()
{
    GameObject* go = m_GameObject.Resolve();
    return go != nullptr && go->ListsComponent(GetInstanceID());
}

bool Component::DetachDroppedComponent()
{
    const bool linked = !m_GameObject.IsNull();
    m_GameObject = nullptr;
    return linked;
}

bool Component::IsActive() const
{
    const GameObject* go = GetGameObjectPtr();
    return go && go->IsActiveInWorld();
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* go = GetGameObjectPtr())
        go->SendMessageAny(message, data);
}

// ---------------------------------------------------------------------------
// GameObject

GameObject::GameObject(BaseAllocator* allocator, ObjectCreationMode mode)
    : EditorExtension(allocator, mode)
    , m_Component(engine_allocator<ComponentPair>(GetAllocator()))
    , m_ClassIDCheck(kClassIDsChecked)
    , m_ClassSummaryKnown(false)
    , m_SupportedMessagesExact(false)
    , m_ClassSummary(0)
    , m_StoredClassSummary(0)
    , m_Layer(0)
    , m_Tag(0)
    , m_IsActive(false)
    , m_IsDestroying(false)
    , m_HeldAsTemplate(false)
    , m_SupportedMessages(0)
    , m_Name(engine_allocator<char>(GetAllocator()))
    , m_ActiveGONode(this)
{
}

GameObject::~GameObject()
{
    m_ActiveGONode.RemoveFromList();
}

void GameObject::WakeUp(int mode)
{
    RepairStoredClassIDs();
    // A layer is one bit of 32-bit masks; a number past them can only come
    // from a damaged file and would shift past every mask.
    if (m_Layer > 31)
    {
        ErrorStringObject(kLayerOutOfRange + RepairPlace(*this), this);
        m_Layer = 0;
    }
    UpdateSupportedMessages();
    RelinkInActiveList();
}

void GameObject::RepairStoredClassIDs()
{
    // Queries made while this walk loads and wakes components still check
    // what they are handed.
    m_ClassIDCheck = kClassIDsBeingChecked;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        bool changed = false;
        Component* c = ResolveListedReference<Component>(m_Component, i, &ComponentReference, changed);
        if (changed)
        {
            i = size_t(-1);
            continue;
        }
        if (c == nullptr || c->GetClassID() == m_Component[i].first)
            continue;
        char buf[256];
        std::snprintf(buf, sizeof(buf), "Component %s of game object '%s' was stored as %s. Using its own class!",
                      c->GetClassName(), m_Name.c_str(), ClassNameForRepair(m_Component[i].first).c_str());
        ErrorStringObject(buf + RepairPlace(*this), this);
        m_Component[i].first = c->GetClassID();
        ForgetListSummaries();
        NoteScriptReceiversChanged();
    }
    // A hand-out or a read during the walk may have written entries that
    // were already passed: those stay to be checked.
    if (m_ClassIDCheck == kClassIDsBeingChecked)
        m_ClassIDCheck = kClassIDsChecked;
}

void GameObject::ResetToDefaults()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name = name ? name : "";
}

void GameObject::ClearLinks()
{
    Object::ClearLinks();
    m_Component.clear();
    ForgetListSummaries();
    NoteScriptReceiversChanged();
}

void GameObject::SetHideFlags(int flags)
{
    Object::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* c = m_Component[i].second.Resolve())
            c->SetHideFlags(flags);
}

void GameObject::AddComponentInternal(Component* component)
{
    if (component == nullptr)
        return;
    m_Component.push_back(ComponentPair(component->GetClassID(), CachedPPtr<Component>(component)));
    if (m_ClassSummaryKnown)
    {
        m_ClassSummary |= ClassSummaryBits(component->GetClassID());
        m_StoredClassSummary |= uint64_t(1) << (UInt32(component->GetClassID()) & 63u);
    }
    NoteScriptReceiversChanged();
    component->SetHideFlags(GetHideFlags());
    component->m_GameObject = this;
    component->WakeUp(IsActiveInWorld() ? kWakeUpActivated : kWakeUpInactive);
    MessageData data = MessageData::Pointer(ClassID_Component, component);
    SendMessageAny(kOnDidAddComponent, data);
    AddSupportedMessagesOf(*component);
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || size_t(index) >= m_Component.size())
        return;
    Component* c = m_Component[index].second.Resolve();
    // Removing n components of one object one by one walked all of them at
    // each removal, twice: for the class summary and for the supported
    // messages. The class summary is a filter, so the bits of the removed
    // entry may stay (a query then walks and finds nothing). The messages
    // stay as they are when the removed component's are supported by a
    // neighbour as well (n components of one kind): the union of the rest
    // is the union known before.
    bool messagesKept = false;
    if (c && m_SupportedMessagesExact && m_SupportedMessages != 0xffffffffu && !m_IsDestroying && IsActiveInWorld())
    {
        const UInt32 removed = c->GetSupportedMessages();
        for (int at : {index - 1, index + 1})
        {
            if (messagesKept || at < 0 || size_t(at) >= m_Component.size())
                continue;
            Component* neighbour = m_Component[at].second.Resolve();
            messagesKept = neighbour && (neighbour->GetSupportedMessages() & removed) == removed;
        }
    }
    m_Component.erase(m_Component.begin() + index);
    NoteScriptReceiversChanged();
    if (c)
        c->m_GameObject = nullptr;
    if (!messagesKept)
    {
        m_SupportedMessagesExact = false;
        UpdateSupportedMessages();
    }
}

int GameObject::GetComponentIndex(Component* component)
{
    if (component == nullptr)
        return -1;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].second.Resolve() == component)
            return int(i);
    return -1;
}

uint64_t GameObject::ClassSummaryBits(int classID)
{
    // The class itself (an entry naming a class nobody registered still
    // matches a query for that very class), then its bases: the classes the
    // derivation table lists it under.
    uint64_t bits = uint64_t(1) << (UInt32(classID) & 63u);
    if (classID >= 0)
        for (const ClassRTTI* p = Object::ClassIDToRTTI(classID); p != nullptr; p = p->base)
            bits |= uint64_t(1) << (UInt32(p->classID) & 63u);
    return bits;
}

uint64_t GameObject::ClassSummary()
{
    if (!m_ClassSummaryKnown)
    {
        uint64_t summary = 0, stored = 0;
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            summary |= ClassSummaryBits(m_Component[i].first);
            stored |= uint64_t(1) << (UInt32(m_Component[i].first) & 63u);
        }
        m_ClassSummary = summary;
        m_StoredClassSummary = stored;
        m_ClassSummaryKnown = true;
    }
    return m_ClassSummary;
}

Component* GameObject::QueryComponentByClassID(int classID)
{
    if ((ClassSummary() & (uint64_t(1) << (UInt32(classID) & 63u))) == 0)
        return nullptr;
    // The stored class ID decides; only a match is resolved. An exact match
    // needs no look at the class table. What a match names is checked too
    // unless the entries are known correct: a damaged entry can claim a
    // class its object does not have, and a wake during the game object's
    // repair asks before the entry is corrected.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].first == classID || Object::IsDerivedFromClassID(m_Component[i].first, classID))
        {
            CachedPPtr<Component>& entry = m_Component[i].second;
            Component* c;
            bool trusted = false;
            if (entry.IsResolved())
            {
                // Already in memory: nothing loads, the list cannot change.
                c = entry.Resolve();
                trusted = m_ClassIDCheck == kClassIDsChecked;
            }
            else
            {
                bool changed = false;
                c = ResolveListedReference<Component>(m_Component, i, &ComponentReference, changed);
            }
            if (c != nullptr && (trusted || c->GetClassID() == classID || c->IsDerivedFrom(classID)))
                return c;
        }
    return nullptr;
}

int GameObject::CountDerivedComponents(int classID) const
{
    if (classID < 0 || (const_cast<GameObject*>(this)->ClassSummary() & (uint64_t(1) << (UInt32(classID) & 63u))) == 0)
        return 0;
    int n = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Object::IsDerivedFromClassID(m_Component[i].first, classID))
            ++n;
    return n;
}

bool GameObject::HasDerivedComponent(int classID) const
{
    if (classID < 0 || (const_cast<GameObject*>(this)->ClassSummary() & (uint64_t(1) << (UInt32(classID) & 63u))) == 0)
        return false;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Object::IsDerivedFromClassID(m_Component[i].first, classID))
            return true;
    return false;
}

// Visits the entries in list order while a visit may add or remove
// components: after each visit the walk goes on with the entry that followed
// the visited one, wherever it is now, so removing entries (the visited one,
// earlier ones, or both) neither skips nor repeats one; entries added during
// the walk come after it and are visited too. A visit may also destroy this
// object, or undo what the walk is doing (a component's OnDisable that
// activates its object again): the walk stops when this object was
// destroyed, or keepGoing() says its purpose is gone. The caller holds an
// ObjectWalkScope, so neither this object nor a component it held is freed
// under it.
template<class Visit, class KeepGoing>
bool GameObject::WalkComponents(Visit visit, KeepGoing keepGoing)
{
    size_t i = 0;
    while (i < m_Component.size())
    {
        if (!keepGoing())
            return true;
        SInt32 visitedID = m_Component[i].second.GetInstanceID();
        SInt32 nextID = i + 1 < m_Component.size() ? m_Component[i + 1].second.GetInstanceID() : 0;
        visit(i);
        if (IsDestroyPending())
            return false;

        // Still in place (an entry that resolved to nothing reads 0 and is
        // passed over: a null entry has nothing to visit).
        SInt32 nowID = i < m_Component.size() ? m_Component[i].second.GetInstanceID() : -1;
        if (nowID == visitedID || nowID == 0)
        {
            ++i;
            continue;
        }
        if (nextID != 0)
        {
            size_t j = FindComponentEntry(nextID);
            if (j != size_t(-1))
            {
                i = j;
                continue;
            }
        }
        size_t j = FindComponentEntry(visitedID);
        if (j != size_t(-1))
            i = j + 1;
    }
    return true;
}

Component* GameObject::WalkedComponentAt(size_t index)
{
    Component* c = m_Component[index].second.Resolve();
    return c != nullptr && !c->IsDestroyPending() ? c : nullptr;
}

void GameObject::Activate()
{
    // An object on its way out does not come back.
    if (m_IsActive || m_IsDestroying || IsDestroyPending())
        return;
    ObjectWalkScope scope;
    m_IsActive = true;
    NoteScriptReceiversChanged();
    // A template switched on by a script stays out of the world; its copies
    // take the flag.
    if (m_HeldAsTemplate)
        return;
    // A woken component may add or remove others, deactivate this object or
    // destroy it.
    const bool alive = WalkComponents(
        [this](size_t i) {
            Component* c = WalkedComponentAt(i);
            if (c == nullptr)
                return;
            c->m_GameObject = this;
            c->WakeUp(kWakeUpActivated);
        },
        [this] { return m_IsActive && !m_IsDestroying; });
    if (alive)
        RelinkInActiveList();
}

void GameObject::Deactivate(int mode)
{
    if (!m_IsActive)
        return;
    ObjectWalkScope scope;
    m_IsActive = false;
    NoteScriptReceiversChanged();
    // A template's components never joined the world; switching it off
    // only decides what its copies get.
    if (m_HeldAsTemplate)
        return;
    // A component's OnDisable may activate this object again: the rest then
    // stay as that activation left them.
    const bool alive = WalkComponents(
        [this, mode](size_t i) {
            if (Component* c = WalkedComponentAt(i))
                c->Deactivate(mode);
        },
        [this] { return !m_IsActive; });
    if (alive && !m_IsActive)
        m_ActiveGONode.RemoveFromList();
}

void GameObject::WillDestroyGameObject()
{
    ObjectWalkScope scope;
    m_IsDestroying = true;
    Deactivate(kDeactivateDestroying);
    if (IsDestroyPending())
        return;
    WalkComponents(
        [this](size_t i) {
            if (Component* c = WalkedComponentAt(i))
                c->WillDestroyComponent();
        },
        [] { return true; });
}

void GameObject::SetLayer(UInt32 layer)
{
    if (layer > 31)
    {
        ErrorStringObject(kLayerOutOfRange, this);
        return;
    }
    m_Layer = layer;
    MessageData empty;
    SendMessageAny(kOnLayersChanged, empty);
}

void GameObject::SetTag(UInt16 tag)
{
    m_Tag = tag;
    RelinkInActiveList();
    MessageData empty;
    SendMessageAny(kOnLayersChanged, empty);
}

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    MessageHandler& mh = GetMessageHandler();
    // No class of the object handles it: nothing to walk (a message sent at
    // every add walked every component the object holds).
    if ((StoredClassSummary() & mh.GetHandlerClassBits(message.messageID)) == 0)
        return;
    // A handler may add or remove components, or destroy this object.
    ObjectWalkScope scope;
    WalkComponents(
        [this, &mh, &message, &data](size_t i) {
            int classID = m_Component[i].first;
            if (!mh.HasMessageCallback(classID, message.messageID))
                return;
            if (Component* c = WalkedComponentAt(i))
                mh.HandleMessage(c, classID, message.messageID, data);
        },
        [] { return true; });
}

size_t GameObject::FindComponentEntry(SInt32 instanceID) const
{
    for (size_t j = 0; j < m_Component.size(); ++j)
        if (m_Component[j].second.GetInstanceID() == instanceID)
            return j;
    return size_t(-1);
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    MessageHandler& mh = GetMessageHandler();
    if ((StoredClassSummary() & mh.GetHandlerClassBits(message.messageID)) == 0)
        return false;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        int classID = m_Component[i].first;
        if (!mh.HasMessageCallback(classID, message.messageID))
            continue;
        Component* c = m_Component[i].second.Resolve();
        if (c && mh.WillHandleMessage(c, classID, message.messageID))
            return true;
    }
    return false;
}

UInt32 GameObject::ComputeSupportedMessages()
{
    UInt32 mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* c = m_Component[i].second.Resolve())
            mask |= c->GetSupportedMessages();
    m_SupportedMessages = mask;
    m_SupportedMessagesExact = true;
    return mask;
}

void GameObject::UpdateSupportedMessages()
{
    UInt32 old = m_SupportedMessages;
    m_SupportedMessages = 0xffffffffu;
    if (m_IsDestroying || !IsActiveInWorld())
        return;
    UInt32 mask = ComputeSupportedMessages();
    if (mask != old)
        for (size_t i = 0; i < m_Component.size(); ++i)
            if (Component* c = m_Component[i].second.Resolve())
                c->SupportedMessagesDidChange(int(mask));
}

// Added or woken, a component's messages only join the object's: the mask
// known before (the object active and the mask computed) is all the others
// support, so it and the component's make the new mask without asking every
// component again (each add asked them all, twice at a wake-up too: adding
// n components to one object asked n² of them). The transform is asked
// again too: it passes transform changes on when another component takes
// them, so its messages grow with the components added. A removal, an
// activation or a mask not computed yet takes the full walk.
void GameObject::AddSupportedMessagesOf(Component& component)
{
    UInt32 old = m_SupportedMessages;
    if (!m_SupportedMessagesExact || old == 0xffffffffu || m_IsDestroying || !IsActiveInWorld())
    {
        UpdateSupportedMessages();
        return;
    }
    UInt32 mask = old | component.GetSupportedMessages();
    if (Component* transform = QueryComponentByClassID(ClassID_Transform))
        if (transform != &component)
            mask |= transform->GetSupportedMessages();
    if (mask == old)
        return;
    m_SupportedMessages = mask;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* c = m_Component[i].second.Resolve())
            c->SupportedMessagesDidChange(int(mask));
}

void GameObject::RelinkInActiveList()
{
    m_ActiveGONode.RemoveFromList();
    if (!IsActiveInWorld())
        return;
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    if (m_Tag != 0)
        lists.tagged.PushBack(m_ActiveGONode);
    else
        lists.untagged.PushBack(m_ActiveGONode);
}

void GameObject::CheckConsistency()
{
    bool (*isAvailable)(SInt32) = gLoadServices && gLoadServices->IsObjectAvailable ? gLoadServices->IsObjectAvailable : &IsObjectAvailableDefault;

    for (size_t i = 0; i < m_Component.size();)
    {
        if (!isAvailable(m_Component[i].second.GetInstanceID()))
        {
            char buf[256];
            std::snprintf(buf, sizeof(buf), "Component %s could not be loaded when loading game object. Cleaning up!",
                          ClassNameForRepair(m_Component[i].first).c_str());
            ErrorStringObject(buf + RepairPlace(*this), this);
            m_Component.erase(m_Component.begin() + i);
            ForgetListSummaries();
            NoteScriptReceiversChanged();
        }
        else
            ++i;
    }

    // Entries are corrected to the class their file stores before any is
    // resolved: resolving loads and wakes a component, and one that asks for
    // a sibling by class (a mesh filter for its renderer) would be handed an
    // object of another class through an entry still claiming that class.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int stored = ClassIDOfAvailableObject(m_Component[i].second.GetInstanceID());
        // An object that is no component at all is refused as it resolves.
        if (stored < 0 || stored == m_Component[i].first || Object::ClassIDToRTTI(stored) == nullptr ||
            !Object::IsDerivedFromClassID(stored, ClassID_Component))
            continue;
        char buf[256];
        std::snprintf(buf, sizeof(buf), "Component %s of game object '%s' was stored as %s. Using its own class!",
                      Object::ClassIDToString(stored), m_Name.c_str(), ClassNameForRepair(m_Component[i].first).c_str());
        ErrorStringObject(buf + RepairPlace(*this), this);
        m_Component[i].first = stored;
        ForgetListSummaries();
        NoteScriptReceiversChanged();
    }

    // A component's load can add to or take from this list: after a change
    // the walk starts over, until every entry is in memory.
    for (size_t i = 0; i < m_Component.size();)
    {
        bool changed = false;
        ResolveListedReference<Component>(m_Component, i, &ComponentReference, changed);
        i = changed ? 0 : i + 1;
    }

    for (size_t i = 0; i < m_Component.size();)
    {
        Component* c = m_Component[i].second.Resolve();
        if (c && c->m_GameObject.GetInstanceID() == GetInstanceID())
        {
            ++i;
            continue;
        }
        std::string text = std::string("Failed to load component (") +
                           (c ? std::string(c->GetClassName()) : ClassNameForRepair(m_Component[i].first)) + ")! Removing it!";
        ErrorStringObject(text + RepairPlace(*this), this);
        m_Component.erase(m_Component.begin() + i);
        ForgetListSummaries();
        NoteScriptReceiversChanged();
        // One that no other game object takes either is cut loose now (its
        // own check may have run already): kept apart with hide flags, it
        // would outlive what it still links to and point at them once freed.
        if (c && !c->IsListedByItsGameObject())
            c->DetachDroppedComponent();
    }

    // Entries name their class before the Transform is looked for: one
    // stored under another class was missed, and the Transform added for it
    // woke and had its message dispatched to the stored class's handler.
    RepairStoredClassIDs();
    bool hasTransform = false;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].first == ClassID_Transform)
            hasTransform = true;
    if (!hasTransform)
    {
        // The message claims the repair only where it can be made.
        if (gLoadServices && gLoadServices->AddComponent)
        {
            ErrorStringObject("Transform component could not be found on game object. Adding one!" + RepairPlace(*this), this);
            gLoadServices->AddComponent(*this, ClassID_Transform);
        }
        else
            ErrorStringObject("Transform component could not be found on game object." + RepairPlace(*this), this);
    }

    UpdateSupportedMessages();
}

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_GameObject, "m_GameObject", kComponentReferenceMetaFlags);
}

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Whatever writes the list (a read, a remap that writes back) leaves
    // entries to be checked again; writing out and describing leave it.
    bool leavesListAsItIs = TransferFunction::IsWriting() || TransferFunction::IsBuildingTypeTree();
    if constexpr (TransferFunction::IsRemappingPPtrs())
        leavesListAsItIs = !transfer.IsWritingBack();
    if (!leavesListAsItIs)
        m_ClassIDCheck = kClassIDsUnchecked;
    transfer.Transfer(m_Component, "m_Component", kComponentReferenceMetaFlags);
    ForgetListSummaries();
    NoteScriptReceiversChanged();
    transfer.TransferWithTypeString(m_Layer, "m_Layer", "UInt32");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.TransferWithTypeString(m_IsActive, "m_IsActive", "UInt8", kHiddenFieldMask);
    // A game object read from an asset file (persistent: a prefab, not a
    // scene object) is a template: it keeps its stored flag, which its
    // copies take (a copied root is always active), but this mark keeps it
    // out of the world, or its scripts would wake, start and update like the
    // scene's. Scene objects, which level files give non-persistent IDs,
    // join the world with their stored flag.
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
        m_HeldAsTemplate = IsPersistent() && (transfer.GetFlags() & kSerializedFileReferencesAreFileRelative) != 0;
}

IMPLEMENT_OBJECT_SERIALIZE(Component)
IMPLEMENT_OBJECT_SERIALIZE(GameObject)
} // namespace Vexel

std::string ClassNameForRepair(int classID)
{
    const char* name = Object::ClassIDToString(classID);
    return name[0] != '\0' ? std::string(name) : "class " + std::to_string(classID);
}

std::string RepairPlace(Object& object)
{
    // Nothing is loaded for a message: only a game object in memory is named.
    Vexel::GameObject* go = dynamic_vexel_cast<Vexel::GameObject>(&object);
    if (go == nullptr)
        if (Vexel::Component* component = dynamic_vexel_cast<Vexel::Component>(&object))
            go = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(component->GetGameObjectInstanceID()));
    std::string place = go != nullptr ? std::string(" (game object '") + go->GetName() + "'"
                                      : std::string(" (") + object.GetClassName() + " without a game object";
    const std::string path = PathOfFileHoldingObject(object.GetInstanceID());
    if (!path.empty())
        place += ", file \"" + path + "\"";
    return place + ")";
}

IMPLEMENT_CLASS_NS(Vexel, Component)
IMPLEMENT_CLASS_NS(Vexel, GameObject)
