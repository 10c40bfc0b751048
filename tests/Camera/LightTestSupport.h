/*
 * Base fixture for the light tests. SetUp makes a fresh RenderSettings the context's manager, and
 * the LightManager that tests read through Lights() belongs to it. Objects made by the two Make
 * helpers are recorded, so tests leave their destruction to TearDown.
 */
#pragma once
// Lights on game objects with a level's render settings, on the recording device.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/GfxDevice/DeviceFixture.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"

#include <vector>

class LightTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        StartEngineForComponentTests();
        DeviceTest::SetUp();
        ResetLightEffectHooks();
        m_Settings = CreateObjectFromCode<RenderSettings>();
        m_Settings->ResetToDefaults();
        SetManagerInContext(ManagerContext::kRenderSettings, m_Settings);
    }
    void TearDown() override
    {
        // Lights go first, while the settings and their light manager still exist. The context
        // pointer is then cleared before the settings are destroyed, so it is never left pointing
        // at a dead object.
        for (Vexel::GameObject* go : m_Objects)
            DestroyObjectImmediate(go);
        m_Objects.clear();
        SetManagerInContext(ManagerContext::kRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
        ResetLightEffectHooks();
        DeviceTest::TearDown();
    }

    Light* MakeLight(int type, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Vexel::GameObject* go = MakeObject("Light", { "Transform" });
        m_Objects.push_back(go);
        go->QueryComponent<Transform>()->SetLocalPosition(position);
        Light* light = static_cast<Light*>(AddComponentByName(*go, "Light"));
        light->SetType(type);
        // The type is set before this wake-up, so whatever the light derives here sees its final
        // type.
        light->WakeUp(0);
        return light;
    }
    Vexel::GameObject* MakeObjectWith(std::initializer_list<const char*> components)
    {
        Vexel::GameObject* go = MakeObject("Object", components);
        m_Objects.push_back(go);
        return go;
    }

    RenderSettings& Settings() { return *m_Settings; }
    LightManager& Lights() { return m_Settings->GetLightManager(); }

private:
    RenderSettings* m_Settings = nullptr;
    std::vector<Vexel::GameObject*> m_Objects;
};
