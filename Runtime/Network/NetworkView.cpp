/*
 * Sends and receives the state of one observed component per view, and delivers script RPCs to the
 * view they name. SendState sorts the peers, PackState writes header and state into a stream, and
 * SerializeObserved picks the packing by component class; UnpackState runs that same serializer in
 * the reading direction. With m_StateSynchronization at 1, sender and receiver both keep the last
 * state as the base for the next delta, so a peer needs an initial state before its updates mean
 * anything. Scope and initial-sent flags are kept per view and indexed by the peer's scope slot.
 */
#include "Runtime/Network/NetworkView.h"

#include <cstdio>
#include <set>
#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/RPCInvoker.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
    NetAddress NoOwner()
    {
        NetAddress a;
        a.binaryAddress = 0;
        return a;
    }

    // Text beyond 511 characters is cut: snprintf stays inside the buffer and still ends it with a
    // zero. A format with a single %s leaves b unread.
    std::string Format(const char* format, const std::string& a, const std::string& b = std::string())
    {
        char text[512];
        std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
        return text;
    }
}

NetworkView::NetworkView(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_OwnerAddress(NoOwner()), m_ManagerNode(this), m_AllViewsNode(this)
{
    SetEnabledFlagInternal(true);
}

NetworkView::~NetworkView() = default;

// The group, the owner address and the per-slot flags are not stored with the object; they start
// from their defaults and are filled in at run time.
template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_StateSynchronization);
    TRANSFER(m_Observed);
    transfer.Transfer(m_ViewID, "m_ViewID", 16);
}

void NetworkView::InitializeClass()
{
    // Names reported through this hook reach RegisterScriptRPCName, which works whether or not a
    // manager exists yet.
    SetScriptRPCRegistrationHook(&NetworkView::RegisterScriptRPCName);
}

void NetworkView::WakeUp(int mode)
{
    Super::WakeUp(mode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager)
        manager->AddToAllViews(m_AllViewsNode);
    if (IsActive())
        SetupSceneViewID();
    // The level prefix is not serialized, so a loaded scene ID (type 1) has to take it from the
    // manager here. This runs after SetupSceneViewID, so an ID assigned there can get its prefix
    // too.
    if ((mode & 1) && m_ViewID.m_Type == 1 && manager)
        m_ViewID.SetLevelPrefix(manager->GetLevelPrefix());
}

// Scene IDs are settled only while the world is not playing. A view equal to the default ID gets a
// new one; any other ID is replaced by whatever the manager's validation returns, which may differ
// from the one passed in.
void NetworkView::SetupSceneViewID()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (IsWorldPlaying() || manager == nullptr)
        return;
    if (m_ViewID == NetworkViewID())
    {
        manager->NetworkLog(kNetLogInfo, "Allocating scene view ID to new object");
        m_ViewID = manager->NewSceneViewID();
    }
    else
        m_ViewID = manager->ValidateSceneViewID(this, m_ViewID);
}

void NetworkView::ResetToDefaults()
{
    Super::ResetToDefaults();
    // A nonzero instance ID counts as a choice already made and is kept; only an empty reference
    // falls back to the object's Transform.
    if (m_Observed.GetInstanceID() == 0)
        if (Vexel::GameObject* go = GetGameObjectPtr())
            m_Observed = go->QueryComponent<Transform>();
}

void NetworkView::RegisterWithUpdateManagers()
{
    // A prefab's views are assets, not part of the running game: listed, they
    // would send state under the unassigned ID and answer for it on arrival.
    if (IsPersistent())
        return;
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->AddToViewList(m_ManagerNode, m_StateSynchronization != 0);
}

// Takes the view off the update list only. Its node in the list of all views stays linked, so a
// disabled view is still reachable there.
void NetworkView::UnregisterFromUpdateManagers() { m_ManagerNode.RemoveFromList(); }

