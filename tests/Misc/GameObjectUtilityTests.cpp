/*
 * Exercises the component utilities against a running engine: requirement tables, adding by class,
 * name or script, the removal check, immediate destruction, unloading, and searches by tag, camera
 * and script class. The fixture starts the engine and empties the shared trace before each test,
 * and trace components then write their callbacks into it, so a test compares the whole list to
 * prove an order of events. Refusals are checked by exact text, either from an error string or
 * from a log capture that must exist before the call that logs. Script tests put a FakeScripts in
 * place first, since it answers for the managed side. The engine's object world outlives a single
 * test, so tests destroy what they make, and instance IDs are saved before a destruction because
 * the pointers dangle afterwards.
 */
#include "tests/Misc/GameObjectUtilityTestSupport.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"

#include <gtest/gtest.h>
#include <algorithm>

inline namespace game_object_utility_tests
{
typedef std::vector<std::string> Strings;

// Fixture behind the tests here. Start-up is asked for before every test but takes effect once, so
// registered classes and live objects carry over from one test to the next.
struct ComponentUtility : ::testing::Test
{
    void SetUp() override
    {
        StartEngineForComponentTests();
        // The trace is one list for the whole program, and the cleanup at the end of an earlier
        // test may have added entries to it. Without this, a comparison of the full list would
        // depend on which tests ran before.
        Trace().clear();
    }
    int ID(const char* name) { return Object::StringToClassID(name); }
};

std::string Message(const LineLog& log, size_t index)
{
    return index < log.Lines().size() ? log.Lines()[index].message : std::string("<none>");
}
} // namespace

// ---------------------------------------------------------------------------
// Tables

