/*
 * Builds small transform hierarchies and checks their matrices, scale classes, change messages,
 * path lookups, link repair and serialized form. Tests that need objects use one fixture: SetUp
 * starts the engine once and empties the message log, Make creates game objects and links them,
 * and TearDown destroys what Make recorded. Listener components append each message to a vector
 * shared by the whole process, and Take reads and empties it. A test that builds a hierarchy with
 * listeners therefore calls Take before the step it measures, since building sends messages too.
 */
#include "tests/Support/LogCapture.h"
#include "tests/Support/TransferTestUtility.h"

#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"

// A component that records every "OnTransformChanged" it receives.
enum { ClassID_TransformListener = 196 };

// One delivered message: the name of the listener that got it and the change mask it carried.
// Equality covers both fields, so comparing two lists checks receivers, masks and order together.
struct Received
{
    std::string who;
    int mask;
    bool operator==(const Received& o) const { return who == o.who && mask == o.mask; }
};
// Lets gtest print a failed comparison as "child:3" instead of raw bytes. It has to stay in the
// namespace of Received to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Received& r) { return os << r.who << ":" << r.mask; }

// The vector lives inside the function, so it is constructed on first use whatever the order of
// static initialization. It outlives each test, which is why SetUp clears it.
static std::vector<Received>& Log()
{
    static std::vector<Received> log;
    return log;
}

class TransformListener : public Vexel::Component
{
    REGISTER_DERIVED_CLASS(TransformListener, Vexel::Component)
public:
    TransformListener(BaseAllocator* a, ObjectCreationMode m) : Vexel::Component(a, m) {}
    static void InitializeClass()
    {
        // The callback is registered for the class, not for an instance, so the receiver arrives
        // as void* and is cast back. kMessageParamInt declares the payload type that data.GetInt()
        // reads.
        MessageHandler::RegisterMessageCallback(ClassID_TransformListener, kOnTransformChanged,
            [](void* receiver, int, MessageData& data) {
                Log().push_back({static_cast<TransformListener*>(receiver)->GetName(), data.GetInt()});
            }, kMessageParamInt);
    }
    static void CleanupClass() {}
};
IMPLEMENT_CLASS_HAS_INIT(TransformListener)