// Derives the owner address from the new ID: our own address if the ID is ours, the owning
// player's address if we are the server, otherwise zero, since a client does not resolve the
// addresses of other owners.
void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager& manager = GetNetworkManager();
    // Logged before the assignment below, while m_ViewID still holds the old ID.
    manager.NetworkLog(kNetLogDetail, Format("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString(), id.ToString()));
    if (manager.IsViewIDMine(id))
        m_OwnerAddress = manager.GetOwnAddress();
    else if (manager.IsServer())
        m_OwnerAddress = manager.GetPlayerAddress(manager.GetViewIDOwner(id));
    else
        m_OwnerAddress.binaryAddress = 0;
    // Slots added here start in scope, while existing ones keep their setting: with 2 slots stored
    // and 4 known to the manager, slots 2 and 3 become true.
    m_Scope.resize(manager.GetScopeSlots().size(), true);
    m_ViewID = id;
}

// Negative slots are ignored. A slot past the end grows the vector just far enough to hold it, so
// callers need not size it first.
void NetworkView::SetScope(int slot, bool inScope)
{
    if (slot < 0)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    const char* word = inScope ? "in" : "out of";
    if (size_t(slot) < m_Scope.size())
    {
        m_Scope[size_t(slot)] = inScope;
        if (manager)
            manager->NetworkLog(kNetLogInfo, "Scope index " + std::to_string(slot) + " is now " + word + " scope for " + m_ViewID.ToString());
        return;
    }
    m_Scope.resize(size_t(slot) + 1, false);
    m_Scope[size_t(slot)] = inScope;
    if (manager)
        manager->NetworkLog(kNetLogInfo, "New scope index " + std::to_string(slot) + " is now " + word + " scope for " + m_ViewID.ToString());
}

// Not a pure query: an unknown slot is recorded as in scope and answered with true. A negative
// slot also answers true, but SetScope stores nothing for it.
bool NetworkView::GetScope(int slot)
{
    if (slot >= 0 && size_t(slot) < m_Scope.size())
        return m_Scope[size_t(slot)];
    SetScope(slot, true);
    return true;
}

void NetworkView::SetInitialStateSent(int slot, bool sent)
{
    if (slot < 0)
        return;
    if (size_t(slot) < m_InitialStateSent.size())
    {
        m_InitialStateSent[size_t(slot)] = sent;
        if (NetworkManager* manager = GetNetworkManagerPtr())
            manager->NetworkLog(kNetLogInfo, "Initial state being sent to index " + std::to_string(slot));
        return;
    }
    // GetInitialStateSent already answers false for a slot that is not stored, so there is no need
    // to grow the vector for a false.
    if (!sent)
        return;
    m_InitialStateSent.resize(size_t(slot) + 1, false);
    m_InitialStateSent[size_t(slot)] = true;
}

bool NetworkView::GetInitialStateSent(int slot) const
{
    return slot >= 0 && size_t(slot) < m_InitialStateSent.size() && m_InitialStateSent[size_t(slot)];
}

// With the sent flags gone, the next SendState treats each peer as new and gives it a full initial
// state instead of a delta.
void NetworkView::ClearSessionState()
{
    m_InitialStateSent.clear();
    m_OwnerAddress.binaryAddress = 0;
}

// Shared by both directions; the packer knows whether it reads or writes, and the sending flag
// here only selects the log message. When sending, the result says whether the state changed, and
// false keeps an update from going out.
bool NetworkView::SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info, bool sending)
{
    // The reference can outlast its component, so a missing one is an expected case: the sender
    // stays silent, while the receiver logs it.
    Vexel::Component* observed = m_Observed;
    if (observed == nullptr)
    {
        if (!sending)
            LOG_AT("Receiving state for an object whose network view exists but the observed object no longer exists", kLog, GetInstanceID());
        return false;
    }
    if (Rigidbody* body = dynamic_vexel_cast<Rigidbody>(observed))
        return SerializeRigidbodyState(packer, *body);
    if (Transform* transform = dynamic_vexel_cast<Transform>(observed))
        return SerializeTransformState(packer, *transform);
    if (Animation* animation = dynamic_vexel_cast<Animation>(observed))
        return SerializeAnimationComponentState(packer, *animation);
    RPCInvoker* scripts = GetRPCInvoker();
    // Script components serialize themselves through the invoker, which also gets the message
    // info. Without an invoker there is no state to exchange.
    if (observed->GetClassID() == ClassID_MonoBehaviour)
        return scripts ? scripts->SerializeScriptState(*observed, packer, info) : false;
    if (sending)
        LOG_AT(std::string("Network View synchronization of  ") + observed->GetClassName() + " is not supported. Pack the state manually from a script.", kError, GetInstanceID());
    else
        LOG_AT("Network View synchronization error. Received packet but the observed class is not supported as a synchronization type", kError, GetInstanceID());
    return false;
}

