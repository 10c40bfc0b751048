// Views, the wire protocol, relay and buffer, and network instantiate: two
// managers over the kit on 127.0.0.1 in one process (each manager's views
// are made and run while it sits in the context slot), and hostile packets
// through an in-memory peer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/Kit/MemoryNetPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RPCInvoker.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

namespace
{
    // Records arriving RPCs instead of running scripts.
    struct RecordingInvoker : RPCInvoker
    {
        struct Call
        {
            std::string object;
            std::string name;
            std::vector<uint8_t> bits;
            int sender;
        };
        std::vector<Call> calls;
        int instantiated = 0;
        // The sender is resolved through the manager in the context slot, so the recorded number
        // is the player ID by which the receiving manager knows it. The loop drains what is left
        // in the stream into one element per bit, which lets a test compare script arguments
        // exactly.
        void InvokeRPCOnGameObject(Vexel::GameObject& go, const char* name, NetBitStream& parameters, const NetAddress& sender,
                                   const NetworkViewID&, uint64_t, Object*) override
        {
            Call c{go.GetName(), name, {}, GetNetworkManager().FindPlayerID(sender)};
            bool bit;
            while (parameters.ReadBit(bit))
                c.bits.push_back(bit);
            calls.push_back(c);
        }
        void CallOnNetworkInstantiate(Vexel::Component&, const NetAddress&, uint64_t) override { ++instantiated; }
    };

    // Fake time for the TwoPeers managers. It moves only in Pump, by 0.1 a poll, so a test that
    // does not pump sees time stand still.
    double gNow = 100.0;
    double Clock() { return gNow; }

    // Builds an object whose view observes its own Transform. The view registers with the manager
    // in the context slot, so that manager must be put there first, as Make does. A sync of 0 puts
    // the view on the unsynced list, 1 on the synced one.
    Vexel::GameObject* ViewObject(const char* name, const NetworkViewID& id, int sync = 1)
    {
        Vexel::GameObject* go = CreateGameObject(name, "Transform", nullptr);
        NetworkView* view = static_cast<NetworkView*>(AddComponent(*go, ClassID_NetworkView));
        view->SetStateSynchronization(sync);
        view->SetObserved(go->QueryComponent<Transform>());
        view->SetViewID(id);
        // Re-register with the list its synchronization picks.
        view->UnregisterFromUpdateManagers();
        view->RegisterWithUpdateManagers();
        return go;
    }

    NetworkView* ViewOf(Vexel::GameObject* go) { return go->QueryComponent<NetworkView>(); }

    // Children go with their parents: destroy only what still exists.
    void DestroyMade(const std::vector<Vexel::GameObject*>& made)
    {
        // Instance IDs are collected before anything is destroyed, because destroying a parent
        // also destroys its children and leaves their pointers dangling. An ID that no longer
        // resolves is skipped, so an object listed twice does no harm. Each pointer must still be
        // live on entry: a test that destroys objects itself has to take them off the list first.
        std::vector<int> ids;
        for (Vexel::GameObject* go : made)
            ids.push_back(go->GetInstanceID());
        for (int id : ids)
            if (Object* o = FindObjectByInstanceID(id))
                DestroyObjectImmediate(o);
    }

    // Runs a server and a client, and at times a second client, over loopback. The managers share
    // the invoker, the clock and the one context slot, so code that touches a manager's views
    // calls Use with that manager first.
    struct TwoPeers : ::testing::Test
    {
        NetworkManager* server = nullptr;
        NetworkManager* client = nullptr;
        NetworkManager* third = nullptr;  // a second client, made by the tests that need one
        RecordingInvoker invoker;
        std::vector<Vexel::GameObject*> made;