inline namespace transform_tests
{
void StartEngineCore()
{
    // Registration is process-wide while SetUp runs before each fixture test, so later calls must
    // return early.
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterAllClasses();
    // The listener class joins the engine's own classes before Object::InitializeAllClasses runs,
    // and the forwarders are built last, once the classes and message IDs are in place. Keep this
    // order when adding another test class.
    RegisterClass_TransformListener();
    Object::InitializeAllClasses();
    MessageHandler::InitializeMessageIDs();
    Object::PostInitializeAllClasses();
    MessageHandler::BuildClassForwarders();
}

void ExpectVecNear(const Vector3f& a, const Vector3f& b, float eps = 1e-5F)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectRotationNear(const Quaternionf& a, const Quaternionf& b, float eps = 1e-5F)
{
    EXPECT_TRUE(CompareApproximately(a, b, eps)) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

void ExpectMatrixNear(const Matrix4x4f& a, const Matrix4x4f& b, float eps)
{
    // Reads the matrix as 16 flat elements, so a failure names the element index rather than a row
    // and column. The tolerance is absolute and has no default: callers choose it by how many
    // float products they chain.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], eps) << "element " << i;
}

// gtest constructs a new fixture for each test, so objects and log start empty every time. Only
// the vector behind Log() carries over.
struct TransformTest : ::testing::Test
{
    // Game objects created by Make, in creation order, for TearDown to destroy. An object created
    // any other way must be destroyed by its test.
    std::vector<Vexel::GameObject*> objects;
    // Text logged by the engine during the test, as opposed to Log(), which holds listener
    // messages. Tests compare its whole contents, so an unexpected extra line fails them.
    LogCapture log;

    void SetUp() override
    {
        StartEngineCore();
        Log().clear();
    }
    void TearDown() override
    {
        // Everything is deactivated in a first pass, so no object is still active while another
        // one is being taken apart.
        for (Vexel::GameObject* go : objects)
            go->Deactivate(0);
        for (Vexel::GameObject* go : objects)
        {
            // Removing index 0 moves the next component into its place, so the loop runs until the
            // count is zero. Each component is detached before it is destroyed, so the game object
            // never holds a pointer to a dead one.
            while (go->GetComponentCount() > 0)
            {
                Vexel::Component* c = go->GetComponentPtrAtIndex(0);
                go->RemoveComponentAtIndex(0);
                DestroySingleObject(c);
            }
            DestroySingleObject(go);
        }
    }

    // An active game object with a transform (and a listener when asked),
    // attached to parent without changing its local values.
    Transform* Make(const char* name, Transform* parent = nullptr, bool listen = true)
    {
        Vexel::GameObject* go = CreateObjectFromCode<Vexel::GameObject>();
        go->ResetToDefaults();
        go->SetName(name);
        Transform* t = CreateObjectFromCode<Transform>();
        t->ResetToDefaults();
        go->AddComponentInternal(t);
        if (listen)
            go->AddComponentInternal(CreateObjectFromCode<TransformListener>());
        // Activation comes after the components are attached and before the parent is set. A
        // listening transform that is given a parent therefore already records messages here.
        go->Activate();
        if (parent != nullptr)
            t->SetParent(parent, false);
        objects.push_back(go);
        return t;
    }
    std::vector<Received> Take()
    {
        // Copies before clearing, so each message is returned by one call only and the next call
        // reports just what happened in between.
        std::vector<Received> r = Log();
        Log().clear();
        return r;
    }
};
typedef std::vector<Received> Messages;
} // namespace

TEST(TransformScale, LocalScaleClassTable)
{
    // The rows bracket the tolerance: 1.00005 still counts as 1, while 2.0002 beside 2 already
    // counts as different. Three equal components are not enough for the uniform class, because
    // (-2, -2, -2) and (0, 0, 0) both give 12, as does a single negative axis.
    struct Case { Vector3f scale; int expected; } cases[] = {
        {Vector3f(1, 1.00005F, 1), kNoScale},
        {Vector3f(0.99995F, 0.99995F, 0.99995F), kNoScale},
        {Vector3f(2, 2, 2), kUniformScale},
        {Vector3f(-2, -2, -2), 12},
        {Vector3f(1, 2, 1), kNonUniformScale},
        {Vector3f(1, -2, 1), 12},
        {Vector3f(0, 0, 0), 12},
        {Vector3f(2, 2.0002F, 2), kNonUniformScale},
    };
    for (auto& c : cases)
        EXPECT_EQ(ComputeScaleClass(c.scale), c.expected) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
}

TEST_F(TransformTest, WorldScaleClassTable)
{
    struct Case { Vector3f parentScale, childScale; int expected; } cases[] = {
        {Vector3f(-1, 1, 1), Vector3f(1, 1, 1), 13},   // one flipped axis: a mirror
        {Vector3f(-1, -1, 1), Vector3f(1, 1, 1), 5},   // two flipped axes: a rotation
        {Vector3f(2, 2, 2), Vector3f(1, 1, 1), 3},
        {Vector3f(2, 2, 2), Vector3f(1, 3, 1), 4},     // non-uniform clears uniform
        {Vector3f(1, 1, 1), Vector3f(1, 1, 1), 1},
        {Vector3f(-1, 1, 1), Vector3f(-1, 1, 1), 4},   // the child flips back
    };
    for (auto& c : cases)
    {
        Transform* parent = Make("p", nullptr, false);
        Transform* child = Make("c", parent, false);
        parent->SetLocalScale(c.parentScale);
        child->SetLocalScale(c.childScale);
        // The rotation is there so that the class must come out the same when the scaled axes are
        // not aligned with the world. It is set after the scales, and all three getters below must
        // agree on the class.
        parent->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.7F));
        Matrix4x4f m;
        EXPECT_EQ(child->GetLocalToWorldMatrix(m), c.expected);
        EXPECT_EQ(child->GetWorldTRMatrixAndScaleClass(m), c.expected);
        float s;
        EXPECT_EQ(child->GetWorldMatrixAndUniformScale(m, s), c.expected);
    }
}