// With newState, the packer records the state there and compares it with previous; a null or empty
// previous means there is no base, so the full state is written. Without newState the state goes
// straight to the stream and no base is kept.
bool NetworkView::PackState(NetBitStream& stream, std::vector<uint8_t>* newState, const std::vector<uint8_t>* previous,
                            uint8_t messageID)
{
    NetworkManager& manager = GetNetworkManager();
    stream.Reset();
    // A client that uses the proxy puts this marker ahead of everything else, including the
    // timestamp.
    if (manager.GetUseProxy() && manager.IsClient())
        stream.WriteU8(kNetProxyStateUpdate);
    // The order is part of the message format: timestamp marker, 64-bit time, message ID, view ID,
    // then the state. The receiving side has to consume the fields in the same sequence.
    stream.WriteU8(kNetTimestamp);
    stream.WriteU64(NetTimeMS());
    stream.WriteU8(messageID);
    m_ViewID.Write(stream);
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    if (newState)
    {
        StatePacker packer(stream, newState, previous && !previous->empty() ? previous->data() : nullptr,
                           previous ? int(previous->size()) : 0, false);
        const bool changed = SerializeObserved(packer, info, true);
        // Cuts the buffer to the length the packer reports, so the next comparison does not run
        // over bytes that belong to no state.
        newState->resize(size_t(packer.GetNewLength()));
        return changed;
    }
    StatePacker packer(stream, false);
    return SerializeObserved(packer, info, true);
}

void NetworkView::SendStateToAllButOwner() { SendState(m_OwnerAddress, true); }

