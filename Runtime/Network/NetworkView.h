#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/Kit/NetTypes.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/IntrusiveList.h"

class NetBitStream;
class StatePacker;
struct NetworkMessageInfo;
struct NetRPCParameters;

// Lets a game object take part in network play: carries its view ID, names
// one observed component whose state goes to every peer, and is the target
// of the RPCs sent to its ID.
class NetworkView : public Behaviour
{
    REGISTER_DERIVED_CLASS(NetworkView, Behaviour)
    DECLARE_OBJECT_SERIALIZE(NetworkView)
public:
    NetworkView(BaseAllocator* allocator, ObjectCreationMode mode);
    ~NetworkView() override;

    void WakeUp(int mode) override;
    void ResetToDefaults() override;
    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;

    void SendStateToAllButOwner();
    void SendState(const NetAddress& address, bool broadcast);
    // Writes the whole state message; answers the serializer's change flag.
    bool PackState(NetBitStream& stream, std::vector<uint8_t>* newState, const std::vector<uint8_t>* previous, uint8_t messageID);
    void UnpackState(NetBitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);

    void SetViewID(const NetworkViewID& id);
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetScope(int slot, bool inScope);
    bool GetScope(int slot);
    void SetInitialStateSent(int slot, bool sent);
    bool GetInitialStateSent(int slot) const;
    void ClearSessionState();

    const NetAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    int GetGroup() const { return m_Group; }
    void SetGroup(int group) { m_Group = group; }
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }
    Vexel::Component* GetObserved() const { return m_Observed; }
    void SetObserved(Vexel::Component* component) { m_Observed = component; }
    bool GetInitialStateReceived() const { return m_InitialStateReceived; }

    IntrusiveListNode& GetManagerNode() { return m_ManagerNode; }
    IntrusiveListNode& GetAllViewsNode() { return m_AllViewsNode; }

    // The handler of every script RPC name.
    static void ReceiveScriptRPC(const NetRPCParameters& call);
    // Called by the script loader for every method marked as an RPC.
    static void RegisterScriptRPCName(const char* name);
    // Every script RPC name the script loader has reported.
    static std::set<std::string>& ScriptRPCNames();

    static void InitializeClass();
    static void CleanupClass() {}

private:
    void SetupSceneViewID();
    bool SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info, bool sending);

    NetworkViewID m_ViewID;
    PPtr<Vexel::Component> m_Observed;
    NetAddress m_OwnerAddress;
    int m_Group = 0;
    int m_StateSynchronization = 1;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    IntrusiveListNode m_ManagerNode;
    IntrusiveListNode m_AllViewsNode;
    bool m_InitialStateReceived = false;
};
