/*
 * Checks how animation clips find the properties they drive and how the values of several playing
 * clips are mixed. The fixture puts a time manager on a hand-driven clock and an animation manager
 * into the manager context, and builds small hierarchies of game objects. A typical test fills
 * clips with two-key curves, hands them to an Animation through AnimationOn, blends states in, and
 * calls Frame to advance the clock and sample. It then reads the result from the Transform or
 * Light itself, so binding, weighting and writing are tested together.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "tests/Support/EngineClasses.h"

inline namespace animation_binding_tests
{
// Time moves only when a test adds to it, so every sample falls on an exact moment; Sleep advances
// the clock instead of blocking.
struct BindingClock : TimeSource
{
    double now = 0.0;
    double Now() override { return now; }
    void Sleep(double seconds) override { now += seconds; }
};

struct BindingFixture : testing::Test
{
    BindingClock clock;
    TimeManager* time = nullptr;
    AnimationManager* manager = nullptr;
    // Instance IDs rather than pointers: an object already destroyed, by the test or as a
    // component, is looked up in vain at the end and skipped instead of being freed twice.
    std::vector<SInt32> made;

    void SetUp() override
    {
        RegisterEngineClassesOnce();
        // Has to come before the updates below, which would otherwise read another clock.
        SetTimeSource(&clock);
        time = CreateObjectFromCode<TimeManager>();
        SetManagerInContext(ManagerContext::kTimeManager, time);
        // Whole frames of any length, and the start-up frames (the first
        // does not advance, the next advances a fixed step) behind us.
        time->SetMaximumTimestep(1000.0F);
        // Two updates, one for each start-up frame, so that the first Frame of a test advances by
        // exactly the time it asks for.
        time->Update();
        time->Update();
        manager = CreateObjectFromCode<AnimationManager>();
        SetManagerInContext(ManagerContext::kAnimationManager, manager);
    }
    void TearDown() override
    {
        // Components before their game objects, newest first.
        for (size_t i = made.size(); i-- > 0;)
        {
            // The first pass handles game objects only. Each component is detached before it is
            // destroyed, so the game object never holds a pointer to a freed one; index 0 is taken
            // until none is left.
            if (Vexel::GameObject* go = dynamic_vexel_cast<Vexel::GameObject>(FindObjectByInstanceID(made[i])))
            {
                while (go->GetComponentCount() > 0)
                {
                    Object* component = go->GetComponentPtrAtIndex(0);
                    go->RemoveComponentAtIndex(0);
                    DestroySingleObject(component);
                }
            }
        }
        // What remains is mainly the emptied game objects and the clips; transforms and other
        // attached components went in the first pass and are no longer found.
        for (size_t i = made.size(); i-- > 0;)
            if (Object* o = FindObjectByInstanceID(made[i]))
                DestroySingleObject(o);
        // The slot is emptied before its manager is destroyed, so that nothing can reach a freed
        // manager through the context.
        SetManagerInContext(ManagerContext::kAnimationManager, nullptr);
        DestroySingleObject(manager);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        DestroySingleObject(time);
        // The clock is a member of the fixture and dies with it, so the global time source must
        // let go of it. It goes last, after the time manager that reads it.
        SetTimeSource(nullptr);
    }
    template<class T>
    T* Keep(T* o)
    {
        made.push_back(o->GetInstanceID());
        return o;
    }
    Transform* Node(const char* name, Transform* parent = nullptr)
    {
        Vexel::GameObject* go = Keep(CreateObjectFromCode<Vexel::GameObject>());
        go->ResetToDefaults();
        go->SetName(name);
        Transform* t = Keep(CreateObjectFromCode<Transform>());
        go->AddComponentInternal(t);
        if (parent != nullptr)
            t->SetParent(parent);
        go->Activate();
        return t;
    }
    AnimationClip* Clip(const char* name)
    {
        AnimationClip* clip = Keep(CreateObjectFromCode<AnimationClip>());
        clip->SetName(name);
        return clip;
    }
    // Gives the root an Animation with these clips, not yet playing. The clips are woken before
    // the component gets them, and automatic play is switched off before the component wakes, so a
    // test alone decides which states run.
    Animation* AnimationOn(Transform& root, std::vector<AnimationClip*> clips)
    {
        Animation* a = CreateObjectFromCode<Animation>();
        std::vector<PPtr<AnimationClip>> refs;
        for (AnimationClip* c : clips)
        {
            c->WakeUp(0);
            refs.push_back(PPtr<AnimationClip>(c));
        }
        a->SetClips(refs);
        a->SetPlayAutomatically(false);
        root.GetGameObject().AddComponentInternal(a);
        Keep(a);
        a->WakeUp(0);
        return a;
    }
    void Frame(double dt)
    {
        // The order matters: the time manager picks up the new clock value first, and the
        // animation manager then samples with it. Swapped, each sample would lag one frame behind.
        clock.now += dt;
        time->Update();
        manager->Update();
    }
};

// Two keys, at 0 and at end. Their slopes are left flat, so the curve eases in and out: halfway
// through it is at the middle of a and b, but at other times it is off the straight line.
Vector3Curve Position(const char* path, Vector3f a, Vector3f b, float end = 1.0F)
{
    Vector3Curve c;
    c.path = path;
    KeyframeTpl<Vector3f> keys[] = {KeyframeTpl<Vector3f>(0.0F, a), KeyframeTpl<Vector3f>(end, b)};
    c.curve.Assign(keys, keys + 2);
    return c;
}

FloatCurve Float(const char* path, int classID, const char* attribute, float a, float b, float end = 1.0F)
{
    FloatCurve c;
    c.path = path;
    c.classID = classID;
    c.attribute = attribute;
    Keyframe keys[] = {Keyframe(0.0F, a), Keyframe(end, b)};
    c.curve.Assign(keys, keys + 2);
    return c;
}

// Both keys hold the same rotation, so the value does not depend on the sample time. Two keys are
// still needed, since a curve with a single key is bound but not written.
QuaternionCurve Rotation(const char* path, Quaternionf q, float end = 1.0F)
{
    QuaternionCurve c;
    c.path = path;
    KeyframeTpl<Quaternionf> keys[] = {KeyframeTpl<Quaternionf>(0.0F, q), KeyframeTpl<Quaternionf>(end, q)};
    c.curve.Assign(keys, keys + 2);
    return c;
}
} // namespace

TEST(AnimationBinder, MaterialAttributes)
{
    RegisterEngineClassesOnce();
    struct Case
    {
        const char* attribute;
        bool binds;
        int kind, component, material;
    };
    // The binder needs some object to refer to, but the attribute text alone decides these
    // results, so a clip will do.
    Object* any = CreateObjectFromCode<AnimationClip>();
    // An index in brackets chooses the material, 0 when absent. The suffix chooses the component:
    // .a gives 3 and .r gives 0, while offset.y and scale.x share one kind as components 3 and 0.
    // An unknown suffix and a bracket left open must both fail to bind.
    for (const Case& c : {Case{"_Color.a", true, 7, 3, 0}, Case{"[1]._MainTex.offset.y", true, 9, 3, 1}, Case{"_Glow", true, 6, 0, 0},
                          Case{"_MainTex.rotation", true, 8, 0, 0}, Case{"_MainTex.scale.x", true, 9, 0, 0}, Case{"_Color.r", true, 7, 0, 0},
                          Case{"_Color.q", false, 0, 0, 0}, Case{"[1_Color", false, 0, 0, 0}})
    {
        BoundCurve bound;
        EXPECT_EQ(GetAnimationBinder().BindAttribute(21, *any, c.attribute, bound), c.binds) << c.attribute;
        if (!c.binds)
            continue;
        EXPECT_EQ(bound.kind, c.kind) << c.attribute;
        EXPECT_EQ(bound.component, c.component) << c.attribute;
        // For material curves the target pointer carries the material's index, not an address,
        // hence the cast back to a number.
        EXPECT_EQ(int(intptr_t(bound.target)), c.material) << c.attribute;
    }
    DestroySingleObject(any);

    CurveID zero("", 0, "", nullptr, 0);
    zero.CalculateHash();
    EXPECT_EQ(zero.hash, 2u);
    // Each step shifts the hash by four bits and adds the character: 97 * 16 + 98 = 1650.
    EXPECT_EQ(HashCurveString("ab"), uint32_t(('a' << 4) + 'b'));
}

TEST_F(BindingFixture, TwoClipsShareABoundCurveAndMissingPathsDrop)
{
    Transform* root = Node("Root");
    Transform* arm = Node("Arm", root);
    Transform* hand = Node("Hand", arm);
    AnimationClip* a = Clip("a");
    AnimationClip* b = Clip("b");
    // Both clips drive Arm/Hand, which must end up as one bound curve, while no child matches the
    // path Nowhere.
    a->GetPositionCurves() = {Position("Arm/Hand", Vector3f(0, 0, 0), Vector3f(2, 0, 0)), Position("Nowhere", Vector3f(), Vector3f(1, 1, 1))};
    b->GetPositionCurves() = {Position("Arm/Hand", Vector3f(0, 4, 0), Vector3f(0, 4, 0))};
    b->GetRotationCurves() = {Rotation("Arm", Quaternionf(0, 0, 0, 1))};
    // A single key is bound but never written.
    QuaternionCurve single;
    single.path = "";
    KeyframeTpl<Quaternionf> one(0.0F, Quaternionf(1, 0, 0, 0));
    single.curve.Assign(&one, &one + 1);
    b->GetRotationCurves().push_back(single);
    Animation* animation = AnimationOn(*root, {a, b});
    animation->BuildAnimationStates();
    // Built by hand here so the bindings can be examined before any frame has run.
    animation->RebuildBoundCurves();

    // Arm/Hand position (shared), Arm rotation, root rotation: "Nowhere" is gone.
    ASSERT_EQ(animation->GetBoundCurves().size(), 3u);
    AnimationState* sa = animation->GetState("a");
    AnimationState* sb = animation->GetState("b");
    // States index their curves by bound curve, so the shared position is entry 0 in both, each
    // pointing at its own clip's data.
    EXPECT_EQ(sa->GetCurves()[0], &a->GetPositionCurves()[0].curve);
    EXPECT_EQ(sb->GetCurves()[0], &b->GetPositionCurves()[0].curve);
    // The root rotation has its bound entry, but the null here keeps its single key from being
    // written. The last check of this test relies on it: the root stays at identity.
    EXPECT_EQ(sb->GetCurves()[2], nullptr);
    // Arm and Hand are animated too, yet only the root, their common ancestor, is listed.
    EXPECT_EQ(animation->GetAffectedTransforms(), (std::vector<Transform*>{root}));
    EXPECT_EQ(animation->GetTransformChangedMask(), 3);

    // Blend: 0.3 and 0.1 of the same position write 0.75 / 0.25.
    animation->Blend("a", 0.3F, 0.0F);
    animation->Blend("b", 0.1F, 0.0F);
    Frame(0.5);
    // The weights are divided by their sum of 0.4. At 0.5 clip a is at x = 1 and y = 0, and clip b
    // at x = 0 and y = 4, so the hand lands at x = 0.75 and y = 1.
    EXPECT_NEAR(hand->GetLocalPosition().x, 0.75F * 1.0F, 1e-5F);
    EXPECT_NEAR(hand->GetLocalPosition().y, 0.25F * 4.0F, 1e-5F);
    EXPECT_EQ(root->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
}

TEST_F(BindingFixture, WeightsSignsThresholdsAndTheWholeListPath)
{
    Transform* root = Node("Root");
    Light* light = Keep(CreateObjectFromCode<Light>());
    root->GetGameObject().AddComponentInternal(light);
    AnimationClip* lone = Clip("lone");
    lone->GetPositionCurves() = {Position("", Vector3f(3, 0, 0), Vector3f(3, 0, 0))};
    lone->GetFloatCurves() = {Float("", 108, "m_Intensity", 5.0F, 5.0F)};
    AnimationClip* flipped = Clip("flipped");
    const Quaternionf q(0.0F, 0.70710677F, 0.0F, 0.70710677F);
    flipped->GetRotationCurves() = {Rotation("", q)};
    AnimationClip* negated = Clip("negated");
    negated->GetRotationCurves() = {Rotation("", -q)};
    AnimationClip* toggle = Clip("toggle");
    toggle->GetFloatCurves() = {Float("", 108, "m_Enabled", 0.0005F, 0.0005F)};
    Animation* animation = AnimationOn(*root, {lone, flipped, negated, toggle});

    // A lone state at 0.2 writes the full value.
    animation->Blend("lone", 0.2F, 0.0F);
    // With no other state on these curves the weight is divided by itself. Were it not, x would
    // come out as 0.6 and the intensity as 1.
    Frame(0.1);
    EXPECT_FLOAT_EQ(root->GetLocalPosition().x, 3.0F);
    EXPECT_FLOAT_EQ(light->GetIntensity(), 5.0F);

    // q and -q mix to q.
    animation->Blend("flipped", 1.0F, 0.0F);
    animation->Blend("negated", 1.0F, 0.0F);
    Frame(0.1);
    Quaternionf r = root->GetLocalRotation();
    // q and -q are the same rotation, but added as they are with equal weights they cancel to
    // zero. One has to be flipped to the other's side first; which one is left open, so only
    // magnitudes are compared.
    EXPECT_NEAR(std::fabs(r.y), q.y, 1e-5F);
    EXPECT_NEAR(std::fabs(r.w), q.w, 1e-5F);

    // A boolean: 0.0005 writes 0.
    animation->Blend("toggle", 1.0F, 0.0F);
    Frame(0.1);
    // A plain test for non-zero would turn the light on with this value; small values have to
    // count as off.
    EXPECT_FALSE(light->GetEnabled());
}

TEST_F(BindingFixture, ThirtyThreeStatesMatchThirtyTwoThroughTheWholeList)
{
    Transform* root = Node("Root");
    std::vector<AnimationClip*> clips;
    for (int i = 0; i < 33; ++i)
    {
        // Starting at 100 keeps all names at three digits, so c100 to c132 sort as text in the
        // order of their numbers.
        AnimationClip* c = Clip(("c" + std::to_string(100 + i)).c_str());
        c->GetPositionCurves() = {Position("", Vector3f(float(i), 0, 0), Vector3f(float(i), 0, 0))};
        clips.push_back(c);
    }
    Animation* animation = AnimationOn(*root, clips);
    for (int i = 0; i < 33; ++i)
        animation->Blend("c" + std::to_string(100 + i), 1.0F, 0.0F);
    Frame(0.1);
    EXPECT_NEAR(root->GetLocalPosition().x, 16.0F, 1e-4F); // mean of 0 .. 32
    // Play stops the other states, c132 among them, and the loop brings back only 1 to 31. If c132
    // still counted, the mean would stay at 16.
    animation->Play("c100", 0);
    for (int i = 1; i < 32; ++i)
        animation->Blend("c" + std::to_string(100 + i), 1.0F, 0.0F);
    Frame(0.1);
    EXPECT_NEAR(root->GetLocalPosition().x, 15.5F, 1e-4F); // mean of 0 .. 31
}

TEST_F(BindingFixture, SampleAnimationWrapsTheTime)
{
    Transform* root = Node("Root");
    AnimationClip* clip = Clip("loop");
    clip->GetPositionCurves() = {Position("", Vector3f(0, 0, 0), Vector3f(2, 0, 0), 2.0F)};
    // No Animation component or manager is involved in this test, so the clip has to be woken by
    // hand.
    clip->WakeUp(0);
    SampleAnimation(root->GetGameObject(), *clip, 5.0F, 2);
    // The clip is 2 long, so time 5 wraps to 1, the middle of the curve from 0 to 2. Clamping to
    // the end would give 2.
    EXPECT_FLOAT_EQ(root->GetLocalPosition().x, 1.0F);
}

// A destroyed component lets go of the curves bound into it: the next sample
// binds again without it and the rest keeps animating.
TEST_F(BindingFixture, DestroyingABoundComponentRebindsWithoutIt)
{
    // The fixture installs no notification manager, and this test needs one for word of the
    // destroyed light to reach the animation.
    NotificationManager* notifications = CreateObjectFromCode<NotificationManager>();
    SetManagerInContext(ManagerContext::kNotificationManager, notifications);
    Transform* root = Node("Root");
    Transform* lamp = Node("Lamp", root);
    // Not handed to Keep, because the test destroys it itself.
    Light* light = CreateObjectFromCode<Light>();
    lamp->GetGameObject().AddComponentInternal(light);
    AnimationClip* glow = Clip("glow");
    glow->GetFloatCurves() = {Float("Lamp", 108, "m_Intensity", 0.0F, 2.0F)};
    glow->GetPositionCurves() = {Position("", Vector3f(0, 0, 0), Vector3f(1, 0, 0))};
    Animation* animation = AnimationOn(*root, {glow});
    animation->Play("glow", 0);
    Frame(0.5);
    ASSERT_EQ(animation->GetBoundCurves().size(), 2u);
    EXPECT_NEAR(light->GetIntensity(), 1.0F, 1e-5F);

    DestroyObjectImmediate(light);
    // The bindings are dropped at once, not at the next sample, so no bound curve is left pointing
    // into the freed light.
    EXPECT_TRUE(animation->GetBoundCurves().empty());
    // Playback goes on from 0.5 to 0.75 rather than restarting. With flat keys the value there is
    // 3 * 0.5625 - 2 * 0.421875 = 0.84375, where a straight line would give 0.75.
    Frame(0.25);
    ASSERT_EQ(animation->GetBoundCurves().size(), 1u);
    EXPECT_EQ(animation->GetBoundCurves()[0].targetObject, root);
    // Flat keys: the smooth step at 0.75.
    EXPECT_NEAR(root->GetLocalPosition().x, 0.84375F, 1e-5F);

    // Taken down before the fixture's TearDown, whose destroyed components then find an empty slot
    // instead of a freed manager.
    SetManagerInContext(ManagerContext::kNotificationManager, nullptr);
    DestroySingleObject(notifications);
}