// Chains longer than a pass of the cached-matrix fill, with mirrors, flips
// back and non-uniform scales under rotations: each transform's class filled
// from the leaf (world rotation and scale carried down a pass) is the class
// a walk up from that transform gives.
TEST_F(TransformTest, MirroredChainClassesFilledFromTheLeafEqualTheWalkUp)
{
    const Vector3f scales[] = {Vector3f(1, 1, 1), Vector3f(2, 2, 2),   Vector3f(-1, 1, 1),     Vector3f(1, -1, -1),
                               Vector3f(1.5F, 0.5F, 1), Vector3f(-2, 1, 1), Vector3f(1, 1, -0.5F)};
    for (unsigned seed = 1; seed <= 6; ++seed)
    {
        // A small linear congruential generator, so runs need no outside randomness. Unsigned
        // overflow wraps by definition, and the shift by 8 drops the low bits, which repeat with
        // short periods in such a generator.
        unsigned state = seed * 2654435761u;
        auto next = [&state](unsigned n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        std::vector<Transform*> chain;
        for (int i = 0; i < 90; ++i)
        {
            Transform* t = Make("n", chain.empty() ? nullptr : chain.back(), false);
            // The x component is at least 1, so the axis can never be the zero vector and
            // Normalize always has a length to divide by.
            const Vector3f axis = Normalize(Vector3f(1.0F + float(next(3)), float(next(5)), float(next(4)) - 1.5F));
            // About one transform in four draws from the table, and the rest keep unit scale. The
            // 7 is the number of entries in scales, so both must change together.
            t->SetLocalTRS(Vector3f(0, 1, 0), AxisAngleToQuaternion(axis, 0.1F * float(next(40))),
                           next(4) == 0 ? scales[next(7)] : Vector3f(1, 1, 1));
            chain.push_back(t);
        }
        Matrix4x4f m, walked;
        // Reading only the leaf is what should fill the cache of all 90 transforms, and the
        // assertion in the loop confirms it. The loop then sets each class kept in a cache against
        // one worked out by GetWorldTRMatrixAndScaleClass. The matrices themselves are not
        // compared here.
        chain.back()->GetLocalToWorldMatrix(m);
        for (size_t i = 0; i < chain.size(); ++i)
        {
            ASSERT_TRUE(chain[i]->HasCachedMatrix()) << "seed " << seed << ", transform " << i;
            EXPECT_EQ(chain[i]->GetLocalToWorldMatrix(m), chain[i]->GetWorldTRMatrixAndScaleClass(walked))
                << "seed " << seed << ", transform " << i << " (filled from the leaf)";
        }
        // And filled one at a time from the root, as a hierarchy is read.
        chain[0]->SetLocalScale(Vector3f(-1, 1, 1));
        // The new scale on the root has invalidated the chain. Reading downwards, each transform
        // now finds its parent already cached, the opposite of the pass above.
        for (size_t i = 0; i < chain.size(); ++i)
            EXPECT_EQ(chain[i]->GetLocalToWorldMatrix(m), chain[i]->GetWorldTRMatrixAndScaleClass(walked))
                << "seed " << seed << ", transform " << i << " (filled from the root)";
    }
}

TEST_F(TransformTest, DeepChainMatrixEqualsProductOfLocals)
{
    const int kDepth = 40;
    std::vector<Transform*> chain;
    Matrix4x4f product = Matrix4x4f::identity;
    std::vector<Matrix4x4f> expected;
    for (int i = 0; i < kDepth; ++i)
    {
        Transform* t = Make("n", chain.empty() ? nullptr : chain.back(), false);
        // Scales close to 1 on transforms 3, 10, 17, 24, 31 and 38 make the chain non-uniform
        // without letting values grow, so an absolute tolerance still fits at depth 40.
        t->SetLocalTRS(Vector3f(0.1F * i, 1, -0.2F), AxisAngleToQuaternion(Normalize(Vector3f(1, i % 3, 1)), 0.05F * i),
                       i % 7 == 3 ? Vector3f(1.02F, 0.99F, 1.0F) : Vector3f(1, 1, 1));
        Matrix4x4f local;
        t->CalculateLocalMatrix(local);
        // The parent's matrix is the left factor, so expected[i] is local 0 times local 1 and so
        // on up to local i. Swapping the factors would apply the chain from the wrong end.
        product = product * local;
        expected.push_back(product);
        chain.push_back(t);
    }

    Matrix4x4f leaf;
    chain.back()->GetLocalToWorldMatrix(leaf);
    ExpectMatrixNear(leaf, expected.back(), 2e-4F);
    // Read out of order on purpose: after the leaf has been read, any transform above it must give
    // its own prefix of the product, not the leaf's.
    for (int i : {35, 20, 0, 30, 39})
        ExpectMatrixNear(chain[i]->GetLocalToWorldMatrix(), expected[i], 2e-4F);
    EXPECT_TRUE(chain[20]->HasCachedMatrix());

    // A change high up invalidates the whole subtree below it.
    chain[5]->SetLocalPosition(Vector3f(3, 0, 0));
    // The range starts at 5 because the transform that was changed loses its own cache too.
    // Transform 4, just above it, must keep its cache.
    for (int i = 5; i < kDepth; ++i)
        EXPECT_FALSE(chain[i]->HasCachedMatrix()) << i;
    EXPECT_TRUE(chain[4]->HasCachedMatrix());
    // The position is asked for while the caches below transform 5 are empty. It must then match
    // two other routes to the same point: the rebuilt matrix and TransformPoint of the origin.
    Vector3f p = chain.back()->GetWorldPosition();
    ExpectVecNear(chain.back()->GetLocalToWorldMatrix().GetPosition(), p, 2e-4F);
    ExpectVecNear(chain.back()->TransformPoint(Vector3f(0, 0, 0)), p, 1e-4F);
}

TEST_F(TransformTest, WorldPositionsFollowEveryChangeAboveThem)
{
    const int kDepth = 40;
    std::vector<Transform*> chain;
    for (int i = 0; i < kDepth; ++i)
    {
        Transform* t = Make("n", chain.empty() ? nullptr : chain.back(), false);
        t->SetLocalTRS(Vector3f(0.1F * i, 1, -0.2F), AxisAngleToQuaternion(Normalize(Vector3f(1, i % 3, 1)), 0.05F * i),
                       i % 7 == 3 ? Vector3f(1.02F, 0.99F, 1.0F) : Vector3f(1, 1, 1));
        chain.push_back(t);
    }
    Transform* other = Make("other", nullptr, false);
    other->SetLocalTRS(Vector3f(4, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5F), Vector3f(2, 2, 2));

    struct Case
    {
        const char* name;
        std::function<void()> change;
    };
    // The changes run in order on one chain and add up. The last entry detaches transform 5 from
    // other, where the entry before it put it, so the rows can't be reordered freely. From the
    // reparenting on, transforms 0 to 4 and 5 to 39 are separate hierarchies.
    const Case cases[] = {
        {"root moved", [&] { chain[0]->SetLocalPosition(Vector3f(1, 2, 3)); }},
        {"middle turned", [&] { chain[12]->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.3F)); }},
        {"middle scaled", [&] { chain[20]->SetLocalScale(Vector3f(1, 3, 1)); }},
        {"root placed without notification", [&] { chain[0]->SetWorldPositionWithoutNotification(Vector3f(-2, 0, 5)); }},
        {"middle posed without notification",
         [&] { chain[30]->SetWorldPositionAndRotationWithoutNotification(Vector3f(7, 7, 7), Quaternionf(0, 0, 0, 1)); }},
        {"middle reparented", [&] { chain[5]->SetParent(other, false); }},
        {"detached", [&] { chain[5]->SetParent(nullptr, true); }},
    };
    bool leafFirst = false;
    for (const Case& c : cases)
    {
        c.change();
        // Either order of reading: each may find a different part cached.
        leafFirst = !leafFirst;
        // Compares the world position with TransformPoint of the origin for all 40 transforms. The
        // direction flips with each case: leaf first for "root moved", root first for "middle
        // turned", and so on.
        for (int k = 0; k < kDepth; ++k)
        {
            Transform* t = chain[leafFirst ? kDepth - 1 - k : k];
            ExpectVecNear(t->GetWorldPosition(), t->TransformPoint(Vector3f(0, 0, 0)), 2e-3F);
        }
        // Read twice: the second read comes from what the first one cached.
        ExpectVecNear(chain.back()->GetWorldPosition(), chain.back()->TransformPoint(Vector3f(0, 0, 0)), 2e-3F);
    }
    // The setters without notification leave the matrix caches as they were.
    Matrix4x4f m;
    chain.back()->GetLocalToWorldMatrix(m);
    chain[0]->SetWorldPositionWithoutNotification(Vector3f(9, 9, 9));
    EXPECT_TRUE(chain.back()->HasCachedMatrix());
    ExpectVecNear(chain.back()->GetWorldPosition(), chain.back()->TransformPoint(Vector3f(0, 0, 0)), 2e-3F);
}