// The address has two meanings: with broadcast on it is the one peer to leave out, with broadcast
// off it is the only peer to reach. Peers are first split into those that hold a state already and
// those that need an initial one, as the two groups get different messages.
void NetworkView::SendState(const NetAddress& address, bool broadcast)
{
    NetworkManager& manager = GetNetworkManager();
    const std::vector<PlayerEntry> players = manager.GetPlayers();
    std::vector<const PlayerEntry*> updates, initials;
    for (const PlayerEntry& row : players)
    {
        const bool matches = broadcast ? row.address != address : row.address == address;
        // On a client every row passes this test, whatever its address or send group; the address
        // and group filters decide only when we are not a client.
        if (!((matches && manager.IsSendGroupEnabled(row.address, m_Group)) || manager.IsClient()))
            continue;
        // Skipped before the initial-sent flag is touched, so a peer that comes into scope later
        // still starts with a full state.
        if (!GetScope(row.scopeSlot))
            continue;
        if (GetInitialStateSent(row.scopeSlot))
            updates.push_back(&row);
        else
        {
            initials.push_back(&row);
            SetInitialStateSent(row.scopeSlot, true);
        }
    }
    const bool delta = m_StateSynchronization == 1;
    NetBitStream& stream = manager.GetScratchStream();
    auto sendTo = [&](const PlayerEntry& row, NetReliability reliability, bool initial) {
        // A relayed peer is reached through the proxy: the message is wrapped in a 7-byte header
        // of marker, four address bytes and two port bytes, and sent to the proxy's address
        // instead.
        if (row.relayed)
        {
            std::vector<uint8_t> buffer;
            buffer.reserve(stream.GetNumberOfBytesUsed() + 7);
            buffer.push_back(kNetProxyRelay);
            uint8_t octets[4];
            row.address.Octets(octets);
            buffer.insert(buffer.end(), octets, octets + 4);
            // The port goes low byte first: 25000 is 0x61A8, so A8 is written and then 61.
            buffer.push_back(uint8_t(row.address.port & 0xFF));
            buffer.push_back(uint8_t(row.address.port >> 8));
            buffer.insert(buffer.end(), stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
            manager.NetworkLog(kNetLogDetail, std::string(initial ? "Sending initial state relay message through proxy, destination is "
                                                                  : "Sending state update relay message through proxy, destination is ") +
                                                  row.address.ToString());
            if (!manager.GetPeer()->Send(buffer.data(), buffer.size(), kNetHighPriority, reliability, 0, manager.GetProxyAddress()))
                LOG_AT(initial ? "Failed to send relayed initial update" : "Failed to send relayed state update", kError, GetInstanceID());
        }
        else if (!manager.GetPeer()->Send(stream, kNetHighPriority, reliability, 0, row.address))
            LOG_AT(initial ? "Failed to send initial update" : "Failed to send state update", kError, GetInstanceID());
    };
    // Updates go before initials for two reasons: they need the old m_LastSentState, which the
    // initial branch replaces, and both branches pack into the same scratch stream, so one message
    // must be sent before the next overwrites it.
    if (!updates.empty())
    {
        std::vector<uint8_t> next;
        next.reserve(m_LastSentState.size());
        const bool changed = delta ? PackState(stream, &next, &m_LastSentState, kNetStateUpdate)
                                   : PackState(stream, nullptr, nullptr, kNetStateUpdate);
        // When nothing changed, no message goes out and the base stays as it is, matching what the
        // peers still hold.
        if (changed)
        {
            for (const PlayerEntry* row : updates)
                sendTo(*row, delta ? kNetReliableOrdered : kNetUnreliableSequenced, false);
            manager.NetworkLog(kNetLogDetail, Format("Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off", m_ViewID.ToString()));
            m_LastSentState.swap(next);
        }
    }
    if (!initials.empty())
    {
        std::vector<uint8_t> next;
        next.reserve(m_LastSentState.size());
        // The change flag is ignored here: a peer without a state needs one even if the object has
        // not moved. Passing no previous state makes the packer write it in full.
        if (delta)
            PackState(stream, &next, nullptr, kNetStateUpdateInitial);
        else
            PackState(stream, nullptr, nullptr, kNetStateUpdateInitial);
        // Reliable in both modes, since nothing repeats the initial message once the peer is
        // marked as having it.
        for (const PlayerEntry* row : initials)
            sendTo(*row, kNetReliableOrdered, true);
        manager.NetworkLog(kNetLogDetail, Format("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off", m_ViewID.ToString()));
        // The full state becomes the base, so the next delta is made against what the new peers
        // hold. Without delta mode, next is empty and this just clears the base.
        m_LastSentState.swap(next);
    }
}

// Expects the stream to stand just behind the view ID, at the start of the state.
void NetworkView::UnpackState(NetBitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    NetworkManager& manager = GetNetworkManager();
    if (messageID == kNetStateUpdateInitial)
    {
        m_InitialStateReceived = true;
        // An initial state was packed without a base, so it must be read without one as well.
        m_LastReceivedState.clear();
    }
    else if (!m_InitialStateReceived && m_StateSynchronization == 1)
    {
        // A delta cannot be applied without its base, so it is dropped. Outside delta mode each
        // message is complete and is accepted even if no initial state came first.
        LOG_AT("Received state update for view ID " + m_ViewID.ToString() + " but no initial state has ever been sent. Ignoring message.\n", kError, GetInstanceID());
        return;
    }
    const bool delta = m_StateSynchronization == 1;
    std::vector<uint8_t> next;
    bool ok = true;
    if (delta)
    {
        next.reserve(m_LastReceivedState.size());
        StatePacker packer(stream, &next, m_LastReceivedState.empty() ? nullptr : m_LastReceivedState.data(),
                           int(m_LastReceivedState.size()), true);
        // The result is not used when reading; whether the stream held enough data is asked of the
        // packer afterwards.
        SerializeObserved(packer, info, false);
        next.resize(size_t(packer.GetNewLength()));
        ok = packer.IsOk();
    }
    else
    {
        StatePacker packer(stream, true);
        SerializeObserved(packer, info, false);
        ok = packer.IsOk();
    }
    // A state cut short changed nothing: the delta base stays what it was.
    if (!ok)
    {
        manager.NetworkLog(kNetLogError, "Network: dropped a state update cut short for view ID " + m_ViewID.ToString() + ".");
        return;
    }
    manager.NetworkLog(kNetLogDetail, "Received state update for view ID " + m_ViewID.ToString() + "\n");
    // Keeps the receiver's base in step with the sender's m_LastSentState, ready for the next
    // delta.
    m_LastReceivedState.swap(next);
}

// A function-local static is built on first use, so names can be added even during the start-up of
// other static objects.
std::set<std::string>& NetworkView::ScriptRPCNames()
{
    static std::set<std::string> names;
    return names;
}

void NetworkView::RegisterScriptRPCName(const char* name)
{
    // Scripts may be read before the network manager exists: the manager
    // registers every name seen so far when it is made.
    ScriptRPCNames().insert(name);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterRPC(name, &NetworkView::ReceiveScriptRPC);
}

// Reads view ID, three mode bits and, in mode 3, a relay bit with an optional target, in that
// order; what remains are the arguments. The call is then either passed on to one player or run on
// the view's game object.
void NetworkView::ReceiveScriptRPC(const NetRPCParameters& call)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // The stream holds whole bytes: only the sender's bits count.
    NetBitStream params;
    params.WriteBits(call.input, call.numberOfBitsOfData, false);
    NetworkViewID viewID;
    if (!viewID.Read(params))
    {
        // Read as "no view" it would reach whichever view has no ID yet.
        manager->NetworkLog(kNetLogError, std::string("Network: dropped RPC '") + call.functionName + "' from " + call.sender.ToString() +
                                              ": its view ID cannot be read.");
        return;
    }
    uint8_t modeBits = 0;
    params.ReadBits(&modeBits, 3);
    // The low two bits are the mode and the third is a separate flag: 6 (binary 110) gives mode 2
    // with the flag set. modeBits itself is kept whole, because relaying and buffering need the
    // flag too.
    const int mode = modeBits & 3;
    manager->NetworkLog(kNetLogDetail, std::string("Received RPC '") + call.functionName + "'- mode " + std::to_string(mode) +
                                           " - sender " + call.sender.ToString());
    if (mode == 3)
    {
        bool relay = false;
        params.ReadBit(relay);
        if (relay)
        {
            int32_t target = 0;
            if (!params.ReadI32(target))
            {
                manager->NetworkLog(kNetLogError, std::string("Network: dropped RPC '") + call.functionName + "' whose relay target is cut short.");
                return;
            }
            // Rebuilds the message without the target and with the relay bit off, so the final
            // receiver runs the call instead of relaying it again.
            NetBitStream relayed;
            viewID.Write(relayed);
            relayed.WriteBits(&modeBits, 3);
            relayed.WriteBit(false);
            // The rest, copied bit for bit.
            while (params.GetNumberOfUnreadBits() > 0)
            {
                bool bit = false;
                params.ReadBit(bit);
                relayed.WriteBit(bit);
            }
            manager->RelayRPCToPlayer(call.functionName, relayed, target);
            return;
        }
    }
    NetworkView* view = manager->FindView(viewID);
    if (view == nullptr)
    {
        manager->NetworkLog(kNetLogError, std::string("Could't invoke RPC function '") + call.functionName + "' because the networkView '" +
                                              viewID.ToString() + "' doesn't exist");
        return;
    }
    // Checked before relaying and buffering, so a call from a sender whose group is disabled is
    // neither passed on nor stored.
    if (!manager->IsReceiveGroupEnabled(call.sender, view->GetGroup()))
    {
        manager->NetworkLog(kNetLogInfo, std::string("RPC ") + call.functionName + " is ignored since the group of the network view is disabled.");
        return;
    }
    // The arguments start at this offset. It is restored after the relay and buffer step so that
    // the invoker reads from the first argument.
    const size_t after = params.GetReadOffset();
    manager->HandleRelayAndBuffer(call.functionName, modeBits, viewID, view->GetGroup(), call.remoteTimestamp, call.sender, call.input,
                                  call.numberOfBitsOfData);
    params.SetReadOffset(after);
    RPCInvoker* invoker = GetRPCInvoker();
    Vexel::GameObject* go = view->GetGameObjectPtr();
    if (invoker && go)
        invoker->InvokeRPCOnGameObject(*go, call.functionName, params, call.sender, viewID, call.remoteTimestamp, view);
}

IMPLEMENT_CLASS_HAS_INIT(NetworkView)
IMPLEMENT_OBJECT_SERIALIZE(NetworkView)
