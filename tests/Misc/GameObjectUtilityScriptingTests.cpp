/*
 * Drives object copying and destruction through managed test methods and checks the native result.
 * The fixture installs the native operations and their scripting bindings before each test.
 * Helpers wrap a native object, invoke a method of the managed ObjectOperations class and hand
 * back its result, which the test turns into a native pointer again. The scenario builds a
 * two-level hierarchy, copies part and then all of it, and destroys the copies before the
 * originals.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/Allocator/BlockArena.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameObjectUtilityScripting.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <gtest/gtest.h>

inline namespace game_object_utility_scripting_tests
{
struct ScriptObjectOperations : ::testing::Test
{
    void SetUp() override
    {
        InstallGameObjectUtility();
        InstallObjectOperationsForScripting();
    }
    void TearDown() override { gFrameArena.Reset(false); }
};

// Passes the argument as its scripting object, so callers work with native pointers; the returned
// object is still managed and needs GetNativeObjectOfScriptingObject.
MonoObject* Call(const char* method, Object* argument)
{
    void* arguments[1] = {GetOrCreateScriptingObject(argument)};
    return CallTestMethod("ObjectOperations", method, arguments, 1);
}

std::string CallForString(const char* method, Object* argument)
{
    void* arguments[1] = {GetOrCreateScriptingObject(argument)};
    return CallTestMethodForString("ObjectOperations", method, arguments, 1);
}
} // namespace

TEST_F(ScriptObjectOperations, InstantiateAndDestroyImmediateFromAScript)
{
    Vexel::GameObject* root = CreateGameObject("Root", "Transform", "Light", nullptr);
    Vexel::GameObject* child = CreateGameObject("Child", "Light", nullptr);
    ASSERT_NE(nullptr, root);
    ASSERT_NE(nullptr, child);
    // The light brought its transform along.
    Transform* childTransform = child->QueryComponent<Transform>();
    ASSERT_NE(nullptr, childTransform);
    // Parenting comes before either copy, so the first copy can show that the parent is left out
    // and the second that the child is included.
    childTransform->SetParent(root->QueryComponent<Transform>(), false);

    // Instantiating the child's light copies the child alone, as a root.
    Object* copiedLight = GetNativeObjectOfScriptingObject(Call("Copy", child->QueryComponentByClassID(ClassID_Light)));
    ASSERT_NE(nullptr, copiedLight);
    Vexel::GameObject* copy = static_cast<Vexel::Component*>(copiedLight)->GetGameObjectPtr();
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(child, copy);
    EXPECT_EQ("Child(Clone)", CallForString("NameOf", copy));
    EXPECT_EQ(nullptr, copy->QueryComponent<Transform>()->GetParent());

    // The whole tree, from its root game object.
    Vexel::GameObject* tree = dynamic_vexel_cast<Vexel::GameObject>(GetNativeObjectOfScriptingObject(Call("Copy", root)));
    ASSERT_NE(nullptr, tree);
    Transform* treeTransform = tree->QueryComponent<Transform>();
    // The count is asserted first because the next checks index child 0.
    ASSERT_EQ(1, treeTransform->GetChildCount());
    EXPECT_NE(childTransform, &treeTransform->GetChild(0));
    EXPECT_EQ(treeTransform, treeTransform->GetChild(0).GetParent());
    EXPECT_EQ("Root(Clone) (VexelEngine.Transform)", CallForString("Describe", treeTransform));

    // A transform may not be destroyed alone; the game object goes with its tree.
    LogRecorder log;
    Call("DestroyNow", treeTransform);
    ASSERT_EQ(1u, log.Containing("Can't destroy Transform component.").size());
    EXPECT_EQ(916, log.Containing("Can't destroy Transform component.")[0].line);
    // Reading the child here also relies on the refused destroy having left the tree intact. Both
    // IDs are saved now because the pointers can't be used once the tree is destroyed.
    SInt32 treeChildID = treeTransform->GetChild(0).GetInstanceID();
    SInt32 treeID = tree->GetInstanceID();
    Call("DestroyNow", tree);
    EXPECT_EQ(nullptr, FindObjectByInstanceID(treeID));
    EXPECT_EQ(nullptr, FindObjectByInstanceID(treeChildID));

    // The child is never destroyed directly: its ID must stop resolving when root goes. The copy
    // has no parent, so it needs its own call.
    SInt32 childID = child->GetInstanceID();
    Call("DestroyNow", copy);
    Call("DestroyNow", root);
    EXPECT_EQ(nullptr, FindObjectByInstanceID(childID));
}