TEST_F(ComponentUtility, RequirementTablesResolveOnlyRegisteredClasses)
{
    // Each list holds the direct requirements and nothing further. HingeJoint names Rigidbody
    // alone, although a Rigidbody in turn needs a Transform; following that chain is the work of
    // adding, not of the table.
    struct Row
    {
        const char* name;
        std::vector<SInt32> required;
    } rows[] = {
        {"MeshRenderer", {ClassID_Transform}},
        {"SkinnedMeshRenderer", {ClassID_Transform}},
        {"Renderer", {ClassID_Transform}},
        {"GUIText", {ClassID_Transform}},
        {"CharacterController", {ClassID_Transform}},
        {"HingeJoint", {ClassID_Rigidbody}},
        {"ConstantForce", {ClassID_Rigidbody}},
        {"FlareLayer", {ClassID_Camera}},
        {"GUILayer", {ClassID_Camera}},
        {"AudioSource", {ClassID_Transform}},
        {"Transform", {}},
        {"MonoBehaviour", {}},
        {"Material", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.required, GetRequiredComponentClasses(ID(row.name))) << row.name;
    // An ID that belongs to no class gives an empty list, the same answer as a class without
    // requirements.
    EXPECT_TRUE(GetRequiredComponentClasses(-1).empty());

    for (const char* name : {"HingeJoint", "AudioSource", "MonoBehaviour", "NetworkView"})
        EXPECT_TRUE(AllowsMultipleComponentsOfClass(ID(name))) << name;
    // Joint does not allow repeats while HingeJoint above does, so the permission is looked up for
    // the exact class asked about.
    for (const char* name : {"BoxCollider", "Joint", "Transform", "Camera"})
        EXPECT_FALSE(AllowsMultipleComponentsOfClass(ID(name))) << name;
}

// ---------------------------------------------------------------------------
// Adding

TEST_F(ComponentUtility, AddingBuildsRequirementChainsInOrder)
{
    // Requirements go in before the class that needs them. For HingeJoint on an empty object,
    // Rigidbody is needed first and it needs Transform, which gives Transform, Rigidbody,
    // HingeJoint. The Collider row shows that a refusal does not undo this: nothing is returned,
    // yet the Transform added on the way stays.
    struct Row
    {
        const char* add;
        bool added;
        Strings components;
    } rows[] = {
        {"MeshRenderer", true, {"Transform", "MeshRenderer"}},
        {"HingeJoint", true, {"Transform", "Rigidbody", "HingeJoint"}},
        {"ConstantForce", true, {"Transform", "Rigidbody", "ConstantForce"}},
        {"GUILayer", true, {"Transform", "Camera", "GUILayer"}},
        {"Collider", false, {"Transform"}},
    };
    for (const Row& row : rows)
    {
        // A fresh object for each row, because components left by an earlier row would already
        // meet the requirements of the next one and hide a missing step.
        Vexel::GameObject* go = MakeObject("Empty", {});
        std::string error;
        Vexel::Component* added = AddComponent(*go, ID(row.add), nullptr, &error);
        EXPECT_EQ(row.added, added != nullptr) << row.add;
        EXPECT_EQ(row.components, ComponentNames(*go)) << row.add;
        if (added)
        {
            EXPECT_TRUE(error.empty());
            EXPECT_EQ(go, added->GetGameObjectPtr());
        }
        DestroyObjectImmediate(go);
    }
}

// Compares complete refusal texts. The same string is passed to each failing call, so every
// refusal has to replace the previous text and not append to it.
TEST_F(ComponentUtility, AddingRefusesWithTheFixedTexts)
{
    Vexel::GameObject* go = MakeObject("Ship", {"BoxCollider"});
    std::string error;

    EXPECT_EQ(nullptr, AddComponent(*go, ID("BoxCollider"), nullptr, &error));
    EXPECT_EQ("Can't add component 'BoxCollider' to Ship because such a component is already added to the game object!", error);
    // Collider is both abstract and, through the BoxCollider, already present on Ship. The
    // duplicate text wins here, while the empty object below gets the abstract text for the same
    // class, so the duplicate check comes first.
    EXPECT_EQ(nullptr, AddComponent(*go, ID("Collider"), nullptr, &error));
    EXPECT_EQ("Can't add component 'Collider' to Ship because such a component is already added to the game object!", error);

    Vexel::GameObject* empty = MakeObject("Empty", {});
    EXPECT_EQ(nullptr, AddComponent(*empty, ID("Collider"), nullptr, &error));
    EXPECT_EQ("Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from "
              "'Collider' instead.", error);
    EXPECT_EQ(nullptr, AddComponent(*empty, ID("Material"), nullptr, &error));
    EXPECT_EQ("Can't add component because 'Material' is not derived from Component.", error);
    EXPECT_EQ(nullptr, AddComponent(*empty, ID("GameObject"), nullptr, &error));
    EXPECT_EQ("Can't add component because 'GameObject' is not derived from Component.", error);
    // No error text asked for: the refusal still comes back as null.
    EXPECT_EQ(nullptr, AddComponent(*empty, ID("Material")));

    // Different classes, and classes that may repeat.
    EXPECT_NE(nullptr, AddComponent(*go, ID("SphereCollider")));
    // Two of each go onto the same object. The first HingeJoint also brings the Rigidbody it
    // needs, and the second finds that one in place.
    for (const char* name : {"AudioSource", "HingeJoint", "NetworkView"})
    {
        EXPECT_NE(nullptr, AddComponent(*go, ID(name))) << name;
        EXPECT_NE(nullptr, AddComponent(*go, ID(name))) << name;
    }
    EXPECT_EQ(2, go->CountDerivedComponents(ID("AudioSource")));
    DestroyObjectImmediate(go);
    DestroyObjectImmediate(empty);
}

// The check on its own adds nothing; it reports whether a class could be created. For an abstract
// class the text offers the concrete classes derived from it, joined by "or", and names the game
// object.
TEST_F(ComponentUtility, AbstractRequirementListsTheConcreteClasses)
{
    Vexel::GameObject* go = MakeObject("Speaker", {});
    std::string text;
    EXPECT_FALSE(CheckComponentClassNotAbstract(*go, ID("AudioBehaviour"), text));
    EXPECT_EQ("Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game object "
              "'Speaker' first.", text);
    EXPECT_TRUE(CheckComponentClassNotAbstract(*go, ID("AudioSource"), text));
    DestroyObjectImmediate(go);
}

TEST_F(ComponentUtility, AddingByName)
{
    Vexel::GameObject* go = MakeObject("Crate", {});
    std::string error;
    // The namespace in front is dropped before the class is looked up, so "VexelEngine.Rigidbody"
    // and "Rigidbody" mean the same class. The later refusal of "VexelEngine.Nothing" accordingly
    // quotes just 'Nothing'.
    EXPECT_NE(nullptr, AddComponentByName(*go, "VexelEngine.Rigidbody", &error));
    EXPECT_EQ((Strings{"Transform", "Rigidbody"}), ComponentNames(*go));

    EXPECT_EQ(nullptr, AddComponentByName(*go, "Rigidbody", &error));
    EXPECT_EQ("Can't add component 'Rigidbody' to Crate because such a component is already added to the game object!", error);
    EXPECT_EQ(nullptr, AddComponentByName(*go, "VexelEngine.Nothing", &error));
    EXPECT_EQ("Can't add component because class 'Nothing' doesn't exist!", error);
    EXPECT_EQ(nullptr, AddComponentByName(*go, "Material", &error));
    EXPECT_EQ("Can't add component because 'Material' is not derived from Component.", error);
    DestroyObjectImmediate(go);
}

TEST_F(ComponentUtility, CreatingGameObjectsLogsFailedNamesAtTheirLines)
{
    LineLog log;
    // A failed name is logged and skipped, and the names after it are still tried: the two bad
    // ones surround two good ones, and both good ones arrive in order. The null pointer ends the
    // list of names.
    Vexel::GameObject* go = CreateGameObject("Cube", "Nothing", "Transform", "MeshRenderer", "Material", nullptr);
    ASSERT_NE(nullptr, go);
    EXPECT_TRUE(go->IsActive());
    EXPECT_STREQ("Cube", go->GetName());
    EXPECT_EQ((Strings{"Transform", "MeshRenderer"}), ComponentNames(*go));
    // The number before each colon is the place the message was logged from. An unknown name and a
    // known class that can't be added are reported from different places, so the two numbers
    // differ.
    EXPECT_EQ((Strings{"333:Can't add component because class 'Nothing' doesn't exist!",
                       "341:Can't add component because 'Material' is not derived from Component."}),
              log.Summary());
    for (const LoggedLine& line : log.Lines())
    {
        EXPECT_EQ(kError, line.mode);
        EXPECT_NE(std::string::npos, line.file.find("Runtime/Misc/GameObjectUtility")) << line.file;
    }
    DestroyObjectImmediate(go);
}

// Covers the lower-level way of making a component, which both attaches and resets it. The label
// is empty in the trace because the component is created inside the call, before a test could name
// it.
TEST_F(ComponentUtility, ProducedComponentsAreAttachedThenWokenWithFour)
{
    Vexel::GameObject* go = MakeObject("Go", {"Transform"});
    ProduceComponent(*go, ClassID_TraceComponent);
    // Attached to the active game object (8), then woken again after the reset (4).
    EXPECT_EQ((Strings{":wake8", ":wake4"}), Trace());
    std::string error;
    // The abstract class is refused here with a text of its own, different from the one
    // AddComponent gives for Collider.
    EXPECT_EQ(nullptr, ProduceComponent(*go, ID("Collider"), nullptr, &error));
    EXPECT_EQ("Can't add component because the component 'Collider' can't be produced.", error);
    DestroyObjectImmediate(go);
}

TEST_F(ComponentUtility, LoadRepairAddsTheMissingTransform)
{
    LineLog log;
    // Made without components, the state a damaged file could leave behind. The consistency check
    // then has to supply the Transform by itself.
    Vexel::GameObject* go = MakeObject("Loaded", {});
    go->CheckConsistency();
    EXPECT_EQ((Strings{"Transform"}), ComponentNames(*go));
    DestroyObjectImmediate(go);
}

// ---------------------------------------------------------------------------
// Script components through the stand-in bridge

TEST_F(ComponentUtility, ScriptChecksInOrder)
{
    // Has to be in place before scripts are made and must outlive the game object, whose script
    // components are answered for by it.
    FakeScripts scripts;
    FakeClass usable{"Usable", "", nullptr};
    FakeClass iface{"IThing", "", nullptr};
    iface.isInterface = true;
    FakeClass generic{"Pool", "", nullptr};
    generic.isGeneric = true;

    // Status 4 gives the file name text with or without the editor flag, so that check precedes
    // the editor one. Status -1 gives the editor text with the flag and the compilation text
    // without it. Status 5 gives the interface text for an interface and the abstract text
    // otherwise. A script without a class is quoted as 'Missing', and a generic class is refused
    // even with status 0.
    struct Row
    {
        Object* script;
        const char* text;
    } rows[] = {
        {nullptr, "Can't add script behaviour because the script couldn't be found."},
        {scripts.MakeScript(&usable, 4), "Can't add script behaviour Usable. The scripts file name does not match the name of the class defined in the script!"},
        {scripts.MakeScript(&usable, 4, true), "Can't add script behaviour Usable. The scripts file name does not match the name of the class defined in the script!"},
        {scripts.MakeScript(&usable, -1, true), "Can't add script behaviour Usable because it is an editor script. To attach a script it needs to be outside the 'Editor' folder."},
        {scripts.MakeScript(&usable, -1), "Script Usable has not finished compilation yet. Please wait until compilation of the script has finished and try again."},
        {scripts.MakeScript(&iface, 5), "Can't add script behaviour IThing. The script can't be an interface!"},
        {scripts.MakeScript(&usable, 5), "Can't add script behaviour Usable. The script class can't be abstract!"},
        {scripts.MakeScript(&usable, 3), "Can't add script behaviour Usable. The script needs to derive from MonoBehaviour!"},
        {scripts.MakeScript(nullptr, 0), "Can't add script behaviour 'Missing'. The script needs to derive from MonoBehaviour!"},
        {scripts.MakeScript(&generic, 0), "Can't add script behaviour 'Pool'. Generic MonoBehaviours are not supported."},
    };
    Vexel::GameObject* go = MakeObject("Go", {"Transform"});
    for (const Row& row : rows)
    {
        std::string error;
        EXPECT_EQ(nullptr, AddComponent(*go, ClassID_MonoBehaviour, row.script, &error));
        EXPECT_EQ(row.text, error);
    }
    // Ten refusals have left nothing behind; the Transform from the start is still the one
    // component.
    EXPECT_EQ(1, go->GetComponentCount());

    // A usable script may be added twice; the script is set on the component.
    Object* script = scripts.MakeScript(&usable);
    Vexel::Component* first = AddComponent(*go, ClassID_MonoBehaviour, script);
    Vexel::Component* second = AddComponentByName(*go, "Usable");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Reads the script back through the bridge services, which proves that adding stored it on the
    // component and did not merely check it.
    EXPECT_EQ(script, GetScriptComponentServices()->GetBehaviourScript(*first));
    EXPECT_EQ("Usable (Script)", GetComponentDisplayName(*second));
    DestroyObjectImmediate(go);
}

TEST_F(ComponentUtility, ScriptRequirementsAreAddedFirstAndFailuresOnlyLogged)
{
    FakeScripts scripts;
    FakeClass helper{"Helper", "Game", nullptr};
    FakeClass unscripted{"NoAsset", "", nullptr};
    FakeClass player{"Player", "Game", nullptr};
    // Mixes requirements that can be met with ones that can't: an engine class, a null entry, a
    // class with a script asset, one without an asset, and an abstract engine class. The null
    // entry and the class without an asset are passed over without a message.
    player.requiredClasses = {scripts.EngineClass("Rigidbody"), nullptr, &helper, &unscripted, scripts.EngineClass("Collider")};
    scripts.MakeScript(&helper);
    Object* playerScript = scripts.MakeScript(&player);

    LineLog log;
    Vexel::GameObject* go = MakeObject("Hero", {});
    Vexel::Component* added = AddComponent(*go, ClassID_MonoBehaviour, playerScript);
    ASSERT_NE(nullptr, added);
    // Rigidbody brings the Transform, then comes Helper at index 2 and Player last at index 3. The
    // failed Collider requirement does not stop Player from being added.
    EXPECT_EQ((Strings{"Transform", "Rigidbody", "MonoBehaviour", "MonoBehaviour"}), ComponentNames(*go));
    EXPECT_EQ("Helper (Script)", GetComponentDisplayName(*go->GetComponentPtrAtIndex(2)));
    EXPECT_EQ(added, go->GetComponentPtrAtIndex(3));
    // The abstract engine class is refused with its concrete classes listed.
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ(272, log.Lines()[0].line);
    // Finding the text at position 0 means the message starts with it. The remainder of the class
    // list is left open, so other collider classes may follow.
    EXPECT_EQ(0u, Message(log, 0).find("Adding component failed. Add required component of type 'MeshCollider' or 'BoxCollider'"));

    // Present requirements are not added again.
    log.Clear();
    Vexel::Component* again = AddComponent(*go, ClassID_MonoBehaviour, playerScript);
    ASSERT_NE(nullptr, again);
    // Four components were there and one more Player makes five; a second Rigidbody or Helper
    // would raise the count further.
    EXPECT_EQ(5, go->GetComponentCount());
    DestroyObjectImmediate(go);
}

// ---------------------------------------------------------------------------
// Removal test

TEST_F(ComponentUtility, RemovalNamesWhatDependsOnTheComponent)
{
    // Three names give six components, since the joint brings Transform and Rigidbody and the two
    // layers share one Camera.
    Vexel::GameObject* go = MakeObject("Rig", {"HingeJoint", "GUILayer", "FlareLayer"});
    std::string text;
    // The Transform has a fixed refusal of its own and does not list its dependents, even though
    // the Rigidbody here needs it.
    EXPECT_FALSE(CanRemoveComponent(*go->QueryComponent<Transform>(), text));
    EXPECT_EQ("Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' on the game "
              "object instead. Destroying the transform component is not allowed.", text);

    EXPECT_FALSE(CanRemoveComponent(*go->QueryComponentByClassID(ID("Rigidbody")), text));
    EXPECT_EQ("Can't remove Rigidbody because HingeJoint depends on it", text);
    EXPECT_FALSE(CanRemoveComponent(*go->QueryComponentByClassID(ID("Camera")), text));
    // All dependents are named, in the order of the components on the object.
    EXPECT_EQ("Can't remove Camera because GUILayer, FlareLayer depends on it", text);

    // Nothing needs the joint; a detached component is not removable from anything.
    text = "stale";
    // A permitted removal empties the text, so the old "stale" must be gone. The detached
    // component further down is different: it returns false and leaves the text as it was, so a
    // caller can't count on a reason being given.
    EXPECT_TRUE(CanRemoveComponent(*go->QueryComponentByClassID(ID("HingeJoint")), text));
    EXPECT_EQ("", text);
    Vexel::Component* loose = static_cast<Vexel::Component*>(Object::CreateObjectFromClassID(ID("Rigidbody"), 0, nullptr, kCreateLocked));
    text = "stale";
    EXPECT_FALSE(CanRemoveComponent(*loose, text));
    EXPECT_EQ("stale", text);
    // Belongs to no game object, so destroying the rig would not take it along.
    DestroyObjectImmediate(loose);
    DestroyObjectImmediate(go);
}

// A required script class blocks removal while a single component provides it. With a second one
// present, either may go, because the requirement is still met afterwards.
TEST_F(ComponentUtility, RemovalOfARequiredScriptDependsOnHowManyStay)
{
    FakeScripts scripts;
    FakeClass b{"B", "", nullptr};
    FakeClass a{"A", "", nullptr};
    a.requiredClasses = {&b};
    Object* scriptA = scripts.MakeScript(&a);
    Object* scriptB = scripts.MakeScript(&b);

    Vexel::GameObject* go = MakeObject("Go", {"Transform"});
    ASSERT_NE(nullptr, AddComponent(*go, ClassID_MonoBehaviour, scriptA));
    // Adding A pulled in B first, so B sits at index 1, between the Transform and A.
    Vexel::Component* firstB = go->GetComponentPtrAtIndex(1);
    EXPECT_EQ("B (Script)", GetComponentDisplayName(*firstB));

    std::string text;
    EXPECT_FALSE(CanRemoveComponent(*firstB, text));
    EXPECT_EQ("Can't remove B (Script) because A (Script) depends on it", text);

    ASSERT_NE(nullptr, AddComponent(*go, ClassID_MonoBehaviour, scriptB));
    // Two B components are present now; taking one away leaves one for A, so the same call that
    // was refused above succeeds.
    EXPECT_TRUE(CanRemoveComponent(*firstB, text));
    EXPECT_EQ("", text);
    DestroyObjectImmediate(go);
}

// ---------------------------------------------------------------------------
// Destruction

inline namespace game_object_utility_tests
{
// Plain pointers without ownership. Both dangle once the game object is destroyed, so take the
// instance IDs first if they are needed later.
struct Node
{
    Vexel::GameObject* go;
    Transform* transform;
};

// A game object whose trace component comes before its transform, so the
// trace shows when the game object's components go.
Node MakeNode(const char* name, Transform* parent)
{
    // Must start empty: asking for a Transform here would put it ahead of the trace component and
    // lose the order this helper exists for.
    Vexel::GameObject* go = MakeObject(name, {});
    AddTraced<TraceComponent>(*go, name);
    Transform* transform = static_cast<Transform*>(AddComponent(*go, ClassID_Transform));
    if (parent)
        transform->SetParent(parent, false);
    return Node{go, transform};
}

// Global because the destroy hook is a plain function pointer and can carry no state. A test has
// to clear it before installing the hook.
std::vector<std::string> gHookOrder;
// Stores a copy of the name, which stays readable after the game object is gone.
void RecordHook(Vexel::GameObject& go)
{
    gHookOrder.push_back(go.GetName());
}
} // namespace

TEST_F(ComponentUtility, HierarchyIsWarnedTopDownThenDestroyedLeavesFirst)
{
    Node outside = MakeNode("Outside", nullptr);
    Node root = MakeNode("Root", outside.transform);
    Node a = MakeNode("A", root.transform);
    MakeNode("A1", a.transform);
    Node b = MakeNode("B", root.transform);
    MakeNode("B1", b.transform);
    Node sibling = MakeNode("Sibling", outside.transform);
    // Building the tree wakes and moves the trace components, and those entries would otherwise
    // come before the ones compared below.
    Trace().clear();
    gHookOrder.clear();
    SetDestroyGameObjectHook(&RecordHook);
    std::vector<SInt32> gone = {root.go->GetInstanceID(), root.transform->GetInstanceID(), a.go->GetInstanceID(), b.transform->GetInstanceID()};

    DestroyObjectImmediate(root.go);
    // The hook is global as well; left installed, it would go on recording destructions in later
    // tests.
    SetDestroyGameObjectHook(nullptr);

    // The hook sees a parent before its children and finishes one branch before the next: Root, A,
    // A1, then B, B1.
    EXPECT_EQ((Strings{"Root", "A", "A1", "B", "B1"}), gHookOrder);
    // Two passes. The first goes from the top down and gives each object its deactivation and
    // warning together, so all of them are told while the entire tree still exists. The second
    // deletes children before their parent: A1, A, B1, B and finally Root.
    EXPECT_EQ((Strings{"Root:deactivate3", "Root:willDestroy", "A:deactivate3", "A:willDestroy", "A1:deactivate3", "A1:willDestroy",
                       "B:deactivate3", "B:willDestroy", "B1:deactivate3", "B1:willDestroy",
                       "A1:destroyed", "A:destroyed", "B1:destroyed", "B:destroyed", "Root:destroyed"}),
              Trace());
    // Only the top left its father; the rest went with it.
    ASSERT_EQ(1, outside.transform->GetChildCount());
    EXPECT_EQ(sibling.transform, &outside.transform->GetChild(0));
    for (SInt32 id : gone)
        EXPECT_EQ(nullptr, FindObjectByInstanceID(id));
    DestroyObjectImmediate(outside.go);
}

TEST_F(ComponentUtility, ComponentDestructionDeactivatesWarnsDetachesAndDestroys)
{
    Vexel::GameObject* go = MakeObject("Go", {"Transform"});
    TraceComponent* c = AddTraced<TraceComponent>(*go, "c");
    Trace().clear();
    DestroyObjectImmediate(c);
    // Mode 2 marks a component destroyed alone; within a destroyed game object the same callback
    // gets 3. The warning comes while the component is still alive, and the destructor entry is
    // last.
    EXPECT_EQ((Strings{"c:deactivate2", "c:willDestroy", "c:destroyed"}), Trace());
    EXPECT_EQ(1, go->GetComponentCount());

    // Inactive game object: no deactivation.
    go->Deactivate(0);
    c = AddTraced<TraceComponent>(*go, "d");
    Trace().clear();
    DestroyObjectImmediate(c);
    // The same call as above but without the deactivate entry, since a component on an inactive
    // game object was not active to begin with.
    EXPECT_EQ((Strings{"d:willDestroy", "d:destroyed"}), Trace());

    // A detached component is warned and destroyed.
    TraceComponent* loose = static_cast<TraceComponent*>(Object::CreateObjectFromClassID(ClassID_TraceComponent, 0, nullptr, kCreateLocked));
    loose->label = "loose";
    Trace().clear();
    DestroyObjectImmediate(loose);
    EXPECT_EQ((Strings{"loose:willDestroy", "loose:destroyed"}), Trace());

    // Other objects go at once; null does nothing.
    Object* material = Object::CreateObjectFromClassID(ID("Material"), 0, nullptr, kCreateLocked);
    // Saved beforehand because the pointer can't be asked for its ID after the destruction.
    SInt32 materialID = material->GetInstanceID();
    DestroyObjectImmediate(material);
    EXPECT_EQ(nullptr, FindObjectByInstanceID(materialID));
    DestroyObjectImmediate(nullptr);
    DestroyObjectImmediate(go);
}

TEST_F(ComponentUtility, RefusedDestructionsLogAtTheirLines)
{
    LineLog log;
    Vexel::GameObject* go = MakeObject("Go", {"HingeJoint"});
    Vexel::Component* body = go->QueryComponentByClassID(ID("Rigidbody"));
    Vexel::Component* joint = go->QueryComponentByClassID(ID("HingeJoint"));

    // Both this and the next call are refused after consulting the removal check, and both log
    // from the same place.
    DestroyObjectImmediate(go->QueryComponent<Transform>());
    DestroyObjectImmediate(body);
    ASSERT_EQ(2u, log.Lines().size());
    EXPECT_EQ(916, log.Lines()[0].line);
    EXPECT_EQ(916, log.Lines()[1].line);
    EXPECT_EQ("Can't remove Rigidbody because HingeJoint depends on it", Message(log, 1));
    EXPECT_EQ(body->GetInstanceID(), log.Lines()[1].objectInstanceID);
    // Transform, Rigidbody and HingeJoint are all still there, so a refusal changes nothing.
    EXPECT_EQ(3, go->GetComponentCount());

    // A broken joint is destroyed without consulting anything; so then is
    // the body, which nothing needs any more.
    DestroyObjectImmediate(joint, true);
    DestroyObjectImmediate(body);
    EXPECT_EQ((Strings{"Transform"}), ComponentNames(*go));

    // Inside physics callbacks only the refusal is logged.
    log.Clear();
    // A switch for the whole program, not for this object. It must be turned off again below, or
    // later destructions, including this test's own cleanup, would be refused too.
    Object::SetImmediateDestructionDisabled(true);
    DestroyObjectImmediate(go);
    DestroyObjectImmediate(nullptr);
    Object::SetImmediateDestructionDisabled(false);
    // Two messages for two calls: the switch is tested before the null check, so even null is
    // reported, with object ID 0.
    ASSERT_EQ(2u, log.Lines().size());
    EXPECT_EQ(885, log.Lines()[0].line);
    EXPECT_EQ("Destroying object immediately is not permitted during physics trigger and contact callbacks. You must use Destroy instead.",
              Message(log, 0));
    EXPECT_EQ(go->GetInstanceID(), log.Lines()[0].objectInstanceID);
    EXPECT_EQ(0, log.Lines()[1].objectInstanceID);
    EXPECT_EQ(go, FindObjectByInstanceID(go->GetInstanceID()));
    DestroyObjectImmediate(go);
}

TEST_F(ComponentUtility, DestroyingAgainFromInsideADestructionIsRefused)
{
    const char* kTwice = "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
    LineLog log;

    // The game object again, from a component's warning (its OnDestroy).
    Vexel::GameObject* go = MakeObject("Go", {"Transform"});
    TraceComponent* c = AddTraced<TraceComponent>(*go, "c");
    // Calls back into the destruction of the very object that is being destroyed. The inner call
    // is refused and logged, and the outer one carries on to the end.
    c->onWillDestroy = [go](TraceComponent&) { DestroyObjectImmediate(go); };
    SInt32 goID = go->GetInstanceID();
    DestroyObjectImmediate(go);
    EXPECT_EQ(nullptr, FindObjectByInstanceID(goID));

    // A component of a game object being destroyed.
    Vexel::GameObject* second = MakeObject("Second", {"Transform"});
    TraceComponent* d = AddTraced<TraceComponent>(*second, "d");
    TraceComponent* e = AddTraced<TraceComponent>(*second, "e");
    // Here the inner call names a different component, e, that is still alive but whose game
    // object is already on its way out. That is enough to refuse it.
    d->onWillDestroy = [e](TraceComponent&) { DestroyObjectImmediate(e); };
    DestroyObjectImmediate(second);

    // A script component already warned.
    FakeScripts scripts;
    FakeClass klass{"S", "", nullptr};
    Vexel::GameObject* third = MakeObject("Third", {"Transform"});
    Vexel::Component* behaviour = AddComponent(*third, ClassID_MonoBehaviour, scripts.MakeScript(&klass));
    // Sets the bridge's own mark for a component that has had its warning, so the refusal can be
    // tested without running a real script callback.
    scripts.SetWillDestroy(*behaviour);
    DestroyObjectImmediate(behaviour);

    ASSERT_EQ(3u, log.Lines().size());
    // Same text, three places: the game object again, a component of a doomed game object, and a
    // script component already marked.
    EXPECT_EQ(969, log.Lines()[0].line);
    EXPECT_EQ(909, log.Lines()[1].line);
    EXPECT_EQ(899, log.Lines()[2].line);
    for (const LoggedLine& line : log.Lines())
        EXPECT_EQ(kTwice, line.message);
    // The marked script component was refused, so it is still attached beside the Transform.
    EXPECT_EQ(2, third->GetComponentCount());
    DestroyObjectImmediate(third);
}

// A warning that puts objects into the doomed hierarchy: one that existed
// before is warned and destroyed with it; one made by the warning (a
// spawner's OnDisable keeping a copy alive) is destroyed with it unwarned, so
// that its own warning cannot make the next copy: the destruction ends
// however the spawner behaves.
TEST_F(ComponentUtility, ObjectsPutIntoAHierarchyBeingWarned)
{
    enum Put
    {
        kFreshUnderFather,
        kFreshUnderItself,
        kFreshUnderAWarnedObjectMovedOut,
        kExistingUnderFather,
    };
    struct Case
    {
        const char* what;
        Put put;
    };
    const Case kCases[] = {
        {"a fresh copy under the father, by every copy's warning", kFreshUnderFather},
        {"a fresh copy under the warned object itself", kFreshUnderItself},
        {"a fresh copy under a warned object the warning moved out", kFreshUnderAWarnedObjectMovedOut},
        {"an object from outside under the father", kExistingUnderFather},
    };
    // Without a bound a spawner fills the world: the test stops it here.
    const int kCap = 20;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        Node root = MakeNode("Root", nullptr);
        Node spawner = MakeNode("Spawner", root.transform);
        Node outside = MakeNode("Outside", nullptr);
        const SInt32 outsideID = outside.go->GetInstanceID();
        std::vector<SInt32> made;
        // Captures the locals of this pass by reference, including itself, since each copy it
        // makes gets the same callback. The objects carrying it must therefore be gone before the
        // pass ends.
        std::function<void(TraceComponent&)> spawn = [&](TraceComponent& self) {
            if (made.size() >= size_t(kCap))
                return;
            Transform* father = self.GetGameObject().QueryComponent<Transform>()->GetParent();
            Transform* under = father;
            if (c.put == kFreshUnderItself)
                under = self.GetGameObject().QueryComponent<Transform>();
            else if (c.put == kFreshUnderAWarnedObjectMovedOut)
            {
                // Takes the spawner out of the doomed tree after its destruction has begun, then
                // hangs the copy under it. Both are still expected to be destroyed, so moving away
                // after the start does not save an object.
                self.GetGameObject().QueryComponent<Transform>()->SetParent(nullptr);
                under = self.GetGameObject().QueryComponent<Transform>();
            }
            else if (c.put == kExistingUnderFather)
            {
                // Nothing is created in this case; the ID of the existing object is recorded so
                // that the checks below can treat it like the copies.
                made.push_back(outsideID);
                outside.transform->SetParent(father);
                return;
            }
            Node copy = MakeNode("Copy", under);
            // Hands the callback on. If the copy were deactivated as part of the warnings, it
            // would make another copy, which would do the same, up to the cap.
            copy.go->QueryComponent<TraceComponent>()->onDeactivate = spawn;
            made.push_back(copy.go->GetInstanceID());
        };
        spawner.go->QueryComponent<TraceComponent>()->onDeactivate = spawn;
        const SInt32 rootID = root.go->GetInstanceID();
        const SInt32 spawnerID = spawner.go->GetInstanceID();
        Trace().clear();

        DestroyObjectImmediate(root.go);

        EXPECT_EQ(nullptr, FindObjectByInstanceID(rootID));
        EXPECT_EQ(nullptr, FindObjectByInstanceID(spawnerID));
        // One spawn per pass. A copy whose own callback ran would push this to 2 or more, and an
        // endless spawner would reach 20.
        EXPECT_EQ(1u, made.size());
        for (SInt32 id : made)
            EXPECT_EQ(nullptr, FindObjectByInstanceID(id)) << "what the warning put in outlived the destruction";
        const bool existing = c.put == kExistingUnderFather;
        const std::string warnedLabel = existing ? "Outside:willDestroy" : "Copy:willDestroy";
        // Compares two truths: the label must occur exactly once when the object existed before,
        // and must not when it was a fresh copy. With one copy made, a single "Copy:willDestroy"
        // is what would fail.
        EXPECT_EQ(existing, std::count(Trace().begin(), Trace().end(), warnedLabel) == 1) << warnedLabel;
        // In the other case Outside went down with Root, and its pointer dangles by now.
        if (!existing)
            DestroyObjectImmediate(outside.go);
    }
}

