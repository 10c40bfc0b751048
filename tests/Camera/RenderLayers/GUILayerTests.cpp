/*
 * Checks which GUI elements a camera draws and in what order, using a test-only element that logs
 * its label and rectangle width instead of drawing. Enabling or disabling an element leaves a
 * request in the shared GUIElementRegistry, and the next GUI pass applies it. Draw clears the log,
 * runs one such pass for a camera and hands back what was logged.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "tests/GfxDevice/DeviceFixture.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <gtest/gtest.h>

enum
{
    ClassID_RecordingGUIElement = 197,
};

// Says which element drew, for which camera rectangle.
class RecordingGUIElement : public GUIElement
{
    REGISTER_DERIVED_CLASS(RecordingGUIElement, GUIElement)
    DECLARE_OBJECT_SERIALIZE(RecordingGUIElement)
public:
    RecordingGUIElement(BaseAllocator* a, ObjectCreationMode m) : GUIElement(a, m) {}
    // The width tells cameras apart: "five@160" was drawn for a viewport half of the 320 pixel
    // window.
    void RenderGUIElement(const Rectf& rect) override { Drawn().push_back(label + "@" + std::to_string(int(rect.width))); }
    Rectf GetScreenRect(const Rectf&) override { return Rectf(); }
    static std::vector<std::string>& Drawn()
    {
        // One log shared by all elements, built on first use and kept between tests, which is why
        // SetUp and Draw clear it.
        static std::vector<std::string> drawn;
        return drawn;
    }
    std::string label;
};

template<class TransferFunction>
void RecordingGUIElement::Transfer(TransferFunction& transfer)
{
    // Only the base class's data is transferred. The label is not serialized and is filled in by
    // MakeElement.
    Super::Transfer(transfer);
}
IMPLEMENT_CLASS(RecordingGUIElement)
IMPLEMENT_OBJECT_SERIALIZE(RecordingGUIElement)

inline namespace gui_layer_tests
{
class GUILayerTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        StartEngineForComponentTests();
        // SetUp runs before each test, but the class may be registered only once per process.
        // Initializing the classes has to come after the registration so that the new one is
        // included.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            RegisterClass_RecordingGUIElement();
            Object::InitializeAllClasses();
        }
        DeviceTest::SetUp();
        if (GetRenderManagerPtr() == nullptr)
            SetManagerInContext(ManagerContext::kRenderManager, CreateObjectFromCode<RenderManager>());
        GetRenderManager().SetWindowRect(Rectf(0, 0, 320, 480));
        // The registry is a singleton that outlives the fixture, so entries or requests left by
        // other tests are dropped here.
        GUIElementRegistry::Get().Clear();
        RecordingGUIElement::Drawn().clear();
    }
    void TearDown() override
    {
        for (Vexel::GameObject* go : objects)
            DestroyObjectImmediate(go);
        // Cleared after the objects are destroyed, so that requests their removal may have left
        // behind go too.
        GUIElementRegistry::Get().Clear();
        DeviceTest::TearDown();
    }
    Camera* MakeCamera(UInt32 mask, float viewportWidth = 1)
    {
        Vexel::GameObject* go = MakeObject("Camera", {}, true);
        objects.push_back(go);
        Camera* camera = static_cast<Camera*>(AddComponentByName(*go, "Camera"));
        AddComponentByName(*go, "GUILayer");
        camera->SetCullingMask(mask);
        // The viewport is a fraction of the window, so a width of 0.5 gives 160 pixels.
        camera->SetNormalizedViewportRect(Rectf(0, 0, viewportWidth, 1));
        return camera;
    }
    RecordingGUIElement* MakeElement(const char* label, float z, int layer = 0)
    {
        Vexel::GameObject* go = MakeObject(label, {"Transform"}, true);
        objects.push_back(go);
        go->SetLayer(layer);
        go->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.5F, 0.5F, z));
        // Added only once the layer and position are set, so the element joins with its final
        // values.
        auto* element = static_cast<RecordingGUIElement*>(AddComponentByName(*go, "RecordingGUIElement"));
        element->label = label;
        return element;
    }
    std::vector<std::string> Draw(Camera& camera)
    {
        RecordingGUIElement::Drawn().clear();
        RenderCameraGUILayer(camera);
        // Returned as a copy, so a later Draw does not change a result already taken.
        return RecordingGUIElement::Drawn();
    }
    std::vector<Vexel::GameObject*> objects;
};
} // namespace

TEST_F(GUILayerTest, ChangesTakeEffectAtTheNextPassInRequestOrder)
{
    Camera* camera = MakeCamera(~0u);
    // Enabled and disabled before any pass has run, so the last request wins and this element is
    // not drawn. The steady one ends up enabled and is.
    RecordingGUIElement* flicker = MakeElement("flicker", 0);
    flicker->SetEnabled(false);
    RecordingGUIElement* steady = MakeElement("steady", 1);
    steady->SetEnabled(false);
    steady->SetEnabled(true);
    EXPECT_EQ(Draw(*camera), (std::vector<std::string>{"steady@320"}));

    // Without a camera drawing GUI the requests do not pile up.
    for (int i = 0; i < 100; ++i)
    {
        flicker->SetEnabled(true);
        flicker->SetEnabled(false);
    }
    flicker->SetEnabled(true);
    // After all the toggling the flickering element has a single pending request. The steady one
    // has none, as the earlier pass has already applied it.
    EXPECT_EQ(GUIElementRegistry::Get().GetPendingCount(), 1u);
    EXPECT_EQ(Draw(*camera), (std::vector<std::string>{"flicker@320", "steady@320"}));
}

TEST_F(GUILayerTest, AscendingLocalZWhateverTheIDs)
{
    Camera* camera = MakeCamera(~0u);
    // Created in the order 2, 1, 1.5, so neither creation order nor its reverse gives the expected
    // result.
    MakeElement("top", 2);
    MakeElement("bottom", 1);
    MakeElement("middle", 1.5F);
    EXPECT_EQ(Draw(*camera), (std::vector<std::string>{"bottom@320", "middle@320", "top@320"}));
}

TEST_F(GUILayerTest, EachCameraDrawsTheLayersOfItsMask)
{
    // The masks are complements: the left camera sees only layer 5 and the right one everything
    // else, so each element appears for exactly one camera.
    Camera* left = MakeCamera(1u << 5, 0.5F);
    Camera* right = MakeCamera(~(1u << 5), 1);
    MakeElement("five", 0, 5);
    MakeElement("zero", 1, 0);
    EXPECT_EQ(Draw(*left), (std::vector<std::string>{"five@160"}));
    EXPECT_EQ(Draw(*right), (std::vector<std::string>{"zero@320"}));

    // A disabled GUI layer draws nothing, and the registry keeps its elements.
    left->GetGameObject().QueryComponent<GUILayer>()->SetEnabled(false);
    EXPECT_TRUE(Draw(*left).empty());
    EXPECT_EQ(GUIElementRegistry::Get().GetElements().size(), 2u);
}

TEST_F(GUILayerTest, NoElementsTouchNoDeviceState)
{
    Camera* camera = MakeCamera(~0u);
    // Drops the calls made while the camera was set up. A pass without elements must then add
    // none.
    gl.Clear();
    EXPECT_TRUE(Draw(*camera).empty());
    EXPECT_TRUE(gl.calls.empty());
    // The camera's own render reaches the GUI layer last.
    MakeElement("one", 0);
    // Cleared by hand, because the camera's whole render is run here and not Draw.
    RecordingGUIElement::Drawn().clear();
    camera->Render(0);
    EXPECT_EQ(RecordingGUIElement::Drawn(), (std::vector<std::string>{"one@320"}));
}