        void SetUp() override
        {
            // The invoker and the clock are in place before the managers exist. Port 0 leaves the
            // choice of port to the system, and Join asks the server which one it got.
            RegisterEngineClassesOnce();
            SetRPCInvoker(&invoker);
            NetworkManager::SetRealtimeClock(&Clock);
            server = CreateObjectFromCode<NetworkManager>();
            client = CreateObjectFromCode<NetworkManager>();
            ASSERT_TRUE(server->StartServer(0, 4));
        }
        void TearDown() override
        {
            // Objects go while their managers still live, and the slot is emptied before the
            // managers are destroyed so that it does not point at a dead one. The invoker is a
            // member of this fixture, so the global pointer to it must be cleared before the
            // fixture ends.
            DestroyMade(made);
            SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
            if (third)
                DestroySingleObject(third);
            DestroySingleObject(client);
            DestroySingleObject(server);
            NetworkManager::SetRealtimeClock(nullptr);
            SetRPCInvoker(nullptr);
        }
        void Use(NetworkManager* m) { SetManagerInContext(ManagerContext::kNetworkManager, m); }
        Vexel::GameObject* Make(NetworkManager* m, const char* name, const NetworkViewID& id, int sync = 1)
        {
            Use(m);
            made.push_back(ViewObject(name, id, sync));
            return made.back();
        }
        // Both updates, each with its manager in the slot, until done.
        bool Pump(const std::function<bool()>& done, int polls = 300)
        {
            // The default 300 polls give up after 30 units of fake time and at least 0.9 seconds
            // of real sleep, which leaves the sockets time to deliver. The condition is tested
            // after every manager has run. On return the slot holds the last manager updated, the
            // client or the third, so a caller that goes on with the server must call Use(server)
            // again.
            for (int i = 0; i < polls; ++i)
            {
                gNow += 0.1;
                Use(server);
                server->NetworkUpdate();
                Use(client);
                client->NetworkUpdate();
                if (third)
                {
                    Use(third);
                    third->NetworkUpdate();
                }
                if (done())
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            return false;
        }
        void Join()
        {
            // Waits for both ends: the client must see itself connected and the server must count
            // it. The count has to be exactly 1, so a second client may connect only after Join.
            Use(client);
            ASSERT_EQ(client->ConnectToServer("127.0.0.1", server->GetOwnPort(), ""), 0);
            ASSERT_TRUE(Pump([&] { return client->IsClient() && server->GetPlayerCount() == 1; }));
        }
    };
}

TEST_F(TwoPeers, AServerViewsStateReachesAJoinerAsInitialThenUpdates)
{
    // Both Mover objects carry scene ID 1, which pairs them across the connection. They are
    // registered with different managers, so the counts below see just the server's two views.
    Vexel::GameObject* mover = Make(server, "Mover", NetworkViewID::MakeSceneID(1));
    Vexel::GameObject* quiet = Make(server, "Quiet", NetworkViewID::MakeSceneID(2), 0);
    Vexel::GameObject* copy = Make(client, "Mover", NetworkViewID::MakeSceneID(1));
    EXPECT_EQ(server->GetSyncedViewCount(), 1u);
    EXPECT_EQ(server->GetUnsyncedViewCount(), 1u);
    (void)quiet;
    Join();
    Transform* source = mover->QueryComponent<Transform>();
    Transform* target = copy->QueryComponent<Transform>();
    // Each step waits for a new x value, so an older packet cannot satisfy it: step 2 passes only
    // once (2, 2, 3) has arrived.
    for (int step = 1; step <= 3; ++step)
    {
        Use(server);
        source->SetLocalPosition(Vector3f(float(step), 2, 3));
        ASSERT_TRUE(Pump([&] { return target->GetLocalPosition() == Vector3f(float(step), 2, 3); })) << step;
    }
    EXPECT_TRUE(ViewOf(copy)->GetInitialStateReceived());
    // The client owns nothing here and sends no state back.
    EXPECT_EQ(source->GetLocalPosition(), Vector3f(3, 2, 3));
}

namespace
{
    AnimationClip* TwoKeyClip(const char* name, float end)
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName(name);
        clip->GetFloatCurves().resize(1);
        Keyframe keys[] = {Keyframe(0.0F, 0.0F), Keyframe(end, 1.0F)};
        clip->GetFloatCurves()[0].curve.Assign(keys, keys + 2);
        clip->WakeUp(0);
        return clip;
    }

    // Points the object's view at the new Animation in place of the Transform that ViewObject
    // chose. The object must already have a view, since the lookup's result is used unchecked.
    Animation* ObserveAnimation(Vexel::GameObject& go, const std::vector<AnimationClip*>& clips)
    {
        Animation* animation = static_cast<Animation*>(AddComponent(go, ClassID_Animation));
        std::vector<PPtr<AnimationClip>> refs(clips.begin(), clips.end());
        animation->SetClips(refs);
        go.QueryComponent<NetworkView>()->SetObserved(animation);
        return animation;
    }
}

// An observed animation sends each state's enabled flag, weight and time;
// the joiner's states (the same clips, in the same order) take them.
TEST_F(TwoPeers, AnObservedAnimationsStatesReachAJoiner)
{
    std::vector<AnimationClip*> clips = {TwoKeyClip("walk", 1.0F), TwoKeyClip("run", 2.0F)};
    Vexel::GameObject* dancer = Make(server, "Dancer", NetworkViewID::MakeSceneID(1));
    Vexel::GameObject* copy = Make(client, "Dancer", NetworkViewID::MakeSceneID(1));
    Animation* source = ObserveAnimation(*dancer, clips);
    Animation* target = ObserveAnimation(*copy, clips);
    Use(server);
    AnimationState* walk = source->GetState("walk");
    ASSERT_NE(walk, nullptr);
    // 0.75, 0.5 and the later 1.25 are exact in binary floating point, so they can be compared for
    // equality after their trip through a packet.
    walk->SetEnabled(true);
    walk->SetWeight(0.75F);
    walk->SetTime(0.5F);
    Join();
    AnimationState* seenWalk = target->GetState("walk");
    AnimationState* seenRun = target->GetState("run");
    ASSERT_NE(seenWalk, nullptr);
    ASSERT_TRUE(Pump([&] { return seenWalk->GetEnabled() && seenWalk->GetWeight() == 0.75F; }));
    EXPECT_DOUBLE_EQ(seenWalk->GetTime(), 0.5);
    EXPECT_FALSE(seenRun->GetEnabled());

    // A later change of one state follows as an update.
    Use(server);
    source->GetState("run")->SetEnabled(true);
    source->GetState("run")->SetTime(1.25F);
    ASSERT_TRUE(Pump([&] { return seenRun->GetEnabled(); }));
    EXPECT_DOUBLE_EQ(seenRun->GetTime(), 1.25);
    // The states keep their clips: the animations go first.
    DestroyMade(made);
    // TearDown calls DestroyMade again, which would read the dead pointers if they stayed listed.
    made.clear();
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
}