TEST_F(ComponentUtility, AComponentDestroyedByItsOwnDeactivationIsLeftAlone)
{
    Vexel::GameObject* go = MakeObject("Go", {"Transform"});
    TraceComponent* c = AddTraced<TraceComponent>(*go, "c");
    // Lives in the test and not in the component, because the component and the callback stored in
    // it are destroyed while the flag is still needed.
    bool once = false;
    c->onDeactivate = [&once](TraceComponent& self) {
        if (once)
            return;
        once = true;
        // A script that takes the component off itself and destroys it.
        Vexel::GameObject& owner = self.GetGameObject();
        // Detaching comes first, so the inner call deals with a component without a game object.
        // Such a component is warned and destroyed but not deactivated again, which is why the
        // trace has a single deactivate entry.
        owner.RemoveComponentAtIndex(owner.GetComponentIndex(&self));
        // Must stay the last statement, as self no longer exists after it.
        DestroyObjectImmediate(&self);
    };
    LineLog log;
    Trace().clear();
    DestroyObjectImmediate(c);
    EXPECT_EQ((Strings{"c:deactivate2", "c:willDestroy", "c:destroyed"}), Trace());
    // The outer call finds its component gone after the deactivation and stops quietly: no second
    // warning, no second delete and no message.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(1, go->GetComponentCount());
    DestroyObjectImmediate(go);
}

