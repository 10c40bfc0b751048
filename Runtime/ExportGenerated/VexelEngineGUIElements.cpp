// Internal calls of VexelEngine.GUIText and VexelEngine.GUITexture.
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Shaders/Material.h"

namespace
{
    GUIText& SelfText(MonoObject* self)
    {
        GUIText* text = ScriptingObjectToNative<GUIText>(self);
        if (text == nullptr)
            RaiseNullException();
        return *text;
    }

    GUITexture& SelfTexture(MonoObject* self)
    {
        GUITexture* texture = ScriptingObjectToNative<GUITexture>(self);
        if (texture == nullptr)
            RaiseNullException();
        return *texture;
    }
}

// The element's own copy, made once: the shared font material stays as it is.
MonoObject* GUIText_Get_Custom_PropMaterial(MonoObject* self)
{
    GUIText& text = SelfText(self);
    // Without its own material the element draws with its font's (or the
    // default font's): copy that one, as the drawing would use it.
    Vexel::Material* material = text.GetOwnMaterial().Dereference();
    if (material == nullptr)
        material = text.GetMaterial();
    Vexel::Material* own = Vexel::Material::GetInstantiatedMaterial(material, &text, false);
    if (own != material)
        text.SetMaterial(own);
    return GetOrCreateScriptingObject(own);
}

void GUITexture_Set_Custom_PropTexture(MonoObject* self, MonoObject* value)
{
    GUITexture& element = SelfTexture(self);
    element.SetTexture(ScriptingObjectToNative<Texture>(value));
}

void GUITexture_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf& value) { value = SelfTexture(self).GetColor(); }
void GUITexture_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf& value) { SelfTexture(self).SetColor(value); }
void GUITexture_CUSTOM_INTERNAL_set_pixelInset(MonoObject* self, const Rectf& value) { SelfTexture(self).SetPixelInset(value); }