TEST_F(TwoPeers, BufferedRPCsReachAJoinerInOrderAndRemoveRPCDropsThem)
{
    Vexel::GameObject* go = Make(server, "Target", NetworkViewID::MakeSceneID(5));
    Make(client, "Target", NetworkViewID::MakeSceneID(5));
    Use(server);
    NetBitStream first, second, third;
    first.WriteI32(1);
    second.WriteI32(2);
    third.WriteI32(3);
    // Sent to nobody yet, but buffered for whoever joins.
    ASSERT_TRUE(server->SendRPC(*ViewOf(go), "Hit", kRPCOthers, true, -1, &first));
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    ASSERT_TRUE(server->SendRPC(*ViewOf(go), "Hit", kRPCOthers, true, -1, &second));
    ASSERT_TRUE(server->SendRPC(*ViewOf(go), "Gone", kRPCOthers, true, -1, &third));
    EXPECT_EQ(server->GetRPCBuffer().size(), 3u);
    // Register the names the scripts would have.
    for (NetworkManager* m : {server, client})
        for (const char* name : {"Hit", "Gone"})
            m->RegisterRPC(name, &NetworkView::ReceiveScriptRPC);
    NetBitStream none;
    Use(server);
    // Player 0 is the server, the empty view ID matches every view and the full mask every group,
    // so all three entries go. The two calls sent next refill the buffer while nobody is
    // connected, and they are what the joiner must receive.
    ASSERT_EQ(server->RemoveRPC(0, NetworkViewID(), 0xFFFFFFFFu), 3);
    server->SendRPC(*ViewOf(go), "Hit", kRPCOthers, true, -1, &first);
    server->SendRPC(*ViewOf(go), "Hit", kRPCOthers, true, -1, &second);
    invoker.calls.clear();
    Join();
    ASSERT_TRUE(Pump([&] { return invoker.calls.size() >= 2; }));
    ASSERT_EQ(invoker.calls.size(), 2u);
    EXPECT_EQ(invoker.calls[0].name, "Hit");
    EXPECT_EQ(invoker.calls[0].sender, 0);
    // The number 2 as 32 bits, most significant first: thirty zeros, then 1, 0. The first buffered
    // call carries 1 and ends in 0, 1, so this comparison also fixes the order.
    const std::vector<uint8_t> two = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(invoker.calls[1].bits, two);
}

namespace
{
    // A network prefab: a ship with a turret, a view on each, under GUID 7.
    Vexel::GameObject* MakeShipPrefab(std::vector<Vexel::GameObject*>& made, std::initializer_list<NetworkManager*> managers)
    {
        // The prefab and then the turret are appended to `made`, so a caller that starts with an
        // empty list finds the turret at index 1. Parenting the turret lets one Instantiate clone
        // both objects and both views. Each manager gets the same GUID table, since a receiver has
        // to find the prefab in its own table.
        Vexel::GameObject* prefab = CreateGameObject("Ship", "Transform", nullptr);
        made.push_back(prefab);
        AddComponent(*prefab, ClassID_NetworkView);
        Vexel::GameObject* child = CreateGameObject("Turret", "Transform", nullptr);
        made.push_back(child);
        AddComponent(*child, ClassID_NetworkView);
        child->QueryComponent<Transform>()->SetParent(prefab->QueryComponent<Transform>());
        // A prefab is an asset, not part of the running scene: its views send nothing.
        ViewOf(prefab)->UnregisterFromUpdateManagers();
        ViewOf(child)->UnregisterFromUpdateManagers();
        NetworkManager::AssetToPrefab table;
        NetworkAssetGUID guid;
        guid.data[0] = 7;
        table[guid] = prefab;
        for (NetworkManager* m : managers)
        {
            m->SetAssetToPrefab(table);
            m->WakeUp(0);
        }
        return prefab;
    }
}