TEST_F(ComponentUtility, UnloadingDeletesWithoutCallbacksAndLeavesUpdateQueues)
{
    Vexel::GameObject* go = MakeObject("Go", {"Transform"});
    TraceBehaviour* b = AddTraced<TraceBehaviour>(*go, "b");
    AddTraced<TraceComponent>(*go, "c");
    // A component entry that was never loaded stays unloaded.
    Vexel::GameObject::ComponentPair never;
    // Names a class and an ID for which no object was ever created. Unloading has to skip the
    // entry and not try to load it.
    never.first = ClassID_TraceComponent;
    never.second.SetInstanceID(424242);
    go->GetComponentContainerInternal().push_back(never);

    GetBehaviourManager().Update();
    GetBehaviourManager().Update();
    SInt32 behaviourID = b->GetInstanceID();
    Trace().clear();
    size_t before = GetInstanceIDMapSize();
    UnloadGameObjectAndComponents(*go);
    // No deactivation and no warning, just the destructor entry. The behaviour b leaves no entry
    // because its class declares no recording destructor.
    EXPECT_EQ((Strings{"c:destroyed"}), Trace());
    // Four objects leave the map: the game object, its Transform, b and c. The entry that was
    // never loaded was not in the map and does not count.
    EXPECT_EQ(before - 4, GetInstanceIDMapSize());
    EXPECT_EQ(nullptr, FindObjectByInstanceID(behaviourID));
    Trace().clear();
    // If b were still linked in the update queue, this would reach a deleted object. An empty
    // trace shows it was not called.
    GetBehaviourManager().Update();
    EXPECT_TRUE(Trace().empty());
}

