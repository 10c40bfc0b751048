// Internal calls of VexelEngine.Texture, VexelEngine.Texture2D and
// VexelEngine.RenderTexture.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
    // Lets scripts create textures, read their sizes and write their pixels. The size and pixel
    // calls resolve the wrapper to the native type they need and raise a null exception when there
    // is none; the pixel calls also insist on a readable texture. Creation runs the other way
    // round, with the native texture made first and tied to the waiting wrapper only once its
    // storage is set up. SetPixels and Apply are separate calls, so a script can write several
    // blocks before one Apply.
    Texture& SelfTexture(MonoObject* self)
    {
        Texture* texture = ScriptingObjectToNative<Texture>(self);
        if (texture == nullptr)
            RaiseNullException();
        return *texture;
    }

    // Scripts reach only the pixels of a readable texture.
    Texture2D& ReadableTexture2D(MonoObject* self)
    {
        Texture2D* texture = ScriptingObjectToNative<Texture2D>(self);
        if (texture == nullptr)
            RaiseNullException();
        if (!texture->GetIsReadable())
            RaiseVexelException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture Import Settings.",
                                texture->GetName());
        return *texture;
    }
}

int Texture_CUSTOM_Internal_GetWidth(MonoObject* mono) { return SelfTexture(mono).GetDataWidth(); }
int Texture_CUSTOM_Internal_GetHeight(MonoObject* mono) { return SelfTexture(mono).GetDataHeight(); }

namespace
{
    RenderTexture& SelfRenderTexture(MonoObject* self)
    {
        RenderTexture* texture = ScriptingObjectToNative<RenderTexture>(self);
        if (texture == nullptr)
            RaiseNullException();
        return *texture;
    }
}

int RenderTexture_CUSTOM_Internal_GetWidth(MonoObject* mono) { return SelfRenderTexture(mono).GetWidth(); }
int RenderTexture_CUSTOM_Internal_GetHeight(MonoObject* mono) { return SelfRenderTexture(mono).GetHeight(); }

// A texture the engine refuses is gone again before the script hears of it.
void Texture2D_CUSTOM_Internal_Create(MonoObject* mono, int width, int height, int format, ScriptingBool mipmap)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    if (texture != nullptr)
    {
        // Defaults are set before InitTexture, so that the size and format it sets up are not
        // reset afterwards.
        texture->ResetToDefaults();
        if (texture->InitTexture(width, height, format, mipmap ? kTextureInitMipMaps : 0, 1))
        {
            // The wrapper is connected only after InitTexture succeeds, so a failed creation never
            // leaves it pointing at the texture destroyed below.
            ConnectScriptingWrapper(mono, texture);
            texture->WakeUp(4);
            return;
        }
        // Destroyed before the raise, because control does not come back here afterwards. A
        // texture that could not be allocated skips this and ends in the same exception.
        DestroySingleObject(texture);
    }
    RaiseVexelException("Failed to create texture because of invalid parameters.");
}

void Texture2D_CUSTOM_SetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight, MonoArray* colors, int mipLevel)
{
    Texture2D& texture = ReadableTexture2D(self);
    if (colors == nullptr)
        RaiseNullReferenceFormatted("%s", "");
    const int count = GetScriptingArrayLength(colors);
    // An empty array is passed as count 0 with a null pointer, since it has no first element to
    // point to. The count goes along with the block size, as the two are not compared here.
    texture.SetPixels(x, y, blockWidth, blockHeight, count, count > 0 ? GetScriptingArrayStart<ColorRGBAf>(colors) : nullptr, mipLevel);
}

void Texture2D_CUSTOM_Apply(MonoObject* self, ScriptingBool updateMipmaps, ScriptingBool makeNoLongerReadable)
{
    // Readability is checked before any work, so a texture that is no longer readable raises here
    // just as it does in SetPixels.
    ReadableTexture2D(self).Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}
