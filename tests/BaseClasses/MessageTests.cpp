/*
 * Checks how messages get their numbers, how the handler table of each class is built from its own
 * and its bases' handlers, and how a message reaches one object. Numbers are given in byte-wise
 * order of the names, and notifications are left out of that series. The table then answers by
 * class ID and message number whether a class has a handler, and for a general handler the object
 * itself has the last word. The first numbering can be seen only in a fresh process, since the
 * identifiers are global and keep their numbers.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "tests/BaseClasses/EngineTestClasses.h"
#include "tests/BaseClasses/ObjectTestSupport.h"
#include "tests/Support/FreshProcess.h"

inline namespace message_tests
{
struct MessageTest : ::testing::Test
{
    void SetUp() override
    {
        StartEngineCoreForTests();
        Calls().clear();
    }
};
} // namespace

inline namespace message_tests
{
void NumberMessagesBeforeAnyNotificationManager()
{
    // Numbering before any notification manager exists.
    RegisterAllClasses();
    Object::InitializeAllClasses();
    // -1 marks an identifier that has no number yet.
    EXPECT_EQ(-1, kForceRecreateCollider.messageID);
    MessageHandler::InitializeMessageIDs();
    // A sample across the sorted names. OnDestroyedComponent is a notification, so it keeps -1
    // here.
    struct { MessageIdentifier* m; int id; } cases[] = {
        {&kForceRecreateCollider, 0}, {&kOnApplicationFocus, 1}, {&kOnApplicationPause, 2}, {&kOnCollisionEnter, 6},
        {&kOnDidAddComponent, 11}, {&kOnDidModifyMesh, 12}, {&kOnDidModifyMeshBounds, 13}, {&kOnLayersChanged, 21},
        {&kOnTransformChanged, 32}, {&kOnWillRenderObject, 36}, {&kSetLightmapIndex, 37}, {&kShiftLightmapIndex, 38},
        {&kOnDestroyedComponent, -1},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.id, c.m->messageID) << c.m->messageName;
    // 40 identifiers are registered and one of them is a notification, so 39 messages are
    // numbered, from 0 to 38.
    EXPECT_EQ(40u, GetRegisteredMessageIdentifiers().size());
    EXPECT_EQ(39, GetMessageHandler().GetMessageCount());
    EXPECT_STREQ("ShiftLightmapIndex", GetMessageHandler().GetMessageName(38));
    EXPECT_EQ(kMessageParamBool, GetMessageHandler().GetMessageParameterClassID(2));
    EXPECT_STREQ("NetworkPlayer", GetMessageHandler().CopyMessageIdentifier(kOnPlayerConnected.messageID).scriptParamName);

    // Creating the notification manager numbers the notifications in a series of their own, again
    // from 0. Such a number can therefore equal a message number and means something only together
    // with its kind.
    Object* nm = Object::CreateObjectFromClassID(ClassID_NotificationManager, 0, nullptr, kCreateLocked);
    EXPECT_EQ(0, kOnDestroyedComponent.messageID);
    EXPECT_EQ(1u, static_cast<NotificationManager*>(nm)->GetNotificationCount());
    DestroySingleObject(nm);
}
} // namespace

// The numbering a fresh process makes.
TEST(MessageNumbering, ByteWiseNameOrderWithNotificationsLeftOut)
{
    EXPECT_IN_FRESH_PROCESS(NumberMessagesBeforeAnyNotificationManager());
}

TEST(MessageNumbering, ConflictingDefinitionsAreLoggedAndTheFirstWins)
{
    LogCapture log;
    // Constructing an identifier registers it. This one repeats a name with another parameter
    // class and other options, so both conflicts are logged.
    MessageIdentifier other("OnApplicationPause", 0, kMessageParamInt, nullptr);
    std::map<std::string, MessageIdentifier> sorted = GetMessageIdentifiersSortedByName(false);
    EXPECT_EQ(1u, log.Count("There are conflicting definitions of the message: OnApplicationPause. The parameter of one message has to be the same across all definitions of that message."));
    EXPECT_EQ(1u, log.Count("There are conflicting options of the message: OnApplicationPause"));
    // The definition registered first is kept: the parameter is still a bool, and the repeated
    // name adds no entry to the 39.
    EXPECT_EQ(kMessageParamBool, sorted.at("OnApplicationPause").parameterClassId);
    EXPECT_EQ(39u, sorted.size());
    EXPECT_EQ(1u, GetMessageIdentifiersSortedByName(true).size());
    // `other` was registered last, so this takes it off again before it goes out of scope, and
    // later tests find the registry as it was.
    GetRegisteredMessageIdentifiers().pop_back();
}

TEST_F(MessageTest, ClassTableMergesBasesAndLimitsTheGeneralHandler)
{
    MessageHandler& mh = GetMessageHandler();
    // Covers own handlers, inherited ones, the general handler, which only gets messages whose
    // options allow it, and a handler refused for its parameter class.
    struct { int classID; MessageIdentifier* message; bool expected; } cases[] = {
        {ClassID_TestComponent, &kOnLayersChanged, true},
        {ClassID_TestDerivedComponent, &kOnLayersChanged, true},       // through its base
        {ClassID_TestDerivedComponent, &kOnDidAddComponent, true},
        {ClassID_TestComponent, &kOnApplicationPause, false},
        {ClassID_TestScriptComponent, &kOnApplicationPause, true},     // option 1
        {ClassID_TestScriptComponent, &kOnWillRenderObject, true},
        {ClassID_TestScriptComponent, &kOnTransformChanged, false},    // option 0
        {ClassID_TestScriptComponent, &kOnDidAddComponent, false},
        {ClassID_TestWrongParameterComponent, &kOnLayersChanged, false}, // rejected parameter class
        {ClassID_Transform, &kOnLayersChanged, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.expected, mh.HasMessageCallback(c.classID, c.message->messageID)) << c.classID << " " << c.message->messageName;
    // The table is indexed by class ID, so its size is the highest registered ID plus one: 194 + 1
    // = 195.
    EXPECT_EQ(ClassID_TestWrongParameterComponent + 1, mh.GetClassCount());

    // The handler was refused while start-up built the tables, so the line is looked for in the
    // start-up log, where it must appear once.
    size_t rejected = 0;
    for (const std::string& l : StartupLog())
        if (l == "The message: OnLayersChanged in the class with classID: 194 uses a parameter type that is different from the message's parameter type: 100000 != 0.")
            ++rejected;
    EXPECT_EQ(1u, rejected);
}

TEST_F(MessageTest, SendToObjectAndPerObjectGeneralTest)
{
    Vexel::GameObject* go = MakeGameObject("Go", true);
    TestScriptComponent* script = static_cast<TestScriptComponent*>(Object::CreateObjectFromClassID(ClassID_TestScriptComponent, 0, nullptr, kCreateLocked));
    go->AddComponentInternal(script);

    // The class table says yes for this message, but the object is asked as well and its `methods`
    // is still empty.
    EXPECT_FALSE(go->WillHandleMessage(kOnApplicationPause)); // no such method
    script->methods.push_back("OnApplicationPause");
    EXPECT_TRUE(go->WillHandleMessage(kOnApplicationPause));
    // Adding methods cannot help here: the options of this message keep it from the general
    // handler.
    EXPECT_FALSE(go->WillHandleMessage(kOnTransformChanged));

    MessageData pause = MessageData::Bool(true);
    EXPECT_TRUE(SendMessageToObject(*script, kOnApplicationPause, pause));
    MessageData none;
    EXPECT_FALSE(SendMessageToObject(*script, kOnLayersChanged, none));
    EXPECT_FALSE(SendMessageToObject(*go, kOnLayersChanged, none));
    // Only the accepted send left an entry. The two refused ones returned false and ran no
    // handler.
    ASSERT_EQ(1u, Calls().size());
    EXPECT_EQ("script:OnApplicationPause:1", Calls()[0]);

    MessageData f = MessageData::Float(2.5f);
    // 2.5 has an exact binary form, so comparing the floats for equality is sound.
    EXPECT_EQ(2.5f, f.GetFloat());
    EXPECT_EQ(-7, MessageData::Int(-7).GetInt());
}
