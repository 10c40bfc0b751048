// Arriving RPCs run on scripts in the embedded runtime: arguments unpacked
// from the parameter bits by the declared types, the message info filled
// from the call, and the search over a game object's scripts.
#include <gtest/gtest.h>

#include "Runtime/Network/Kit/MemoryNetPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "tests/Mono/ScriptComponentFixture.h"

inline namespace network_script_tests
{
    NetPeer* MakeMemoryPeer() { return new MemoryNetPeer(); }

    struct NetworkScripts : ::testing::Test, ScriptComponentFixture
    {
        NetworkManager* manager = nullptr;
        const NetAddress client = MakeNetAddress("127.0.0.1", 5001);

        void SetUp() override
        {
            SetNetPeerFactory(&MakeMemoryPeer);
            manager = CreateObjectFromCode<NetworkManager>();
            SetNetPeerFactory(nullptr);
            SetManagerInContext(ManagerContext::kNetworkManager, manager);
            // A server with one player, ID 1, at the client's address.
            ASSERT_TRUE(manager->StartServer(0, 4));
            static_cast<MemoryNetPeer*>(manager->GetPeer())->Inject({kNetClientInit, 0, 0, 0, 1}, client);
            manager->NetworkUpdate();
            ASSERT_EQ(manager->FindPlayerID(client), 1);
            TakeJournal();
        }
        void TearDown() override
        {
            SetManagerInContext(ManagerContext::kNetworkManager, nullptr);
            DestroySingleObject(manager);
        }

        std::string Call(Vexel::GameObject& go, const char* name, NetBitStream& params, const NetAddress& from,
                         uint64_t stamp = 1500)
        {
            InvokeRPCOnGameObject(go, name, params, from, NetworkViewID::MakeAllocatedID(7), stamp, nullptr);
            return TakeJournal();
        }
    };
}

TEST_F(NetworkScripts, AnRPCGetsItsArgumentsAndTheCallersInfo)
{
    EXPECT_TRUE(CheckScriptingValueLayouts(EngineImage(), "VexelEngine"));
    LogRecorder log;
    Vexel::GameObject* go = GameObject("Ship");
    AddScript(*go, "Target");
    NetBitStream params;
    params.WriteI32(42);
    params.WriteBit(true);  // left over: ignored
    EXPECT_EQ(Call(*go, "Hit", params, client), "Hit 42 from 1 at 1.5 AllocatedID: 7");
    NetBitStream none;
    EXPECT_EQ(Call(*go, "Info", none, MakeNetAddress("127.0.0.1", 9)), "Info -1");

    NetBitStream mixed;
    mixed.WriteBit(true);
    mixed.WriteFloat(2.5F);
    mixed.WriteString("hi");
    for (float f : {1.0F, 2.0F, 3.0F, 0.0F, 0.0F, 0.0F, 1.0F})
        mixed.WriteFloat(f);
    mixed.WriteI32(4);
    NetworkViewID::MakeSceneID(9).Write(mixed);
    mixed.WriteI32(3);
    mixed.WriteBytes("abc", 3);
    EXPECT_EQ(Call(*go, "Mixed", mixed, client), "Mixed True 2.5 hi 1/3 1 4 SceneID: 9 Level Prefix: 0 3");
    EXPECT_TRUE(log.Entries().empty());
}