TEST_F(TransformTest, SetterMasksReachTheSubtree)
{
    Transform* root = Make("root");
    Transform* child = Make("child", root);
    Make("grandchild", child);
    // Drops the messages sent while the hierarchy was being built, so the first case sees only its
    // own.
    Take();

    // The masks are exact. Turning the root sends it 2, but everything below gets 3, because
    // children of a turned parent also move: the position bit 1 is added. Moving the root sends 1
    // everywhere, and a scale or a full TRS sends 11 at every level.
    struct Case { const char* name; std::function<void()> op; int rootMask; int belowMask; } cases[] = {
        {"position", [&] { root->SetLocalPosition(Vector3f(1, 2, 3)); }, 1, 1},
        {"rotation", [&] { root->SetLocalRotation(Quaternionf(0, 1, 0, 0)); }, 2, 3},
        {"euler", [&] { root->SetLocalEulerAngles(Vector3f(0, 90, 0)); }, 2, 3},
        {"scale", [&] { root->SetLocalScale(Vector3f(2, 2, 2)); }, 11, 11},
        {"trs", [&] { root->SetLocalTRS(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 2), Vector3f(1, 1, 1)); }, 11, 11},
        {"world position", [&] { root->SetWorldPosition(Vector3f(1, 1, 1)); }, 1, 1},
        {"world pose", [&] { root->SetWorldPositionAndRotation(Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1)); }, 3, 3},
        {"rotate around", [&] { root->RotateAround(Vector3f(0, 1, 0), 0.5F); }, 2, 3},
        {"rotate around local", [&] { root->RotateAroundLocal(Vector3f(0, 0, 2), 0.5F); }, 2, 3},
    };
    for (auto& c : cases)
    {
        c.op();
        // The list fixes the order as well: the changed transform first, then down the hierarchy,
        // one message each.
        EXPECT_EQ(Take(), (Messages{{"root", c.rootMask}, {"child", c.belowMask}, {"grandchild", c.belowMask}})) << c.name;
    }
    // The trs setter stored the normalized rotation.
    root->SetLocalTRS(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 2), Vector3f(1, 1, 1));
    // The quaternion (0, 0, 0, 2) has length 2, so dividing by it gives (0, 0, 0, 1). The call is
    // repeated above because later cases have rotated the root since.
    EXPECT_EQ(root->GetLocalRotation(), Quaternionf(0, 0, 0, 1));

    // Without notification: no message, and the caches are left alone.
    Matrix4x4f m;
    // The cache must be filled first, otherwise the HasCachedMatrix check below would prove
    // nothing. The TRS call above also sent messages, hence the Take.
    child->GetLocalToWorldMatrix(m);
    Take();
    root->SetWorldPositionWithoutNotification(Vector3f(5, 5, 5));
    root->SetWorldPositionAndRotationWithoutNotification(Vector3f(5, 5, 5), Quaternionf(0, 0, 0, 3));
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(child->HasCachedMatrix());
    EXPECT_EQ(root->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    // Exact equality holds because root has no parent, so its world position is stored as its
    // local one.
    EXPECT_EQ(root->GetLocalPosition(), Vector3f(5, 5, 5));

    // Zero axes change nothing.
    Quaternionf before = root->GetLocalRotation();
    root->RotateAround(Vector3f(0, 0, 0), 1);
    // An axis of length 0.001 is already too short to give a direction and is treated like zero.
    root->RotateAroundLocal(Vector3f(0, 0.001F, 0), 1);
    EXPECT_EQ(root->GetLocalRotation(), before);
    EXPECT_TRUE(Take().empty());
}