TEST_F(TwoPeers, AClientsInstantiateAndDestroyReachTheOtherClient)
{
    // The third manager must exist before the prefab is made so that it gets the GUID table too.
    // It connects after Join, whose wait expects a single player.
    third = CreateObjectFromCode<NetworkManager>();
    Vexel::GameObject* prefab = MakeShipPrefab(made, {server, client, third});
    Join();
    Use(third);
    ASSERT_EQ(third->ConnectToServer("127.0.0.1", server->GetOwnPort(), ""), 0);
    ASSERT_TRUE(Pump([&] { return third->IsClient() && server->GetPlayerCount() == 2; }));

    // The first client makes a ship: the server and the other client get it.
    Use(client);
    // The client must be in the slot here, because the clone's views register with the slot's
    // manager. Their IDs come from the client's own batches, which is why the client is the owner
    // checked below.
    Object* clone = client->Instantiate(*prefab, Vector3f(4, 5, 6), Quaternionf(0, 0, 0, 1), 0);
    ASSERT_NE(clone, nullptr);
    // The clone and its copies are destroyed by the test itself: the list of
    // what tear-down destroys goes back to this length once they are gone.
    const size_t madeBeforeTheClone = made.size();
    made.push_back(static_cast<Vexel::GameObject*>(clone));
    const NetworkViewID id = ViewOf(static_cast<Vexel::GameObject*>(clone))->GetViewID();
    EXPECT_EQ(client->GetViewIDOwner(id), client->GetOwnPlayerID());
    // Every peer's copy lives in this one process: count the views with the
    // ID. The prefab's own views are not copies.
    const Vexel::GameObject* prefabTurret = made[1];
    // Collects the ship's root views across all managers. Turret views have an ID of their own and
    // do not match, so three results mean the clone, the server's copy and the third manager's
    // copy.
    auto copies = [&] {
        std::vector<SInt32> ids;
        Object::FindAllDerivedObjects(ClassID_NetworkView, &ids);
        std::vector<NetworkView*> found;
        for (SInt32 instance : ids)
            if (NetworkView* v = dynamic_vexel_cast<NetworkView>(FindObjectByInstanceID(instance)))
                if (v->GetViewID() == id && v->GetGameObjectPtr() != prefab && v->GetGameObjectPtr() != prefabTurret)
                    found.push_back(v);
        return found;
    };
    ASSERT_TRUE(Pump([&] { return copies().size() == 3; }));
    for (NetworkView* v : copies())
    {
        made.push_back(v->GetGameObjectPtr());
        EXPECT_EQ(v->GetGameObject().QueryComponent<Transform>()->GetWorldPosition(), Vector3f(4, 5, 6));
    }
    // The server buffered it once, for later joiners.
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server->GetRPCBuffer()[0].name, "__RPCNetworkInstantiate");
    // The entry is filed under the client that made the call, not under the server that stores it.
    EXPECT_EQ(server->GetRPCBuffer()[0].playerID, client->GetOwnPlayerID());

    // Its destroy reaches both; nobody is left looking for a view it never had.
    LogCapture log;
    Use(client);
    client->NetworkDestroy(*ViewOf(static_cast<Vexel::GameObject*>(clone)));
    const bool allGone = Pump([&] { return copies().empty(); });
    // All three ships are gone, but `made` still has their pointers. It is cut back before the
    // ASSERT can leave the test, since TearDown reads every pointer in it.
    if (allGone)
        made.resize(madeBeforeTheClone);
    ASSERT_TRUE(allGone);
    EXPECT_FALSE(log.Contains("could not be located"));
    EXPECT_FALSE(log.Contains("not found during lookup"));
}

TEST_F(TwoPeers, InstantiateMakesTheSameViewsOnTheClient)
{
    Use(server);
    Vexel::GameObject* prefab = CreateGameObject("Ship", "Transform", nullptr);
    made.push_back(prefab);
    AddComponent(*prefab, ClassID_NetworkView);
    Vexel::GameObject* child = CreateGameObject("Turret", "Transform", nullptr);
    made.push_back(child);
    AddComponent(*child, ClassID_NetworkView);
    child->QueryComponent<Transform>()->SetParent(prefab->QueryComponent<Transform>());
    // A prefab is an asset, not part of the running scene: its views send nothing.
    ViewOf(prefab)->UnregisterFromUpdateManagers();
    ViewOf(child)->UnregisterFromUpdateManagers();
    NetworkManager::AssetToPrefab table;
    NetworkAssetGUID guid;
    guid.data[0] = 7;
    table[guid] = prefab;
    for (NetworkManager* m : {server, client})
    {
        m->SetAssetToPrefab(table);
        m->WakeUp(0);
    }
    Join();
    Use(server);
    Object* clone = server->Instantiate(*prefab, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), 0);
    ASSERT_NE(clone, nullptr);
    made.push_back(static_cast<Vexel::GameObject*>(clone));
    const NetworkViewID first = ViewOf(static_cast<Vexel::GameObject*>(clone))->GetViewID();
    EXPECT_EQ(first.m_Type, 0u);
    EXPECT_EQ(server->GetViewIDOwner(first), 0);
    // The two synced views are the ship's and the turret's; the prefab's own views were
    // unregistered and do not count.
    ASSERT_TRUE(Pump([&] { return client->GetSyncedViewCount() >= 2; }));
    Use(client);
    NetworkView* copy = client->FindView(first);
    ASSERT_NE(copy, nullptr);
    made.push_back(copy->GetGameObjectPtr());
    EXPECT_EQ(copy->GetGameObject().QueryComponent<Transform>()->GetWorldPosition(), Vector3f(1, 2, 3));
    // The turret's view takes the ID right after the ship's. Finding first + 1 on the client shows
    // that the child was rebuilt there with its matching ID.
    NetworkViewID second = first;
    second.m_ID += 1;
    EXPECT_NE(client->FindView(second), nullptr);
}