// The arguments made while the parameters are unpacked are held where the
// collector sees them until the call: a collection set off by the next
// argument's allocation neither frees nor moves them (test_NetworkScripts_collections
// runs this with a small young generation, cleared as it is collected).
TEST_F(NetworkScripts, ArgumentsMadeWhileUnpackingOutliveCollections)
{
    LogRecorder log;
    Vexel::GameObject* go = GameObject("Ship");
    AddScript(*go, "Target");
    for (int i = 0; i < 3000; ++i)
    {
        NetBitStream pair;
        pair.WriteString("first");
        pair.WriteString("second");
        pair.WriteI32(2);
        pair.WriteBytes("ab", 2);
        EXPECT_EQ(Call(*go, "Pair", pair, client), "Pair first second 2");
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(NetworkScripts, MismatchedOrShortParametersInvokeNothing)
{
    LogRecorder log;
    Vexel::GameObject* go = GameObject("Ship");
    AddScript(*go, "Target");
    NetBitStream wide;
    wide.WriteU64(1);
    EXPECT_EQ(Call(*go, "Wide", wide, client), "");
    ASSERT_EQ(log.Containing("parameters didn't match the function declaration. 'Wide' of 'Target'").size(), 1u);
    NetBitStream cut;
    cut.WriteU16(7);
    EXPECT_EQ(Call(*go, "Hit", cut, client), "");
    // A byte array claiming far more bytes than the call holds.
    NetBitStream huge;
    huge.WriteBit(false);
    huge.WriteFloat(0);
    huge.WriteString("");
    for (int i = 0; i < 7; ++i)
        huge.WriteFloat(0);
    huge.WriteI32(0);
    NetworkViewID().Write(huge);
    huge.WriteI32(0x7FFFFFFF);
    huge.WriteBytes("abcd", 4);
    EXPECT_EQ(Call(*go, "Mixed", huge, client), "");
    EXPECT_EQ(log.Containing("parameters didn't match").size(), 3u);
}

TEST_F(NetworkScripts, TheSearchOverScripts)
{
    Vexel::GameObject* go = GameObject("Ship");
    AddScript(*go, "Thrower");
    AddScript(*go, "Target");
    AddScript(*go, "Second");
    LogRecorder log;
    NetBitStream none;
    // The first throws: the next script with the method runs too, and stops the search.
    EXPECT_EQ(Call(*go, "Twice", none, client), "Thrower.Twice,Target.Twice");
    EXPECT_EQ(log.Containing("first fails").size(), 1u);
    // The first has the name without the attribute: reported, nothing runs.
    NetBitStream hit;
    hit.WriteI32(1);
    EXPECT_EQ(Call(*go, "Hit", hit, client), "");
    EXPECT_EQ(log.Containing("does not have the RPC attribute").size(), 1u);
    EXPECT_EQ(Call(*go, "Missing", none, client), "");
    EXPECT_EQ(log.Containing("RPC call failed because the function 'Missing' does not exist in any script attached to'Ship'").size(), 1u);
}

TEST_F(NetworkScripts, AnEnumeratorRPCBecomesACoroutine)
{
    Vexel::GameObject* go = GameObject("Ship");
    AddScript(*go, "Target");
    NetBitStream none;
    EXPECT_EQ(Call(*go, "Later", none, client), "Later begins");
    Frame();
    EXPECT_EQ(TakeJournal(), "Later resumes");
}

TEST_F(NetworkScripts, AnObservedScriptPacksItsStateAndItsStreamEndsWithTheCall)
{
    InstallMonoRPCInvoker();
    Vexel::GameObject* go = GameObject("Packed");
    AddComponent(*go, ClassID_Transform);
    MonoBehaviour* packer = AddScript(*go, "Packer");
    NetworkView* view = static_cast<NetworkView*>(AddComponent(*go, ClassID_NetworkView));
    view->SetObserved(packer);
    view->SetViewID(NetworkViewID::MakeSceneID(3));
    NetBitStream stream;
    EXPECT_TRUE(view->PackState(stream, nullptr, nullptr, kNetStateUpdate));
    EXPECT_EQ(TakeJournal(), "wrote 41");
    // Time stamp (72 bits), ID, view ID (16), the int.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 72u + 8u + 16u + 32u);
    EXPECT_NE(CallTestMethodForString("Packer", "UseKept", nullptr, 0).find("no longer valid"), std::string::npos);

    NetBitStream incoming;
    incoming.WriteI32(99);
    NetworkMessageInfo info;
    info.viewID = view->GetViewID();
    view->SetStateSynchronization(2);
    view->UnpackState(incoming, info, kNetStateUpdateInitial);
    EXPECT_EQ(TakeJournal(), "read 99");
    SetRPCInvoker(nullptr);
}

TEST_F(NetworkScripts, AScriptPacksAByteAndAByteBlock)
{
    InstallMonoRPCInvoker();
    Vexel::GameObject* go = GameObject("Bytes");
    AddComponent(*go, ClassID_Transform);
    MonoBehaviour* packer = AddScript(*go, "BytePacker");
    NetworkView* view = static_cast<NetworkView*>(AddComponent(*go, ClassID_NetworkView));
    view->SetObserved(packer);
    view->SetViewID(NetworkViewID::MakeSceneID(4));
    NetBitStream stream;
    EXPECT_TRUE(view->PackState(stream, nullptr, nullptr, kNetStateUpdate));
    EXPECT_EQ(TakeJournal(), "wrote 200 1,2,3,4");
    // Time stamp (72 bits), ID, view ID (16), the byte and the four bytes of
    // the block, with no length.
    ASSERT_EQ(stream.GetNumberOfBitsUsed(), 72u + 8u + 16u + 8u + 32u);
    const uint8_t* bytes = stream.GetData() + 12;
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), (std::vector<uint8_t>{200, 1, 2, 3, 4}));

    NetBitStream incoming;
    for (uint8_t b : {7, 9, 8, 7, 6})
        incoming.WriteU8(b);
    NetworkMessageInfo info;
    info.viewID = view->GetViewID();
    view->SetStateSynchronization(2);
    view->UnpackState(incoming, info, kNetStateUpdateInitial);
    EXPECT_EQ(TakeJournal(), "read 7 9,8,7,6");
    SetRPCInvoker(nullptr);
}