TEST_F(TransformTest, ReparentKeepingWorldPose)
{
    Transform* parent = Make("parent");
    // The scale is uniform for a reason: under a rotated, non-uniformly scaled parent, keeping the
    // world pose could need a shear, which position, rotation and scale can't express.
    parent->SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.8F), Vector3f(2, 2, 2));
    Transform* t = Make("t");
    Transform* below = Make("below", t);
    t->SetLocalTRS(Vector3f(-4, 0, 1), AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.3F), Vector3f(1, 1, 1));
    Vector3f pos = t->GetWorldPosition();
    Quaternionf rot = t->GetWorldRotation();
    Vector3f belowPos = below->GetWorldPosition();
    Take();

    EXPECT_TRUE(t->SetParent(parent, true));
    // Keeping the pose goes through four rounds, each reaching t and then below: rotation (2, then
    // 3), position (1), scale (11), and finally the change of parent (32, then 33). The new parent
    // gets no message.
    EXPECT_EQ(Take(), (Messages{{"t", 2}, {"below", 3}, {"t", 1}, {"below", 1}, {"t", 11}, {"below", 11}, {"t", 32}, {"below", 33}}));
    ExpectVecNear(t->GetWorldPosition(), pos, 1e-5F);
    ExpectRotationNear(t->GetWorldRotation(), rot);
    // The world scale was 1 and the parent scales by 2, so the local scale has to become 1 / 2 =
    // 0.5. Detaching later brings it back to 1.
    ExpectVecNear(t->GetLocalScale(), Vector3f(0.5F, 0.5F, 0.5F));
    ExpectVecNear(below->GetWorldPosition(), belowPos, 1e-5F);
    ASSERT_EQ(parent->GetChildCount(), 1);
    EXPECT_EQ(&parent->GetChild(0), t);
    EXPECT_EQ(t->GetParent(), parent);
    EXPECT_EQ(&below->GetRoot(), parent);
    // Depth counts the links up to the root: below to t to parent makes 2.
    EXPECT_EQ(below->GetDepth(), 2);
    EXPECT_TRUE(IsChildOrSelf(below, parent));
    EXPECT_TRUE(IsChildOrSelf(below, below));
    EXPECT_FALSE(IsChildOrSelf(parent, below));

    // Back to a root, keeping the pose.
    EXPECT_TRUE(t->SetParent(nullptr, true));
    EXPECT_EQ(parent->GetChildCount(), 0);
    ExpectVecNear(t->GetWorldPosition(), pos, 1e-5F);
    ExpectVecNear(t->GetLocalScale(), Vector3f(1, 1, 1), 1e-5F);
}