namespace
{
    NetPeer* MakeMemoryPeer() { return new MemoryNetPeer(); }

    std::vector<uint8_t> Bytes(const NetBitStream& s) { return {s.GetData(), s.GetData() + s.GetNumberOfBytesUsed()}; }

    // A server on an in-memory peer: a test hands it any bytes from any address and looks in
    // `peer->sent` for what it sent. One player, `client`, has joined and one scene view exists.
    // `proxy` is just an address until a test makes the manager use it.
    struct HostileServer : ::testing::Test
    {
        NetworkManager* manager = nullptr;
        MemoryNetPeer* peer = nullptr;
        RecordingInvoker invoker;
        const NetAddress client = MakeNetAddress("127.0.0.1", 5001);
        const NetAddress proxy = MakeNetAddress("127.0.0.1", 10746);
        std::vector<Vexel::GameObject*> made;

        void SetUp() override
        {
            // The view needs the manager in the slot, which StartServer sees to, so it is made
            // afterwards. `sent` is cleared last so that tests count only the packets they cause.
            StartServer();
            Inject({kNetClientInit, 0, 0, 0, 1}, client);
            made.push_back(ViewObject("Scene", NetworkViewID::MakeSceneID(1)));
            peer->sent.clear();
        }
        void StartServer()
        {
            RegisterEngineClassesOnce();
            SetRPCInvoker(&invoker);
            // The factory is in place only while this manager is created and is reset at once, so
            // that managers made later do not get a memory peer. The fixture borrows the peer
            // pointer from the manager and does not delete it.
            SetNetPeerFactory(&MakeMemoryPeer);
            manager = CreateObjectFromCode<NetworkManager>();
            SetNetPeerFactory(nullptr);
            peer = static_cast<MemoryNetPeer*>(manager->GetPeer());
            SetManagerInContext(ManagerContext::kNetworkManager, manager);
            ASSERT_TRUE(manager->StartServer(0, 8));
        }
        void TearDown() override
        {
            DestroyMade(made);
            SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
            DestroySingleObject(manager);
            SetRPCInvoker(nullptr);
        }
        // One NetworkUpdate handles the queued packet before this returns, so a test can check the
        // outcome on the next line without waiting.
        void Inject(const std::vector<uint8_t>& bytes, const NetAddress& from)
        {
            peer->Inject(bytes, from);
            manager->NetworkUpdate();
        }
        void ExpectUnchanged()
        {
            EXPECT_EQ(manager->GetRole(), 1);
            EXPECT_EQ(manager->GetPlayerCount(), 1);
        }
    };
}

TEST_F(HostileServer, MalformedPacketsAreReportedAndChangeNothing)
{
    LogCapture log;
    NetBitStream init;
    init.WriteU8(kNetServerInitReply);
    for (uint32_t w : {1u, 0u, 2u, 50u, 1u, 9u})
        init.WriteU32(w);
    NetBitStream state;
    state.WriteU8(kNetStateUpdate);
    NetworkViewID::MakeSceneID(1).Write(state);
    NetBitStream unknownView;
    unknownView.WriteU8(kNetStateUpdateInitial);
    NetworkViewID::MakeSceneID(77).Write(unknownView);
    unknownView.WriteU32(0);
    // The byte 0x04 opens a short view ID, which takes 16 bits, so that packet ends halfway
    // through it. The empty packet lacks even a type byte.
    const std::vector<uint8_t> hostile[] = {
        {},
        Bytes(init),                               // 129 sent to a server
        {kNetStateUpdate, 0x04},                   // 127 cut inside its view ID
        Bytes(state),                              // 127 cut after its view ID
        Bytes(unknownView),                        // 128 for an unknown view
        {kNetRemoveRPCs, 0, 0},                    // 130 cut short
        {200},                                     // an ID nobody handles
    };
    for (const auto& bytes : hostile)
    {
        Inject(bytes, client);
        ExpectUnchanged();
    }
    EXPECT_TRUE(log.Contains("dropped a server init reply"));
    EXPECT_TRUE(log.Contains("cut short before its view ID"));
    EXPECT_TRUE(log.Contains("but the NetworkView doesn't exist"));
    EXPECT_TRUE(log.Contains("Unhandled message 200"));
    // 131 twice from one address adds one row.
    Inject({kNetClientInit, 0, 0, 0, 1}, client);
    ExpectUnchanged();
}

namespace
{
    // A server that makes its objects before anyone joins: the first view
    // IDs handed out are its own.
    struct ServerAlone : HostileServer
    {
        // Unlike the base fixture this joins no player, so a test injects the client init itself
        // when it needs one.
        void SetUp() override
        {
            StartServer();
            made.push_back(ViewObject("Scene", NetworkViewID::MakeSceneID(1)));
        }
    };
}