// ---------------------------------------------------------------------------
// Searches

TEST_F(ComponentUtility, TagSearchesWalkOnlyActiveTaggedObjects)
{
    // Creation order matters below: First is made before Second, and the searches are expected to
    // answer in that order.
    Vexel::GameObject* untagged = MakeObject("Untagged", {"Transform"});
    Vexel::GameObject* first = MakeObject("First", {"Transform"});
    Vexel::GameObject* hidden = MakeObject("Hidden", {"Transform"}, false);
    Vexel::GameObject* second = MakeObject("Second", {"Transform"});
    first->SetTag(kPlayerTag);
    hidden->SetTag(kPlayerTag);
    second->SetTag(kPlayerTag);

    EXPECT_EQ(nullptr, FindGameObjectWithTag(0));
    EXPECT_EQ(first, FindGameObjectWithTag(kPlayerTag));
    // Adding 65536 leaves the lower 16 bits of the tag unchanged, and the search still finds
    // First, so the higher bits play no part.
    EXPECT_EQ(first, FindGameObjectWithTag(kPlayerTag + 65536));
    std::vector<Vexel::GameObject*> found;
    FindGameObjectsWithTag(kPlayerTag, found);
    EXPECT_EQ((std::vector<Vexel::GameObject*>{first, second}), found);
    found.clear();
    FindGameObjectsWithTag(kUntagged, found);
    // An active untagged object does exist here, but being untagged is not a tag one can search
    // for.
    EXPECT_TRUE(found.empty());

    for (Vexel::GameObject* go : {untagged, first, hidden, second})
        DestroyObjectImmediate(go);
}