TEST_F(TransformTest, ReparentWithoutKeepingAndRefusedCycles)
{
    Transform* a = Make("a");
    Transform* b = Make("b");
    Transform* b1 = Make("b1", b);
    Transform* b2 = Make("b2", b1);
    Transform* other = Make("other", b);
    b->SetLocalPosition(Vector3f(7, 0, 0));
    Take();

    EXPECT_TRUE(b1->SetParent(a, false));
    // Without keeping the pose there is a single message per transform, and its mask joins the
    // parts seen separately when the pose is kept: 11 + 32 = 43.
    EXPECT_EQ(Take(), (Messages{{"b1", 43}, {"b2", 43}}));
    // The local position stays at zero, so the world position jumps from b's (7, 0, 0) to a's
    // origin.
    EXPECT_EQ(b1->GetLocalPosition(), Vector3f(0, 0, 0));
    ASSERT_EQ(b->GetChildCount(), 1); // the other sibling kept its place
    EXPECT_EQ(&b->GetChild(0), other);

    // After the move above the chain is a, b1, b2, so this would close a loop. A refused call
    // returns false, sends nothing and leaves both parent and children as they were.
    EXPECT_FALSE(a->SetParent(b2, true)); // its own grandchild
    EXPECT_FALSE(a->SetParent(a, false));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(a->GetChildCount(), 1);

    // Removed from the father's list, but the link stays and nobody is told.
    b2->RemoveFromParent();
    // Only one side of the link is cut: b1 no longer lists b2, while b2 still names b1 as its
    // parent.
    EXPECT_EQ(b1->GetChildCount(), 0);
    EXPECT_EQ(b2->GetParent(), b1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(TransformTest, PointsDirectionsAndMatrices)
{
    Transform* parent = Make("parent", nullptr, false);
    Transform* t = Make("t", parent, false);
    // A non-uniform scale above a rotated child shears the child's space, the hardest case for the
    // inverse functions checked below.
    parent->SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 0)), 0.6F), Vector3f(2, 3, 0.5F));
    t->SetLocalTRS(Vector3f(0, 1, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.1F), Vector3f(1.5F, 1.5F, 1.5F));

    Vector3f p(0.3F, -2, 5);
    Vector3f world = t->TransformPoint(p);
    ExpectVecNear(t->GetLocalToWorldMatrix().MultiplyPoint3(p), world, 1e-4F);
    ExpectVecNear(t->InverseTransformPoint(world), p, 1e-4F);
    ExpectVecNear(t->GetWorldToLocalMatrix().MultiplyPoint3(world), p, 1e-4F);
    ExpectVecNear(t->InverseTransformDirection(t->TransformDirection(p)), p, 1e-4F);
    ExpectVecNear(t->GetLocalToWorldMatrixNoScale().MultiplyPoint3(Vector3f(0, 0, 0)), t->GetWorldPosition(), 1e-5F);
    ExpectMatrixNear(t->GetLocalToWorldMatrixNoScale() * t->GetWorldToLocalMatrixNoScale(), Matrix4x4f::identity, 1e-5F);

    // The non-uniform scale part, applied after it, gives the full matrix.
    Matrix4x4f scaleOnly;
    EXPECT_EQ(t->GetNonUniformScaleMatrix(scaleOnly) & kNonUniformScale, kNonUniformScale);
    // As the right factor, scaleOnly acts on a point before the rotation and translation. Here it
    // holds shear as well as scale, so it is not a plain diagonal matrix.
    ExpectMatrixNear(t->GetLocalToWorldMatrixNoScale() * scaleOnly, t->GetLocalToWorldMatrix(), 1e-4F);

    // A non-uniform chain makes the renderer path fall back to translation-rotation.
    Matrix4x4f m;
    float s = 0;
    t->GetWorldMatrixAndUniformScale(m, s);
    EXPECT_EQ(s, 1);
    ExpectMatrixNear(m, t->GetLocalToWorldMatrixNoScale(), 1e-6F);
    parent->SetLocalScale(Vector3f(2, 2, 2));
    t->GetWorldMatrixAndUniformScale(m, s);
    // With a uniform parent the scales multiply: 2 * 1.5 = 3. The matrix now includes that scale,
    // unlike the fallback above, which reports 1 and leaves the scale out.
    EXPECT_FLOAT_EQ(s, 3);
    ExpectMatrixNear(m, t->GetLocalToWorldMatrix(), 1e-5F);
    ExpectVecNear(t->GetWorldScaleLossy(), Vector3f(3, 3, 3), 1e-5F);

    // A zero scale component maps to 0 on the way back.
    parent->SetLocalTRS(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(0, 2, 2));
    t->SetLocalTRS(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    // On y and z, 4 / 2 = 2. On x the scale is 0, and the result must be 0 rather than the
    // infinity a plain division of 5 by 0 would give.
    ExpectVecNear(t->InverseTransformPoint(Vector3f(5, 4, 4)), Vector3f(0, 2, 2));
}

TEST_F(TransformTest, EulerAnglesInDegrees)
{
    Transform* t = Make("t", nullptr, false);
    t->SetLocalEulerAngles(Vector3f(30, 200, -10));
    // Angles come back in the range from 0 to 360, so -10 is read as 350.
    ExpectVecNear(t->GetLocalEulerAngles(), Vector3f(30, 200, 350), 1e-3F);
    // A quaternion of zero length has no direction. The tolerance of 0 demands exact zero angles,
    // which also rules out NaN.
    t->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    ExpectVecNear(t->GetLocalEulerAngles(), Vector3f(0, 0, 0), 0);
}

TEST_F(TransformTest, RelativePathTable)
{
    Transform* root = Make("Root", nullptr, false);
    Transform* a = Make("a", root, false);
    Transform* b = Make("b", a, false);
    Transform* x = Make("x", root, false);
    Transform* empty = Make("", a, false);
    Transform* dots = Make("..x", a, false);
    Transform* c = Make("c", root, false);
    Transform* a2 = Make("a", root, false); // namesake: never searched
    Make("z", a2, false);

    // Only a whole ".." steps up, so "..x" is an ordinary name. A trailing slash asks for a child
    // with an empty name: "a/" finds one, while "a/b/" fails because b has none. A leading slash
    // starts again from the root, whose own name must come first, wherever the search began.
    struct Case { Transform* from; const char* path; Transform* expected; } cases[] = {
        {root, "a/b", b},
        {root, "a", a},
        {a, "../x", x},
        {a, "..", root},
        {root, "..", nullptr},
        {root, "../x", nullptr},
        {a, "..x", dots},
        {root, "a/", empty},
        {b, "/Root/c", c},
        {b, "/c", nullptr},       // not a root
        {root, "a/z", nullptr},   // no backtracking to the second "a"
        {root, "q", nullptr},
        {root, "a/b/", nullptr},
    };
    for (auto& cs : cases)
        EXPECT_EQ(cs.from->FindRelativePath(cs.path), cs.expected) << cs.path;
}

