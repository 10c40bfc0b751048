#pragma once
#include <map>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/IntrusiveList.h"

// A component that can be switched on and off. It is registered with its
// per-frame machinery exactly while it is enabled and on an active game object.
class Behaviour : public Vexel::Component
{
    REGISTER_DERIVED_ABSTRACT_CLASS(Behaviour, Vexel::Component)
    DECLARE_OBJECT_SERIALIZE(Behaviour)
public:
    Behaviour(BaseAllocator* allocator, ObjectCreationMode mode);

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    // What registering means is each concrete behaviour's business; a
    // behaviour without per-frame work registers nothing.
    virtual void RegisterWithUpdateManagers() {}
    virtual void UnregisterFromUpdateManagers() {}

    void WakeUp(int mode) override;
    void Deactivate(int mode) override;

    bool GetEnabled() const { return m_Enabled; }
    bool IsAddedToManager() const { return m_IsAdded; }
    void UpdateManagerState(bool active);

    // The manager lists and the message handler; class callbacks of Behaviour.
    static void InitializeClass();
    static void CleanupClass();

protected:
    // Loading sets the flag without registering.
    void SetEnabledFlagInternal(bool enabled) { m_Enabled = enabled; }

private:
    bool m_Enabled;
    bool m_IsAdded;
};

// The queues of one per-frame pass: lower queue indices run first; within a
// queue behaviours run in the order they joined. Behaviours may join and
// leave while a pass runs.
class BaseBehaviourManager
{
public:
    virtual ~BaseBehaviourManager();
    virtual void Update() = 0;

    // Joins at the end of the queue's pending list (first called next pass).
    void AddBehaviour(IntrusiveListNode& node, int queueIndex);

protected:
    template<class Call>
    void UpdateAll(Call call);

private:
    struct Lists
    {
        IntrusiveList active;
        IntrusiveList pending;
    };
    std::map<int, Lists*> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// A second Update pass, after the native messages are delivered.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
// Made by Behaviour's class initializer, freed by its clean-up.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