TEST_F(ServerAlone, TheFirstInstantiatedObjectIsNeverTakenForNoView)
{
    Vexel::GameObject* prefab = MakeShipPrefab(made, {manager});
    Vexel::GameObject* ship = static_cast<Vexel::GameObject*>(manager->Instantiate(*prefab, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0));
    ASSERT_NE(ship, nullptr);
    made.push_back(ship);
    const NetworkViewID id = ViewOf(ship)->GetViewID();
    // The first ID of batch 0 equals the empty ID. If the ship got it, a removal by view, as
    // further down, would take it for no view and match every entry.
    EXPECT_NE(id, NetworkViewID());
    Inject({kNetClientInit, 0, 0, 0, 1}, client);

    // An RPC whose parameters end inside its view ID is refused, not run on the ship.
    manager->RegisterRPC("Hit", &NetworkView::ReceiveScriptRPC);
    NetBitStream cut;
    // 0x40 is 01000000: the short allocated header and 6 of the 14 ID bits. With the rest padded
    // by zeros it would read as 0x40 0x00, the packed form of no view.
    cut.WriteU8(0x40);
    NetBitStream packet;
    ASSERT_TRUE(NetPeer::WriteRPCPacket(packet, "Hit", &cut, nullptr));
    LogCapture log;
    Inject(Bytes(packet), client);
    EXPECT_TRUE(invoker.calls.empty());
    EXPECT_TRUE(log.Contains("dropped RPC 'Hit'"));
    EXPECT_TRUE(log.Contains("its view ID cannot be read"));

    // Buffered: the ship's instantiate, a call on the ship and one on the
    // scene's view. Removing the ship's calls leaves the other two.
    NetBitStream argument;
    argument.WriteI32(1);
    ASSERT_TRUE(manager->SendRPC(*ViewOf(ship), "Hit", kRPCOthers, true, -1, &argument));
    ASSERT_TRUE(manager->SendRPC(*ViewOf(made[0]), "Hit", kRPCOthers, true, -1, &argument));
    ASSERT_EQ(manager->GetRPCBuffer().size(), 3u);
    // The player is left open with -1, so the view ID alone selects. The instantiate entry stays
    // although it created this very view: it is not filed under the view's ID, and a later joiner
    // needs it to get the ship.
    EXPECT_EQ(manager->RemoveRPC(-1, id, 0xFFFFFFFFu), 1);
    ASSERT_EQ(manager->GetRPCBuffer().size(), 2u);
    EXPECT_EQ(manager->GetRPCBuffer()[0].name, "__RPCNetworkInstantiate");
    EXPECT_EQ(manager->GetRPCBuffer()[1].viewID, NetworkViewID::MakeSceneID(1));
}

TEST_F(HostileServer, StateFromAPeerThatDoesNotOwnTheViewIsDropped)
{
    LogCapture log;
    NetBitStream state;
    state.WriteU8(kNetStateUpdateInitial);
    NetworkViewID::MakeSceneID(1).Write(state);
    // 0x3F800000 is 1.0 as a float. Ten of them give the packet a real body, so applying it would
    // pull the position away from (5, 5, 5). The scene view belongs to the server, player 0, and
    // the packet comes from player 1.
    for (int i = 0; i < 10; ++i)
        state.WriteU32(0x3F800000u);
    Transform* t = made[0]->QueryComponent<Transform>();
    t->SetLocalPosition(Vector3f(5, 5, 5));
    Inject(Bytes(state), client);
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(5, 5, 5));
    EXPECT_TRUE(log.Contains("which does not own it"));
}

TEST_F(HostileServer, InstantiateCallsWithBadCountsCreateNothing)
{
    LogCapture log;
    // The stream ends right after the count: -1 is below any valid count, and 0x7FFFFFFF claims
    // far more IDs than the packet holds.
    for (int32_t n : {-1, 0x7FFFFFFF})
    {
        NetBitStream params;
        params.WriteI32(0);
        for (int w = 0; w < 4; ++w)
            params.WriteU32(0);
        params.WriteU8(255);
        for (int f = 0; f < 7; ++f)
            params.WriteFloat(0);
        params.WriteI32(n);
        EXPECT_EQ(manager->NetworkInstantiate(params, client, 0), nullptr);
    }
    EXPECT_EQ(log.Count("bad view ID count"), 2u);
    NetBitStream unknown;
    unknown.WriteI32(0);
    for (int w = 0; w < 4; ++w)
        unknown.WriteU32(9);
    unknown.WriteU8(200);
    for (int f = 0; f < 7; ++f)
        unknown.WriteFloat(0);
    // A count of 0 passes the count check, so this call gets as far as the asset lookup and fails
    // there.
    unknown.WriteI32(0);
    EXPECT_EQ(manager->NetworkInstantiate(unknown, client, 0), nullptr);
    EXPECT_TRUE(log.Contains("the asset couldn't be found in the project"));
}