TEST_F(TransformTest, GameObjectPathNeedsWholeNames)
{
    Transform* cube = Make("Cube", nullptr, false);
    // A child named "2" under "Cube" is the trap: matching by prefix would read "Cube2/x" as Cube,
    // then 2, then x, and find a transform that the path does not name.
    Make("2", cube, false);
    Transform* x = Make("x", &cube->GetChild(0), false);
    Transform* cube2 = Make("Cube2", nullptr, false);
    Transform* inner = Make("Cube", cube2, false);

    // The search takes no starting object, so it covers whatever is active in the process. Objects
    // left over from another test could change these results, which is one reason TearDown
    // destroys them all.
    EXPECT_EQ(FindGameObjectByPath("Cube2"), cube2);
    EXPECT_EQ(FindGameObjectByPath("Cube2/x"), nullptr);
    EXPECT_EQ(FindGameObjectByPath("Cube/2/x"), x);
    // A leading slash limits the first name to roots. Without it, a name may match at any level,
    // which is how the inner "Cube" is found at the end.
    EXPECT_EQ(FindGameObjectByPath("/Cube"), cube);
    EXPECT_EQ(FindGameObjectByPath("Cube2/Cube"), inner);
    EXPECT_EQ(FindGameObjectByPath(""), nullptr);
    EXPECT_EQ(FindGameObjectByPath("/"), nullptr);

    // Inactive game objects are not searched, nor found below an active one.
    x->GetGameObject().Deactivate(0);
    EXPECT_EQ(FindGameObjectByPath("Cube/2/x"), nullptr);
    cube->GetGameObject().Deactivate(0);
    EXPECT_EQ(FindGameObjectByPath("Cube"), inner); // the inner one is active
    EXPECT_EQ(FindGameObjectByPath("/Cube"), nullptr);
}

TEST_F(TransformTest, CheckConsistencyRepairsValuesAndLinks)
{
    Transform* t = Make("t", nullptr, false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The setters store non-finite values as given; the repair happens only in CheckConsistency. A
    // bad rotation becomes the identity as a whole, whereas position and scale are repaired per
    // component, so the finite 2 survives. The zero scale then gets class 12.
    t->SetLocalRotation(Quaternionf(nan, 0, 0, 1));
    t->SetLocalPosition(Vector3f(inf, 2, -inf));
    t->SetLocalScale(Vector3f(nan, nan, nan));
    t->CheckConsistency();
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(0, 2, 0));
    EXPECT_EQ(t->GetLocalScale(), Vector3f(0, 0, 0));
    EXPECT_EQ(t->GetLocalScaleClass(), 12);

    // A father that lost its child gets it back; a child that names another
    // parent is dropped with a message.
    Transform* father = Make("father", nullptr, false);
    Transform* child = Make("child", father, false);
    Transform* stranger = Make("stranger", nullptr, false);
    // Editing the list directly breaks the link on one side only: child still names father.
    // Checking the child is what restores it, without logging anything.
    father->GetChildrenInternal().clear();
    child->CheckConsistency();
    ASSERT_EQ(father->GetChildCount(), 1);
    EXPECT_EQ(&father->GetChild(0), child);
    EXPECT_TRUE(log.Get().empty());

    father->GetChildrenInternal().push_back(Transform::TransformPtr(stranger));
    Transform::TransformPtr missing;
    missing.SetInstanceID(123456788); // never created
    // The list is now missing, child, stranger, and the messages follow that order. The first
    // names father's game object, since a child that can't be loaded has none to name; the second
    // names the stranger's.
    father->GetChildrenInternal().insert(father->GetChildrenInternal().begin(), missing);
    father->CheckConsistency();
    ASSERT_EQ(father->GetChildCount(), 1);
    EXPECT_EQ(&father->GetChild(0), child);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"CheckConsistency: Transform child can't be loaded (game object 'father')",
                                                    "CheckConsistency: Transform child has another parent (game object 'stranger')"}));
}

TEST_F(TransformTest, CheckConsistencyDropsAChildListedTwice)
{
    // Damaged data can list one child twice; detaching removes one entry, so
    // the other would be left pointing at a transform that is not a child.
    Transform* father = Make("father", nullptr, false);
    Transform* child = Make("child", father, false);
    Transform* other = Make("other", father, false);
    // The list is now child, other, child. The repair keeps the first entry and drops the later
    // one, so the order of the siblings is unchanged.
    father->GetChildrenInternal().push_back(Transform::TransformPtr(child));

    father->CheckConsistency();
    ASSERT_EQ(father->GetChildCount(), 2);
    EXPECT_EQ(&father->GetChild(0), child);
    EXPECT_EQ(&father->GetChild(1), other);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"CheckConsistency: Transform child is listed twice (game object 'child')"}));

    EXPECT_TRUE(child->SetParent(nullptr, false));
    ASSERT_EQ(father->GetChildCount(), 1);
    EXPECT_EQ(&father->GetChild(0), other);
}

