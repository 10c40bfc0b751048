// Internal calls of VexelEngine.Material, Renderer, Screen and
// QualitySettings.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectOperations.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    // Carries script calls on materials, renderers, the screen and the quality settings to their
    // native objects. Calls on an existing material or renderer first resolve the managed wrapper,
    // and a null exception is raised when no native object stands behind it, so the code after
    // that works on a plain reference. Material property names are looked up again at each call.
    // Reading a renderer's own material can change the renderer, since a new copy is written back
    // to the slot, while the shared reads leave the slots alone. Screen and quality calls go to a
    // global manager and give 0 or do nothing without one.
    Vexel::Material& SelfMaterial(MonoObject* self)
    {
        Vexel::Material* material = ScriptingObjectToNative<Vexel::Material>(self);
        if (material == nullptr)
            RaiseNullException();
        return *material;
    }

    Renderer& SelfRenderer(MonoObject* self)
    {
        Renderer* renderer = ScriptingObjectToNative<Renderer>(self);
        if (renderer == nullptr)
            RaiseNullException();
        return *renderer;
    }

    // The renderer's own copy of the material in a slot, made on first use.
    Vexel::Material* GetAndAssignInstantiatedMaterial(Renderer& renderer, int index)
    {
        // The index is not checked against the slot count before this read, so it may lie past the
        // last slot, as when a renderer without slots is asked for its first material.
        Vexel::Material* shared = renderer.GetMaterialPointer(index);
        Vexel::Material* instance = Vexel::Material::GetInstantiatedMaterial(shared, &renderer, false);
        // The same pointer back means there is no new copy to store, so repeated reads do not
        // write the slot again.
        if (instance != shared)
        {
            // The slot must exist before it is written: for index 0 on a renderer with no slots, 0
            // <= 0 holds and the count becomes 1. A renderer with enough slots keeps its count.
            if (renderer.GetMaterialCount() <= index)
                renderer.SetMaterialCount(index + 1);
            renderer.SetMaterial(PPtr<Vexel::Material>(instance), index);
        }
        return instance;
    }

    void SetFirstMaterial(MonoObject* self, MonoObject* value)
    {
        Renderer& renderer = SelfRenderer(self);
        // Makes sure slot 0 exists without dropping the others: a count of 0 becomes 1, a count of
        // 3 stays 3.
        renderer.SetMaterialCount(std::max(1, renderer.GetMaterialCount()));
        // The slot gets the instance ID stored in the wrapper, with no lookup of the native
        // material, so nothing is raised here for the value. Null is written as ID 0.
        renderer.SetMaterial(PPtr<Vexel::Material>(value != nullptr ? GetScriptingWrapperFields(value).instanceID : 0), 0);
    }
}

void Material_CUSTOM_Internal_CreateWithShader(MonoObject* mono, MonoObject* shader)
{
    // The shader is checked before the material is created, so a null shader raises with no new
    // object left behind.
    Shader* source = ScriptingObjectToNative<Shader>(shader);
    if (source == nullptr)
        RaiseNullException();
    Vexel::Material* material = Vexel::Material::CreateMaterial(*source, 0);
    // A material made while the world plays is passed to dontDestroyOnLoad before its wrapper is
    // connected. The operation is a table entry that may be unset, and the step is then skipped.
    if (IsWorldPlaying())
    {
        const ScriptingEngineObjectOperations& operations = GetScriptingEngineObjectOperations();
        if (operations.dontDestroyOnLoad != nullptr)
            operations.dontDestroyOnLoad(*material);
    }
    ConnectScriptingWrapper(mono, material);
}

void Material_CUSTOM_SetFloat(MonoObject* self, MonoString* name, float value)
{
    SelfMaterial(self).SetFloat(PropertyNameFromScriptingString(name).index, value);
}

float Material_CUSTOM_GetFloat(MonoObject* self, MonoString* name)
{
    return SelfMaterial(self).GetFloat(PropertyNameFromScriptingString(name).index);
}

void Material_CUSTOM_INTERNAL_CALL_SetColor(MonoObject* self, MonoString* name, const ColorRGBAf& color)
{
    SelfMaterial(self).SetColor(PropertyNameFromScriptingString(name).index, color);
}

ColorRGBAf Material_CUSTOM_GetColor(MonoObject* self, MonoString* name)
{
    return SelfMaterial(self).GetColor(PropertyNameFromScriptingString(name).index);
}

void Material_CUSTOM_SetTexture(MonoObject* self, MonoString* name, MonoObject* texture)
{
    Vexel::Material& material = SelfMaterial(self);
    // Unlike self, the texture is not checked: a null lookup result goes on to the material as it
    // is.
    material.SetTexture(PropertyNameFromScriptingString(name).index, ScriptingObjectToNative<Texture>(texture));
}

MonoObject* Material_CUSTOM_GetTexture(MonoObject* self, MonoString* name)
{
    return GetOrCreateScriptingObject(SelfMaterial(self).GetTexture(PropertyNameFromScriptingString(name).index));
}

void Material_CUSTOM_INTERNAL_CALL_SetTextureScale(MonoObject* self, MonoString* name, const Vector2f& scale)
{
    SelfMaterial(self).SetTextureScale(PropertyNameFromScriptingString(name).index, scale);
}