TEST_F(ComponentUtility, MainCameraSkipsDisabledCameras)
{
    // Holds only if no earlier test left an enabled main camera behind.
    EXPECT_EQ(nullptr, FindMainCamera());
    Vexel::GameObject* noCamera = MakeObject("NoCamera", {"Transform"});
    Vexel::GameObject* off = MakeObject("Off", {"Camera"});
    Vexel::GameObject* on = MakeObject("On", {"Camera"});
    // All three carry the tag, so the tag alone can't decide. The first has no camera and the
    // second has a disabled one, which leaves the third.
    for (Vexel::GameObject* go : {noCamera, off, on})
        go->SetTag(kMainCameraTag);
    static_cast<Behaviour*>(off->QueryComponentByClassID(ClassID_Camera))->SetEnabled(false);
    EXPECT_EQ(on->QueryComponentByClassID(ClassID_Camera), FindMainCamera());
    DestroyObjectImmediate(on);
    // Two tagged objects remain, yet neither offers an enabled camera, so the answer is null and
    // not the disabled one.
    EXPECT_EQ(nullptr, FindMainCamera());
    DestroyObjectImmediate(off);
    DestroyObjectImmediate(noCamera);
}

TEST_F(ComponentUtility, DescriptionsAndScriptSearches)
{
    FakeScripts scripts;
    FakeClass base{"Enemy", "Game", nullptr};
    FakeClass derived{"Boss", "Game", &base};
    Object* enemy = scripts.MakeScript(&base);
    Object* boss = scripts.MakeScript(&derived);

    Vexel::GameObject* go = MakeObject("Cube", {"Transform"});
    Vexel::Component* withoutInstance = AddComponent(*go, ClassID_MonoBehaviour, enemy);
    // Leaves the Enemy component attached but without a managed instance, which makes the searches
    // below pass over it.
    scripts.SetHasInstance(*withoutInstance, false);
    Vexel::Component* bossComponent = AddComponent(*go, ClassID_MonoBehaviour, boss);

    EXPECT_EQ("Cube (VexelEngine.Transform)", GetObjectDescription(go->QueryComponent<Transform>()));
    EXPECT_EQ("Cube (VexelEngine.GameObject)", GetObjectDescription(go));
    EXPECT_EQ("Cube (Game.Boss)", GetObjectDescription(bossComponent));
    EXPECT_EQ("null", GetObjectDescription(nullptr));

    // Searching for Enemy skips the Enemy component without an instance and returns the Boss one,
    // because Boss derives from Enemy and a derived class counts as a match.
    EXPECT_EQ(bossComponent, FindMonoBehaviourOfScriptClass(*go, ClassID_MonoBehaviour, enemy));
    EXPECT_EQ(bossComponent, FindMonoBehaviourOfScriptClass(*go, ClassID_MonoBehaviour, boss));
    EXPECT_EQ(nullptr, FindMonoBehaviourOfScriptClass(*go, ClassID_MonoBehaviour, nullptr));
    // For a class that is not a script component the search goes by engine class, and the missing
    // script does not matter. With MonoBehaviour, as in the line before, a null script finds
    // nothing.
    EXPECT_EQ(go->QueryComponent<Transform>(), FindMonoBehaviourOfScriptClass(*go, ClassID_Transform, nullptr));
    EXPECT_EQ(bossComponent, DynamicCastToMonoBehaviour(bossComponent));
    EXPECT_EQ(nullptr, DynamicCastToMonoBehaviour(go));
    DestroyObjectImmediate(go);
}