TEST_F(TransformTest, CheckConsistencyBreaksALoopOfFathers)
{
    // a -> b -> a, and c -> c, as a damaged file could link them.
    Transform* a = Make("a", nullptr, false);
    Transform* b = Make("b", a, false);
    // Both were seen to reach a root before the links were damaged: that
    // must not hide the loop.
    a->CheckConsistency();
    b->CheckConsistency();
    // Written straight into the pointer because SetParent refuses to make a loop.
    a->GetParentPtrInternal() = b;
    b->GetChildrenInternal().push_back(Transform::TransformPtr(a));
    Transform* c = Make("c", nullptr, false);
    c->GetParentPtrInternal() = c;
    c->GetChildrenInternal().push_back(Transform::TransformPtr(c));

    // The order decides the result: a is checked first and loses its father, which leaves b
    // correctly under a. By the time b is checked there is no loop left, so only a and c are
    // reported.
    a->CheckConsistency();
    b->CheckConsistency();
    c->CheckConsistency();
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(b->GetChildCount(), 0);
    ASSERT_EQ(a->GetChildCount(), 1);
    EXPECT_EQ(&a->GetChild(0), b);
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(c->GetChildCount(), 0);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"CheckConsistency: Transform is its own ancestor (game object 'a')",
                                                    "CheckConsistency: Transform is its own ancestor (game object 'c')"}));
    // Walks up the hierarchy end again.
    b->SetLocalPosition(Vector3f(1, 2, 3));
    // Since a is now a root with default values, b's world position equals its local one.
    ExpectVecNear(b->GetWorldPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(&b->GetRoot(), a);
}

inline namespace transform_tests
{
using TransferTest::WriteObject;
} // namespace

TEST_F(TransformTest, SerializedFormAndRoundTrip)
{
    Transform* parent = Make("parent", nullptr, false);
    Transform* t = Make("t", parent, false);
    Transform* child = Make("child", t, false);
    t->SetLocalTRS(Vector3f(1, 2, 3), QuaternionNormalize(Quaternionf(0.1F, 0.2F, 0.3F, 0.9F)), Vector3f(2, 2, 2));

    TypeTree tree;
    BuildObjectTypeTree(*t, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "Transform");
    ASSERT_GE(tree.m_Children.size(), 5u);
    std::vector<std::string> own;
    for (const TypeTree& node : tree.m_Children)
        own.push_back(node.m_Type + " " + node.m_Name);
    // The size assertion above guarantees that end() - 5 does not reach before the beginning.
    own.erase(own.begin(), own.end() - 5); // the component's fields come first
    EXPECT_EQ(own, (std::vector<std::string>{"Quaternionf m_LocalRotation", "Vector3f m_LocalPosition", "Vector3f m_LocalScale",
                                             "vector m_Children", "PPtr<Transform> m_Father"}));
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_LocalRotation")->m_MetaFlag & 0xffff, 0x2800);
    // Masking with the same value that is expected checks that these bits are set and ignores any
    // others. The rotation row above instead compares the low 16 bits exactly.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Children")->m_MetaFlag & 0x10061, 0x10061);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Father")->m_MetaFlag & 0x10081, 0x10081);
    ASSERT_TRUE(FindTypeTreeNodeByPath(tree, "m_Children.Array.data"));
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Children.Array.data")->m_Type, "PPtr<Transform>");

    BlockMemoryCacher memory;
    std::vector<uint8_t> bytes = WriteObject(*t, memory);
    // The copy is never attached to a game object nor recorded in objects, so the test destroys it
    // itself.
    Transform* copy = CreateObjectFromCode<Transform>();
    BinaryReadTransfer reader;
    reader.SetupRead(memory, 0, bytes.size(), 0);
    copy->VirtualRedirectTransfer(reader);
    // Ending exactly at the size written shows that reading and writing walk the same fields:
    // nothing was left over and nothing was read past the end.
    EXPECT_EQ(reader.EndRead(), bytes.size());
    EXPECT_FALSE(reader.HasReadFailed());
    EXPECT_EQ(copy->GetLocalPosition(), t->GetLocalPosition());
    EXPECT_EQ(copy->GetLocalRotation(), t->GetLocalRotation());
    EXPECT_EQ(copy->GetLocalScaleClass(), kUniformScale); // recomputed by the read
    ASSERT_EQ(copy->GetChildCount(), 1);
    // Read references stay unresolved until first use.
    EXPECT_EQ(copy->GetChildrenInternal()[0].GetInstanceID(), child->GetInstanceID());
    EXPECT_EQ(copy->GetParentPtrInternal().GetInstanceID(), parent->GetInstanceID());
    EXPECT_EQ(copy->GetParent(), parent);
    BlockMemoryCacher again;
    // Writing the copy must give the same bytes, which also covers fields not compared one by one
    // above.
    EXPECT_EQ(WriteObject(*copy, again), bytes);
    // The copy lists child, whose father is still t. Emptying the list first keeps the destruction
    // of the copy from reaching that child.
    copy->GetChildrenInternal().clear();
    DestroySingleObject(copy);
}
