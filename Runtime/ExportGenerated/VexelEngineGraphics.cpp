// Internal call of VexelEngine.Graphics.
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/ExportGenerated/GraphicsBindings.h"
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstddef>

namespace
{
    // Draws a texture for a script from a managed argument record that is read in place as a
    // native struct. Before the record is read, its managed layout is compared with the struct,
    // once per loaded engine assembly, and records with non-finite rectangles are dropped. The
    // texture and material are then resolved to native objects and everything goes to the current
    // drawer. That drawer is held here, starts as DrawGUITexture and can be replaced.
    GUITextureDrawer gDrawer = static_cast<GUITextureDrawer>(&DrawGUITexture);

    // The managed DrawTextureArguments as this build lays it out, checked
    // once per loaded engine assembly against the record below.
    struct DrawTextureRecord
    {
        // Order and types have to follow the managed struct. A field added or moved needs the same
        // change there and in the checks of DrawTextureRecordMatches.
        Rectf screenRect;
        MonoObject* texture;
        Rectf sourceRect;
        int leftBorder;
        int rightBorder;
        int topBorder;
        int bottomBorder;
        ColorRGBA32 color;
        MonoObject* material;
    };

    // Mono counts a field's offset from the start of a boxed object, header included, while
    // offsetof starts at the struct, so the header size is added. With a 16-byte header, a field
    // at 16 must be reported at 32.
    bool HasLayout(MonoClass* klass, const char* field, size_t offset)
    {
        MonoClassField* f = klass ? mono_class_get_field_from_name(klass, field) : nullptr;
        return f != nullptr && size_t(mono_field_get_offset(f)) == offset + kScriptingObjectHeaderSize;
    }

    bool DrawTextureRecordMatches()
    {
        static MonoImage* checkedImage = nullptr;
        static bool matches = false;
        MonoImage* image = GetEngineScriptingImage();
        // Returns without storing anything, so the check still takes place once an assembly is
        // loaded.
        if (image == nullptr)
            return false;
        if (image == checkedImage)
            return matches;
        // Set before the outcome is known, so a mismatch is remembered too and its error is logged
        // once per assembly, not at each draw.
        checkedImage = image;
        MonoClass* klass = mono_class_from_name(image, "VexelEngine", "DrawTextureArguments");
        uint32_t alignment = 0;
        // The total size catches fields added at the end, the offsets catch moved or renamed ones.
        // The null test comes first and keeps the later calls from getting a null class.
        matches = klass != nullptr && mono_class_value_size(klass, &alignment) == int(sizeof(DrawTextureRecord)) &&
                  HasLayout(klass, "screenRect", offsetof(DrawTextureRecord, screenRect)) &&
                  HasLayout(klass, "texture", offsetof(DrawTextureRecord, texture)) &&
                  HasLayout(klass, "sourceRect", offsetof(DrawTextureRecord, sourceRect)) &&
                  HasLayout(klass, "leftBorder", offsetof(DrawTextureRecord, leftBorder)) &&
                  HasLayout(klass, "rightBorder", offsetof(DrawTextureRecord, rightBorder)) &&
                  HasLayout(klass, "topBorder", offsetof(DrawTextureRecord, topBorder)) &&
                  HasLayout(klass, "bottomBorder", offsetof(DrawTextureRecord, bottomBorder)) &&
                  HasLayout(klass, "color", offsetof(DrawTextureRecord, color)) &&
                  HasLayout(klass, "material", offsetof(DrawTextureRecord, material));
        if (!matches)
            ErrorString("DrawTextureArguments does not have the layout the engine expects; scripts cannot draw textures.");
        return matches;
    }

    bool IsFinite(const Rectf& r)
    {
        return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
    }
}

void SetGUITextureDrawerForScripts(GUITextureDrawer drawer)
{
    // A null drawer brings back the default, so gDrawer is never null and can be called unchecked.
    gDrawer = drawer != nullptr ? drawer : static_cast<GUITextureDrawer>(&DrawGUITexture);
}

// Rectangles made by scripts (a GUI slider can make NaN) are rounded to
// pixels by the drawing code: a non-finite one draws nothing.
void Graphics_CUSTOM_DrawTexture(void* arguments)
{
    // Has to come before the cast below, which trusts the memory to have the struct's layout.
    if (!DrawTextureRecordMatches())
        return;
    const DrawTextureRecord& record = *static_cast<const DrawTextureRecord*>(arguments);
    if (!IsFinite(record.screenRect) || !IsFinite(record.sourceRect))
        return;
    // Neither pointer is tested here, so a null texture or material is passed on and the drawer
    // must deal with it.
    Texture* texture = ScriptingObjectToNative<Texture>(record.texture);
    Vexel::Material* material = ScriptingObjectToNative<Vexel::Material>(record.material);
    gDrawer(record.screenRect, texture, record.sourceRect, record.leftBorder, record.rightBorder, record.topBorder, record.bottomBorder,
            record.color, material);
}
