#pragma once
#include "Runtime/BaseClasses/InstanceIDMapChanges.h"
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/CachedPPtr.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/IntrusiveList.h"

namespace Vexel
{
class GameObject;

// Meta flags of the references between a game object and its components.
enum
{
    kComponentReferenceMetaFlags = 0x10061,
};

// Wake-up modes used when components join or a game object becomes active.
enum
{
    kWakeUpInactive = 0,
    kWakeUpActivated = 8,
};

// Deactivation mode of a game object that is being destroyed.
enum
{
    kDeactivateDestroying = 3,
};

// Something attached to at most one game object.
class Component : public EditorExtension
{
    REGISTER_DERIVED_CLASS(Component, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(Component)
public:
    Component(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Component() override;

    virtual UInt32 GetSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(int mask) {}
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(int mode) {}

    void WakeUp(int mode) override {}
    const char* GetName() const override;
    void SetName(const char* name) override;
    void ClearLinks() override;

    // Null when detached.
    GameObject* GetGameObjectPtr() { return m_GameObject.Resolve(); }
    GameObject& GetGameObject() { return *m_GameObject.Resolve(); }
    const GameObject* GetGameObjectPtr() const { return const_cast<Component*>(this)->m_GameObject.Resolve(); }
    SInt32 GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }
    bool IsActive() const;

    // Sends to every component of its game object; nothing when detached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message, MessageData data = MessageData()) { SendMessageAny(message, data); }

    // Loading sets the owner as an unresolved ID.
    CachedPPtr<GameObject>& GetGameObjectReference() { return m_GameObject; }

    // After loading: a component that no game object takes (the one it
    // names is lost, or does not list it) is cut loose.
    void CheckConsistency() override;
    // Its game object exists and lists it.
    bool IsListedByItsGameObject();

protected:
    // A load repair found that no game object takes this component: every
    // link between it and other objects goes, both ways, so that nothing
    // points at it when it is freed (it is an unreferenced object then, for
    // the unused-asset collector). A class with links of its own (a
    // transform's hierarchy) cuts those too.
    // True when there was a link to cut.
    virtual bool DetachDroppedComponent();

private:
    friend class GameObject;
    CachedPPtr<GameObject> m_GameObject;
};

// The two lists of active game objects: tagged ones, then untagged ones.
struct ActiveGameObjectLists
{
    IntrusiveList tagged;
    IntrusiveList untagged;
};
ActiveGameObjectLists& GetActiveGameObjectLists();

// A named container of components.
class GameObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(GameObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(GameObject)
public:
    // One entry of the component list: the component's class ID when it was
    // added, and the component.
    struct ComponentPair
    {
        SInt32 first;
        CachedPPtr<Component> second;

        ComponentPair() : first(0) {}
        ComponentPair(SInt32 classID, CachedPPtr<Component> component) : first(classID), second(component) {}

        static const char* GetTypeString() { return "pair"; }
        static constexpr bool MightContainPPtr() { return true; }
        static constexpr bool AllowTransferOptimization() { return false; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.TransferWithTypeString(first, "first", "SInt32");
            transfer.Transfer(second, "second");
        }
    };
    typedef std::vector<ComponentPair, engine_allocator<ComponentPair>> Container;

    GameObject(BaseAllocator* allocator, ObjectCreationMode mode);
    ~GameObject() override;

    void WakeUp(int mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void ClearLinks() override;
    void SetHideFlags(int flags) override;

    // Components.
    void AddComponentInternal(Component* component);
    void RemoveComponentAtIndex(int index);
    int GetComponentIndex(Component* component);
    int GetComponentCount() const { return int(m_Component.size()); }
    Component& GetComponentAtIndex(int index) { return *m_Component[index].second.Resolve(); }
    Component* GetComponentPtrAtIndex(int index) { return m_Component[index].second.Resolve(); }
    SInt32 GetComponentClassIDAtIndex(int index) const { return m_Component[index].first; }
    // Handed out mutable: what is written through it is checked again.
    Container& GetComponentContainerInternal()
    {
        m_ClassIDCheck = kClassIDsUnchecked;
        ForgetListSummaries();
        return m_Component;
    }
    Component* QueryComponentByClassID(int classID);
    int CountDerivedComponents(int classID) const;
    // Whether one at least is of the class or derives from it (the first
    // found ends the look).
    bool HasDerivedComponent(int classID) const;
    // Whether an entry names the instance ID (nothing is resolved).
    bool ListsComponent(SInt32 instanceID) const { return FindComponentEntry(instanceID) != size_t(-1); }
    template<class T>
    T* QueryComponent() { return static_cast<T*>(QueryComponentByClassID(T::GetClassIDStatic())); }

    // Activation and destruction. The flag is the game object's own, as its
    // file stores it or a script set it; a template read from an asset file
    // keeps it but stays out of the world: only an active game object that
    // is no template takes part in the frame.
    bool IsActive() const { return m_IsActive; }
    bool IsActiveInWorld() const { return m_IsActive && !m_HeldAsTemplate; }
    void Activate();
    void Deactivate(int mode);
    void WillDestroyGameObject();
    bool IsDestroying() const { return m_IsDestroying; }

    UInt32 GetLayer() const { return m_Layer; }
    void SetLayer(UInt32 layer);
    UInt32 GetLayerMask() const { return 1u << m_Layer; }
    UInt16 GetTag() const { return m_Tag; }
    void SetTag(UInt16 tag);
    bool GetIsStatic() const { return false; }
    void SetIsStatic(bool) {}

    // Messages.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message, MessageData data = MessageData()) { SendMessageAny(message, data); }
    bool WillHandleMessage(const MessageIdentifier& message);
    // Asked for every transform a move reaches: kept inline.
    UInt32 GetSupportedMessages() { return m_SupportedMessages == 0xffffffffu ? ComputeSupportedMessages() : m_SupportedMessages; }
    UInt32 ComputeSupportedMessages();
    void UpdateSupportedMessages();
    // The component was added or woke up: its messages join the object's
    // (see the definition).
    void AddSupportedMessagesOf(Component& component);

    void RelinkInActiveList();
    IntrusiveListNode& GetActiveListNode() { return m_ActiveGONode; }

    // Set while a file's game object is read (loading only).
    void SetActiveFlagInternal(bool active)
    {
        m_IsActive = active;
        NoteScriptReceiversChanged();
    }
    // A game object read from an asset file (a prefab): a template for
    // copies, never part of the world itself.
    bool IsHeldAsTemplate() const { return m_HeldAsTemplate; }

private:
    // Dispatch and queries trust the class ID stored with each component; a
    // file whose entry names another class than the component's own would
    // hand the component to handlers of a class it is not.
    void RepairStoredClassIDs();
    // Index of the entry naming the instance ID, or size_t(-1).
    size_t FindComponentEntry(SInt32 instanceID) const;
    // False when the walk stopped because this object was destroyed.
    template<class Visit, class KeepGoing>
    bool WalkComponents(Visit visit, KeepGoing keepGoing);
    // The entry's component, or null when it resolves to nothing or was
    // destroyed during the walk.
    Component* WalkedComponentAt(size_t index);

    // A summary of the classes the entries name: for each entry a bit for
    // its class and each class it derives from (bit = class ID modulo 64).
    // A query or count for a class whose bit is clear finds nothing without
    // walking the list: adding n components to one object asks such
    // questions at each add, and walked the list n times. An add or a
    // removal keeps it (a stale bit costs a walk that finds nothing); other
    // changes drop it, and the next question rebuilds it. The stored classes
    // alone (without their bases) are summarised too, for the message
    // handlers, which are looked up by the stored class.
    uint64_t ClassSummary();
    uint64_t StoredClassSummary()
    {
        ClassSummary();
        return m_StoredClassSummary;
    }
    static uint64_t ClassSummaryBits(int classID);
    // The entries changed other than by an add: the class summary and the
    // supported messages are computed again when next asked.
    void ForgetListSummaries()
    {
        m_ClassSummaryKnown = false;
        m_SupportedMessagesExact = false;
    }

    // Whether every entry of m_Component is resolved and names its
    // component's own class, so that a query can trust the stored class.
    // Only RepairStoredClassIDs sets it, and only when nothing handed the
    // list out or read it anew while it walked; handing the list out
    // mutable and reading it (a file, a clone, a remap) clear it. The
    // component operations keep it: they write correct entries.
    enum ClassIDCheck : UInt8
    {
        kClassIDsUnchecked,
        kClassIDsBeingChecked,
        kClassIDsChecked,
    };

    Container m_Component;
    ClassIDCheck m_ClassIDCheck;
    bool m_ClassSummaryKnown;
    // m_SupportedMessages is the union of the components' own, as computed
    // last and kept by adds since.
    bool m_SupportedMessagesExact;
    uint64_t m_ClassSummary;
    uint64_t m_StoredClassSummary;
    UInt32 m_Layer;
    UInt16 m_Tag;
    bool m_IsActive;
    bool m_IsDestroying;
    bool m_HeldAsTemplate;
    UInt32 m_SupportedMessages;
    EngineString m_Name;
    IntrusiveListNode m_ActiveGONode;
};

// What a game object's load-time repair needs from subsystems built
// elsewhere: the add-component operation (with its requirement rules), and
// optionally a replacement of the availability test (by default: in memory
// or producible by the persistent manager). Without AddComponent a missing
// transform is reported but not added.
struct GameObjectLoadServices
{
    bool (*IsObjectAvailable)(SInt32 instanceID);
    Component* (*AddComponent)(GameObject& go, int classID);
};
void SetGameObjectLoadServices(const GameObjectLoadServices* services);

} // namespace Vexel