void Material_CUSTOM_INTERNAL_CALL_SetTextureOffset(MonoObject* self, MonoString* name, const Vector2f& offset)
{
    SelfMaterial(self).SetTextureOffset(PropertyNameFromScriptingString(name).index, offset);
}

void Material_CUSTOM_Internal_GetTextureScale(MonoObject* self, MonoString* name, Vector2f& value)
{
    value = SelfMaterial(self).GetTextureScale(PropertyNameFromScriptingString(name).index);
}

void Material_Set_Custom_PropRenderQueue(MonoObject* self, int value)
{
    SelfMaterial(self).SetCustomRenderQueue(value);
}

ScriptingBool Renderer_Get_Custom_PropEnabled(MonoObject* self) { return SelfRenderer(self).GetEnabled() ? 1 : 0; }
void Renderer_Set_Custom_PropEnabled(MonoObject* self, ScriptingBool value) { SelfRenderer(self).SetEnabled(value != 0); }

MonoObject* Renderer_Get_Custom_PropSharedMaterial(MonoObject* self)
{
    Renderer& renderer = SelfRenderer(self);
    // Without slots there is no slot 0 to read, so the script gets null. This getter does not add
    // a slot, whereas the own-material getter may.
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    return GetOrCreateScriptingObject(renderer.GetMaterial(0).Dereference());
}

// Both setters do the same: the given material itself goes into slot 0, with no copy made. Copies
// come from the reads that ask for the renderer's own material.
void Renderer_Set_Custom_PropSharedMaterial(MonoObject* self, MonoObject* value) { SetFirstMaterial(self, value); }
void Renderer_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value) { SetFirstMaterial(self, value); }

MonoObject* Renderer_Get_Custom_PropMaterial(MonoObject* self)
{
    return GetOrCreateScriptingObject(GetAndAssignInstantiatedMaterial(SelfRenderer(self), 0));
}

// The script side makes the list (the runtime's own allocation costs far less
// than a call into it from here) at the length it last saw, and the list is
// filled only when the renderer has that many slots: the slot count is the
// answer either way. The renderer is looked up again for each slot, as making
// a wrapper may run managed code; the wrappers are gathered first and stored
// with one write barrier a chunk.
int Renderer_CUSTOM_Internal_FillMaterials(MonoObject* self, MonoArray* list, ScriptingBool own)
{
    const int count = SelfRenderer(self).GetMaterialCount();
    // A list of 2 for a renderer with 3 slots is left untouched and 3 is returned, which tells the
    // caller the length to come back with.
    if (list == nullptr || GetScriptingArrayLength(list) != count)
        return count;
    const int kChunk = 16;
    MonoObject* wrappers[kChunk];
    // With 20 slots the first pass stores 16 wrappers from position 0 and the second stores 4 from
    // position 16. With no slots the loop does not run.
    for (int start = 0; start < count; start += kChunk)
    {
        const int n = std::min(kChunk, count - start);
        for (int k = 0; k < n; ++k)
        {
            // If the renderer is gone by now, this raises a null exception instead of using a
            // stale reference; chunks stored earlier stay in the list.
            Renderer& renderer = SelfRenderer(self);
            Vexel::Material* material = own ? GetAndAssignInstantiatedMaterial(renderer, start + k) : renderer.GetMaterialPointer(start + k);
            wrappers[k] = GetOrCreateScriptingObject(material);
        }
        // Plain stores into a managed array would hide the new references from a generational
        // collector, so the copy goes through Mono's write barrier.
        mono_gc_wbarrier_arrayref_copy(mono_array_addr(list, MonoObject*, start), wrappers, n);
    }
    return count;
}

AABB Renderer_Get_Custom_PropBounds(MonoObject* self)
{
    Renderer& renderer = SelfRenderer(self);
    AABB bounds;
    Vexel::GameObject* gameObject = renderer.GetGameObjectPtr();
    // The bounds worked out for the whole game object come first. The renderer's own world box is
    // the fallback when there is no game object or that calculation fails.
    if (gameObject == nullptr || !CalculateWorldAABB(*gameObject, bounds))
        renderer.GetWorldAABB(bounds);
    return bounds;
}

int Screen_Get_Custom_PropWidth()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetWidth() : 0;
}

int Screen_Get_Custom_PropHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetHeight() : 0;
}

int Screen_Get_Custom_PropOrientation()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetScreenOrientation() : 0;
}

void Screen_Set_Custom_PropSleepTimeout(int value)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetSleepTimeout(float(value));
}

int QualitySettings_Get_Custom_PropCurrentLevel()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    return settings ? settings->GetCurrentIndex() : 0;
}

void QualitySettings_Set_Custom_PropCurrentLevel(int value)
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetCurrentIndex(value, true);
}

void QualitySettings_CUSTOM_IncreaseLevel()
{
    // No limit is applied to the new index here or in DecreaseLevel: from level 0 a decrease
    // passes -1, and the range is left to SetCurrentIndex.
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetCurrentIndex(settings->GetCurrentIndex() + 1, false);
}

void QualitySettings_CUSTOM_DecreaseLevel()
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->SetCurrentIndex(settings->GetCurrentIndex() - 1, false);
}
