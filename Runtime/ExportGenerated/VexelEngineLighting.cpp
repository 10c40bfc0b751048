// Internal calls of VexelEngine.Light, RenderSettings and
// SkinnedMeshRenderer.
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <vector>

namespace
{
    // Turns a managed light wrapper into its engine object, so the accessors below can work on a
    // reference without testing it. A wrapper with no engine object behind it raises; the
    // dereference that follows relies on the raise not returning.
    Light& SelfLight(MonoObject* self)
    {
        Light* light = ScriptingObjectToNative<Light>(self);
        if (light == nullptr)
            RaiseNullException();
        return *light;
    }

    // Same contract as SelfLight, for skinned renderers: the caller gets a usable reference or a
    // managed exception.
    SkinnedMeshRenderer& SelfSkin(MonoObject* self)
    {
        SkinnedMeshRenderer* renderer = ScriptingObjectToNative<SkinnedMeshRenderer>(self);
        if (renderer == nullptr)
            RaiseNullException();
        return *renderer;
    }

    // The level's render settings; a script running between levels finds
    // none and changes nothing.
    template<class F>
    void WithRenderSettings(F change)
    {
        // The pointer is fetched anew for each call and not kept, so a setter works on the
        // settings that exist at that moment.
        if (RenderSettings* settings = GetRenderSettingsPtr())
            change(*settings);
    }
}

void Light_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf& value) { value = SelfLight(self).GetColor(); }
void Light_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf& value) { SelfLight(self).SetColor(value); }

void RenderSettings_Set_Custom_PropFog(ScriptingBool value)
{
    // Compares with 0 so that a nonzero script value counts as true, whatever its bits are.
    WithRenderSettings([&](RenderSettings& settings) { settings.SetFog(value != 0); });
}

void RenderSettings_Set_Custom_PropFogMode(int value)
{
    // The mode goes through as a plain int; no range check happens on this side.
    WithRenderSettings([&](RenderSettings& settings) { settings.SetFogMode(value); });
}

void RenderSettings_CUSTOM_INTERNAL_set_fogColor(const ColorRGBAf& value)
{
    WithRenderSettings([&](RenderSettings& settings) { settings.SetFogColor(value); });
}

float RenderSettings_Get_Custom_PropFogStartDistance()
{
    // A getter has to return something, so it can't use WithRenderSettings: without settings the
    // distance reads as 0.
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings ? settings->GetLinearFogStart() : 0.0F;
}

void RenderSettings_Set_Custom_PropFogStartDistance(float value)
{
    WithRenderSettings([&](RenderSettings& settings) { settings.SetLinearFogStart(value); });
}

float RenderSettings_Get_Custom_PropFogEndDistance()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings ? settings->GetLinearFogEnd() : 0.0F;
}

void RenderSettings_Set_Custom_PropFogEndDistance(float value)
{
    WithRenderSettings([&](RenderSettings& settings) { settings.SetLinearFogEnd(value); });
}

void RenderSettings_CUSTOM_INTERNAL_set_ambientLight(const ColorRGBAf& value)
{
    WithRenderSettings([&](RenderSettings& settings) { settings.SetAmbientLight(value); });
}

MonoObject* SkinnedMeshRenderer_Get_Custom_PropSharedMesh(MonoObject* self)
{
    return GetOrCreateScriptingObject(SelfSkin(self).GetSharedMesh());
}

void SkinnedMeshRenderer_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* value)
{
    SkinnedMeshRenderer& renderer = SelfSkin(self);
    // A value with no live mesh behind it arrives here as a null pointer, which SetSharedMesh
    // receives as it is.
    renderer.SetSharedMesh(ScriptingObjectToNative<Mesh>(value));
}

// The IDs are taken before the renderer is looked at; a destroyed bone keeps
// its ID.
void SkinnedMeshRenderer_Set_Custom_PropBones(MonoObject* self, MonoArray* value)
{
    std::vector<PPtr<Transform>> bones;
    // A null array counts as length 0, so it reaches SetBones as an empty list, just like an empty
    // array.
    const int count = value != nullptr ? GetScriptingArrayLength(value) : 0;
    MonoObject* const* elements = count > 0 ? GetScriptingArrayStart<MonoObject*>(value) : nullptr;
    // Null elements become ID 0 rather than being skipped, so bone positions still match the
    // script's array: {a, null, b} gives three entries with the middle one 0.
    for (int i = 0; i < count; ++i)
        bones.push_back(PPtr<Transform>(elements[i] != nullptr ? GetScriptingWrapperFields(elements[i]).instanceID : 0));
    SelfSkin(self).SetBones(bones);
}
