/*
 * Checks that a mesh tells its users about edits, new bounds and its own destruction. Users sit in
 * two lists on the mesh: components, which are reached by messages, and MeshIntermediateUser
 * objects, which are reached by a virtual call. The component handlers append "tag:message" to one
 * shared log; the test clears it before each phase and compares it whole, so the order and the
 * number of messages both count.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

enum { ClassID_MeshUser = 196 };

namespace
{
// The message callback is a lambda without captures, so it reaches the log through this function
// instead of a member.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}
} // namespace

// Holds a mesh as renderers and colliders do: a node of its own in the
// mesh's user list.
class MeshUser : public Vexel::Component
{
    REGISTER_DERIVED_CLASS(MeshUser, Vexel::Component)
public:
    MeshUser(BaseAllocator* a, ObjectCreationMode m) : Vexel::Component(a, m), node(this) {}
    IntrusiveListNode node;
    std::string tag;
    bool leaveOnChange = false;

    static void InitializeClass()
    {
        const MessageIdentifier* messages[3] = { &kOnDidModifyMesh, &kOnDidModifyMeshBounds, &kOnDidModifyMeshDelete };
        for (const MessageIdentifier* m : messages)
            MessageHandler::RegisterMessageCallback(ClassID_MeshUser, *m, [](void* receiver, int messageID, MessageData&) {
                MeshUser* user = static_cast<MeshUser*>(receiver);
                // Recorded before the node is unlinked, so a user that leaves still shows the
                // message it left on.
                Heard().push_back(user->tag + ":" + GetMessageHandler().GetMessageName(messageID));
                if (user->leaveOnChange)
                    user->node.RemoveFromList();
            }, 0);
    }
    static void CleanupClass() {}
};
IMPLEMENT_CLASS_HAS_INIT(MeshUser)

namespace
{
struct Intermediate : MeshIntermediateUser
{
    IntrusiveListNode node{ this };
    Mesh* mesh = nullptr;
    void OnMeshDestroyed(Mesh* m) override
    {
        if (mesh == m)
            mesh = nullptr;
    }
};

void StartEngineCore()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterAllClasses();
    // MeshUser has to be registered before InitializeAllClasses, so that its InitializeClass has
    // added the callbacks by the time the forwarders are built.
    RegisterClass_MeshUser();
    Object::InitializeAllClasses();
    MessageHandler::InitializeMessageIDs();
    Object::PostInitializeAllClasses();
    MessageHandler::BuildClassForwarders();
}
} // namespace

TEST(MeshUsers, EditsBoundsAndDeathReachEveryUser)
{
    StartEngineCore();
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    MeshUser* a = CreateObjectFromCode<MeshUser>();
    MeshUser* b = CreateObjectFromCode<MeshUser>();
    a->tag = "a";
    b->tag = "b";
    a->leaveOnChange = true; // unlinks itself while handling
    mesh->GetObjectUsers().PushBack(a->node);
    mesh->GetObjectUsers().PushBack(b->node);
    Intermediate intermediate;
    intermediate.mesh = mesh;
    mesh->GetIntermediateUsers().PushBack(intermediate.node);

    const Vector3f p[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
    Heard().clear();
    ASSERT_TRUE(mesh->SetVertices(p, 3)); // first positions: bounds, then the change
    // "a" unlinks itself on the bounds message and so misses the change that follows. "b" stands
    // behind it in the list and must still get both, so a walk has to survive the removal of the
    // node it is on.
    EXPECT_EQ(Heard(), (std::vector<std::string>{ "a:OnDidModifyMeshBounds", "b:OnDidModifyMeshBounds", "b:OnDidModifyMesh" }));

    Heard().clear();
    const UInt32 t[3] = { 0, 1, 2 };
    ASSERT_TRUE(mesh->SetTriangles(t, 3, 0, false));
    mesh->SetBounds(AABB());
    mesh->SetNormals(nullptr, 0); // emptying tells nobody
    EXPECT_EQ(Heard(), (std::vector<std::string>{ "b:OnDidModifyMeshBounds", "b:OnDidModifyMesh", "b:OnDidModifyMeshBounds" }));

    Heard().clear();
    DestroySingleObject(mesh);
    // Destruction also has to unlink both kinds of node, because the users outlive the mesh and
    // would otherwise stay linked to a dead list.
    EXPECT_EQ(Heard(), (std::vector<std::string>{ "b:OnDidModifyMeshDelete" }));
    EXPECT_EQ(intermediate.mesh, nullptr);
    EXPECT_FALSE(b->node.IsInList());
    EXPECT_FALSE(intermediate.node.IsInList());
    DestroySingleObject(a);
    DestroySingleObject(b);
}
