// Hierarchies as deep as a file can make them: loading, waking, moving and
// reading them walks the hierarchy without recursion, so it all runs on a
// thread with a small stack.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Support/EngineClasses.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <pthread.h>
#include <string>
#include <vector>

namespace
{
// A recursion over 10,000 transforms needs several times this much.
const size_t kSmallStack = 256 * 1024;

void RunOnSmallStack(const std::function<void()>& body)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kSmallStack), 0);
    pthread_t thread;
    std::function<void()> run = body;
    ASSERT_EQ(pthread_create(&thread, &attributes, [](void* f) -> void* {
        (*static_cast<std::function<void()>*>(f))();
        return nullptr;
    }, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Game object i has local ID 2i + 1 and its transform 2i + 2, one step of
// (0, 1, 0) below the transform before.
void WriteChain(const std::string& path, int depth)
{
    SerializedFileWriter writer;
    std::vector<Object*> made;
    Transform* previous = nullptr;
    for (int i = 0; i < depth; ++i)
    {
        Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
        go->ResetToDefaults();
        Transform* t = CreateObjectFromCode<Transform>();
        t->ResetToDefaults();
        go->AddComponentInternal(t);
        t->SetLocalPosition(Vector3f(0, 1, 0));
        if (previous != nullptr)
        {
            t->GetParentPtrInternal() = previous;
            previous->GetChildrenInternal().push_back(Transform::TransformPtr(t));
        }
        previous = t;
        made.push_back(go);
        made.push_back(t);
    }
    for (size_t i = 0; i < made.size(); ++i)
        ASSERT_TRUE(writer.AddObject(int32_t(i + 1), *made[i]));
    ASSERT_TRUE(writer.WriteToFile(path));
    for (Object* o : made)
        DestroySingleObject(o);
}
} // namespace

TEST(TransformLoad, TenThousandDeepChainLoadsWakesAndMovesWithoutRecursion)
{
    RegisterEngineClassesOnce();
    MessageHandler::InitializeMessageIDs();
    Object::PostInitializeAllClasses();
    MessageHandler::BuildClassForwarders();
    InitPersistentManager(2);
    char dir[] = "/tmp/vexel_deep_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string path = std::string(dir) + "/level";
    const int kDepth = 10000;
    WriteChain(path, kDepth);

    std::vector<int32_t> localIDs, ids(2 * kDepth);
    for (int i = 0; i < 2 * kDepth; ++i)
        localIDs.push_back(i + 1);
    RunOnSmallStack([&] {
        PersistentManager& manager = *GetPersistentManager();
        ASSERT_EQ(manager.LoadWholeFile(path, localIDs.data(), ids.data(), int(ids.size()), true), 0);
        manager.IntegrateLoadedObjects();

        Transform* root = dynamic_cast<Transform*>(FindObjectByInstanceID(ids[1]));
        Transform* leaf = dynamic_cast<Transform*>(FindObjectByInstanceID(ids.back()));
        ASSERT_NE(root, nullptr);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(root->GetParent(), nullptr);
        EXPECT_EQ(leaf->GetDepth(), kDepth - 1);
        EXPECT_EQ(&leaf->GetRoot(), root);
        EXPECT_EQ(leaf->GetWorldPosition(), Vector3f(0, float(kDepth), 0));

        // The move reaches the whole chain, and the leaf's cached values go.
        root->SetLocalPosition(Vector3f(5, 1, 0));
        EXPECT_FALSE(leaf->HasCachedMatrix());
        Matrix4x4f world;
        leaf->GetLocalToWorldMatrix(world);
        EXPECT_EQ(world.GetPosition(), Vector3f(5, float(kDepth), 0));
        EXPECT_EQ(leaf->GetWorldPosition(), Vector3f(5, float(kDepth), 0));

        // Waking again (as a reload does) clears the caches below.
        root->WakeUp(1);
        EXPECT_FALSE(leaf->HasCachedMatrix());

        // Walks that combine values from the root down: a mirrored root
        // makes the world scale class look at the whole chain's rotation
        // and scale, and placing the leaf inverts the whole chain.
        root->SetLocalScale(Vector3f(-1, 1, 1));
        EXPECT_NE(leaf->GetLocalToWorldMatrix(world) & kNegativeScale, 0);
        EXPECT_EQ(world.GetPosition(), Vector3f(5, float(kDepth), 0));
        EXPECT_EQ(leaf->GetWorldToLocalMatrix().MultiplyPoint3(Vector3f(5, float(kDepth), 0)), Vector3f(0, 0, 0));
        EXPECT_EQ(leaf->InverseTransformPoint(Vector3f(5, float(kDepth), 0)), Vector3f(0, 0, 0));
        leaf->SetWorldPosition(Vector3f(5, float(kDepth + 1), 0));
        EXPECT_EQ(leaf->GetLocalPosition(), Vector3f(0, 2, 0));
    });

    for (int32_t id : ids)
        if (Object* o = FindObjectByInstanceID(id))
            DestroySingleObject(o);
    CleanupPersistentManager();
    EXPECT_EQ(std::system(("rm -rf '" + std::string(dir) + "'").c_str()), 0);
}