namespace
{
    // The kit's RPC packet of an instantiate call for asset word 9 (which
    // no project here has) carrying `count` view IDs.
    std::vector<uint8_t> InstantiatePacket(int32_t count)
    {
        // The fields stand in the order NetworkInstantiate reads them, with the count directly
        // before the IDs. IDs from 500 up fit the short form here, so each adds two bytes.
        NetBitStream params;
        params.WriteI32(0);
        for (int w = 0; w < 4; ++w)
            params.WriteU32(9);
        params.WriteU8(255);
        for (int f = 0; f < 7; ++f)
            params.WriteFloat(0);
        params.WriteI32(count);
        for (int32_t i = 0; i < count; ++i)
            NetworkViewID::MakeAllocatedID(UInt32(500 + i)).Write(params);
        NetBitStream packet;
        NetPeer::WriteRPCPacket(packet, "__RPCNetworkInstantiate", &params, nullptr);
        return Bytes(packet);
    }

    // Counts allocations of one size while watched (the view-ID array of
    // an instantiate call has a size nothing else in the call asks for).
    std::atomic<size_t> gWatchedSize{0};
    std::atomic<int> gWatchedAllocations{0};
}

// Replaces the global allocator for the whole test program, so unrelated code depends on it too. A
// watched size of 0 means off, hence the check for size != 0. The counters are atomic because any
// thread may allocate; relaxed order is enough, as the numbers guard no other data.
void* operator new(size_t size)
{
    if (size != 0 && size == gWatchedSize.load(std::memory_order_relaxed))
        gWatchedAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, while operator new must return a non-null pointer even for size
    // 0, so one byte is asked for instead.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
// The memory came from malloc, so each form of delete, sized or not, has to end in free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

TEST_F(HostileServer, RefusedInstantiateCallsAreRelayedButNeverBuffered)
{
    // A second player is needed because the relay skips the sender. The packets caused by its join
    // are cleared so that the three relays can be counted.
    const NetAddress second = MakeNetAddress("127.0.0.1", 5002);
    Inject({kNetClientInit, 0, 0, 0, 1}, second);
    peer->sent.clear();
    LogCapture log;
    for (int i = 0; i < 3; ++i)
        Inject(InstantiatePacket(1), client);
    EXPECT_EQ(log.Count("the asset couldn't be found in the project"), 3u);
    EXPECT_TRUE(manager->GetRPCBuffer().empty());
    // The other player still hears of each call (mode 2, not the sender).
    ASSERT_EQ(peer->sent.size(), 3u);
    for (const auto& sent : peer->sent)
        EXPECT_EQ(sent.target, second);
}

TEST_F(HostileServer, InstantiateViewIDsStayOffTheHeapBelow2000Bytes)
{
    // 166 IDs take 1992 bytes, 167 take 2004.
    for (const auto& c : {std::make_pair(166, 0), std::make_pair(167, 1)})
    {
        // Each pair holds an ID count and the heap allocations expected for it; at 12 bytes an ID,
        // the limit of 2000 falls between 166 and 167. The watch ends before EXPECT_EQ, so nothing
        // the check allocates is counted.
        gWatchedAllocations = 0;
        gWatchedSize = size_t(c.first) * sizeof(NetworkViewID);
        Inject(InstantiatePacket(c.first), client);
        gWatchedSize = 0;
        EXPECT_EQ(gWatchedAllocations.load(), c.second) << c.first << " IDs";
    }
}

TEST_F(HostileServer, ProxyMessagesComeOnlyFromTheProxyThisServerUses)
{
    // 135 carrying a client init for a made-up client, and 136 granting port 7000.
    NetBitStream relayed;
    relayed.WriteU8(kNetProxyMessage);
    WriteNetAddress(relayed, MakeNetAddress("10.1.2.3", 4444));
    relayed.WriteU8(kNetClientInit);
    relayed.WriteI32(1);
    NetBitStream reply;
    reply.WriteU8(kNetProxyServerInit);
    reply.WriteI32(1);
    reply.WriteU16(7000);
    LogCapture log;
    // No proxy in use: from the player, and from where the proxy would be.
    for (const NetAddress& from : {client, proxy})
    {
        // Two senders with two messages each give the four refusals counted below. The second
        // sender has the very address the proxy will have, so here the setting decides and not the
        // address.
        Inject(Bytes(relayed), from);
        Inject(Bytes(reply), from);
    }
    ExpectUnchanged();
    EXPECT_EQ(manager->GetRelayPort(), 0);
    EXPECT_EQ(log.Count("it is not the proxy this server uses"), 4u);
    EXPECT_FALSE(log.Contains("Sending state update relay"));

    // With the proxy in use, the player still cannot speak for it.
    manager->SetUseProxy(true);
    manager->SetProxyAddress(proxy);
    Inject(Bytes(relayed), client);
    Inject(Bytes(reply), client);
    ExpectUnchanged();
    EXPECT_EQ(manager->GetRelayPort(), 0);
    EXPECT_EQ(log.Count("it is not the proxy this server uses"), 6u);
    // The proxy itself is heard.
    Inject(Bytes(reply), proxy);
    // The same bytes that were refused before now take effect, because both the setting and the
    // sender's address match.
    EXPECT_EQ(manager->GetRelayPort(), 7000);
    Inject(Bytes(relayed), proxy);
    ASSERT_EQ(manager->GetPlayerCount(), 2);
    EXPECT_TRUE(manager->GetPlayers()[1].relayed);
    // Even from the proxy, a 135 must hold its header and inner ID.
    Inject({kNetProxyMessage, 1, 2, 3, 4, 5, 6}, proxy);      // 7 bytes
    Inject({kNetProxyMessage, 1, 2, 3, 4, 5, 6, 27}, proxy);  // 8, with a time stamp that is not there
    EXPECT_EQ(log.Count("dropped a relayed message cut short"), 2u);
    EXPECT_EQ(manager->GetPlayerCount(), 2);
}

TEST_F(HostileServer, RelayGoesToOthersOnlyAndBufferingFollowsTheModeWord)
{
    const NetAddress second = MakeNetAddress("127.0.0.1", 5002);
    Inject({kNetClientInit, 0, 0, 0, 1}, second);
    ASSERT_EQ(manager->GetPlayerCount(), 2);
    peer->sent.clear();
    const uint8_t bits[] = {0xAB};
    // Calls the relay directly, as if an RPC from `client` had come in. kRPCOthers without
    // kRPCBuffered goes to the players other than the sender, here just `second`, and stores
    // nothing.
    manager->HandleRelayAndBuffer("Hit", kRPCOthers, NetworkViewID::MakeSceneID(1), 0, 5, client, bits, 8);
    ASSERT_EQ(peer->sent.size(), 1u);
    EXPECT_EQ(peer->sent[0].target, second);
    EXPECT_TRUE(manager->GetRPCBuffer().empty());
    peer->sent.clear();
    // The mode word has two separate parts: kRPCServer keeps the call from the other players,
    // while the kRPCBuffered bit still stores it, under the sender's player ID 1.
    manager->HandleRelayAndBuffer("Hit", kRPCServer | kRPCBuffered, NetworkViewID::MakeSceneID(1), 0, 5, client, bits, 8);
    EXPECT_TRUE(peer->sent.empty());
    ASSERT_EQ(manager->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(manager->GetRPCBuffer()[0].playerID, 1);
    manager->HandleRelayAndBuffer("Hit", kRPCPlayer, NetworkViewID::MakeSceneID(1), 0, 5, client, bits, 8);
    EXPECT_TRUE(peer->sent.empty());
    // A group the second player's mask lacks: nobody.
    manager->HandleRelayAndBuffer("Hit", kRPCAll, NetworkViewID::MakeSceneID(1), 32, 5, client, bits, 8);
    EXPECT_TRUE(peer->sent.empty());
    // Removal by view and player.
    EXPECT_EQ(manager->RemoveRPC(2, NetworkViewID(), 1), 0);
    EXPECT_EQ(manager->RemoveRPC(-1, NetworkViewID::MakeSceneID(9), 1), 0);
    EXPECT_EQ(manager->RemoveRPC(-1, NetworkViewID(), 1), 1);
}

TEST_F(HostileServer, ViewIDsScopesAndSceneIDRepair)
{
    NetworkView* view = ViewOf(made[0]);
    EXPECT_TRUE(view->GetScope(3));
    view->SetScope(3, false);
    EXPECT_FALSE(view->GetScope(3));
    EXPECT_FALSE(view->GetInitialStateSent(9));
    made.push_back(ViewObject("Other", NetworkViewID::MakeSceneID(1)));
    // Both objects now carry scene ID 1. Asked about 1 for the second view, the manager finds it
    // taken and answers 2; 4 is free and comes back as it is. Neither call claims an ID, so
    // NewSceneViewID still answers 2.
    EXPECT_EQ(manager->ValidateSceneViewID(ViewOf(made[1]), NetworkViewID::MakeSceneID(1)), NetworkViewID::MakeSceneID(2));
    EXPECT_EQ(manager->ValidateSceneViewID(ViewOf(made[1]), NetworkViewID::MakeSceneID(4)), NetworkViewID::MakeSceneID(4));
    EXPECT_EQ(manager->NewSceneViewID(), NetworkViewID::MakeSceneID(2));
}

TEST(ScriptRPCNames, AManagerMadeAfterTheScriptsKnowsTheirRPCs)
{
    RegisterEngineClassesOnce();
    // With the slot empty, the name can reach the manager made below only through what
    // RegisterScriptRPCName keeps apart from any manager.
    SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
    NetworkView::RegisterScriptRPCName("LateGreeting");
    NetworkManager* manager = CreateObjectFromCode<NetworkManager>();
    NetBitStream call;
    ASSERT_TRUE(NetPeer::WriteRPCPacket(call, "LateGreeting", nullptr, nullptr));
    LogCapture log;
    // Registered: the packet reaches the handler (which refuses it for its missing view ID) instead of "not registered".
    SetManagerInContext(ManagerContext::kNetworkManager, manager);
    EXPECT_EQ(manager->GetPeer()->ProcessRPCPacket(call.GetData(), call.GetNumberOfBytesUsed(), NetAddress()), nullptr);
    EXPECT_TRUE(log.Contains("dropped RPC 'LateGreeting'"));
    SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
    DestroySingleObject(manager);
}
