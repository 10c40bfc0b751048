/*
 * Makes textures by calling a pixel function for each texel, and keeps the engine's built-in set.
 * BuildBuiltinTextures creates the set in one pass, binds its members to the device's named shader
 * properties and notes their IDs in file statics, which the getters read later. Objects are
 * remembered by instance ID and looked up again on use, so the getters can return null before a
 * build or after a cleanup. CleanupBuiltinTextures destroys what the create functions recorded and
 * resets the statics, after which a new build can run.
 */
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
bool sBuilt = false;
int sWhiteTexture = 0;      // instance IDs
int sAttenuationTexture = 0;
int sLightAttenuationTexture = 0;
int sBlackTextureID = 0;    // device texture ID
// Indexed by dimension value. Only slots 2, 4 and 5 are ever written here, so the rest stay 0.
int sDefaultTextureIDs[6] = {};
// Instance IDs recorded by both create functions. A texture made through them by other code lands
// here too, and cleanup destroys it along with the built-in ones.
std::vector<int> sMadeTextures;

Texture2D* FindTexture(int instanceID)
{
    // ID 0 means the texture was not built, so no lookup is tried.
    return instanceID ? dynamic_vexel_cast<Texture2D>(FindObjectByInstanceID(instanceID)) : nullptr;
}

template<uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void Constant(Texture2D*, uint8_t* p, int, int, int, int)
{
    p[0] = R;
    p[1] = G;
    p[2] = B;
    p[3] = A;
}

void GrayscaleRamp(Texture2D*, uint8_t* p, int x, int, int, int)
{
    // The column number is the grey level, so a width of 256 covers 0 to 255 exactly; a wider
    // texture would wrap round to 0.
    p[0] = p[1] = p[2] = p[3] = uint8_t(x);
}

void AttenuationCircle(Texture2D*, uint8_t* p, int x, int y, int w, int h)
{
    // Maps the texel to -1..1 around the middle. With w = 64, x = 0 gives -1, x = 32 gives 0 and x
    // = 63 gives 0.96875, so the peak sits on texel 32. Both sides must be at least 2, or the
    // divisor is 0.
    const float u = float(x - w / 2) / float(w / 2);
    const float v = float(y - h / 2) / float(h / 2);
    const float d = u * u + v * v;
    // The value falls with the squared distance: 255 at the centre, 0 on the unit circle. Outside
    // it 1 - d is negative, so those texels are set to 0 before the conversion to a byte.
    p[0] = d > 1.0F ? 0 : uint8_t(std::floor((1.0F - d) * 255.0F + 0.5F));
}

void LightAttenuation8(Texture2D*, uint8_t* p, int x, int, int w, int)
{
    // Samples t = x / w, so t = 1 is never reached. With w = 1024, x = 0 stores 255 and x = 512 (t
    // = 0.5, 1 / 13.5) stores 19.
    p[0] = uint8_t(std::floor(ComputeLightAttenuation(float(x) / float(w)) * 255.0F + 0.5F));
}

// Binds a built-in texture property and its texel-size vector.
void BindBuiltin(const char* name, Texture2D* texture)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (!device || !texture)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    int index = -1;
    // The texture and its texel size are looked up separately, so a name known for only one of
    // them still gets that one. The 256x2 ramp yields a texel size of (1/256, 1/2, 0, 0).
    if (FindBuiltinTextureParam(name, &index))
        values.texEnvs[index].textureID = texture->GetTextureID();
    int vector = -1;
    if (FindBuiltinVectorParam((std::string(name) + "_TexelSize").c_str(), &vector))
        values.SetVectorParam(vector, 1.0F / float(texture->GetGLWidth()), 1.0F / float(texture->GetGLHeight()), 0.0F, 0.0F);
}

void ClampAndApply(Texture2D* texture)
{
    texture->GetSettings().m_WrapMode = 1;
    texture->ApplySettings();
}
} // namespace

float ComputeLightAttenuation(float t)
{
    // The fade starts at the single-precision product 0.8 * 0.8, one step
    // above the float nearest 0.64; stored lookup texels depend on it.
    const float fadeStart = 0.64000005F;
    const float a = 1.0F / (1.0F + 25.0F * t);
    if (t < fadeStart)
        return a;
    // The factor is 1 at fadeStart and 0 at t = 1, so the curve joins both neighbours without a
    // step. At t = 0.82 it is about 0.5, which halves 1 / 21.5 to roughly 0.023. A NaN fails both
    // comparisons and ends up as 0.
    if (t <= 1.0F)
        return a * ((t - fadeStart) / -0.35999995F + 1.0F);
    return 0.0F;
}

Texture2D* CreateGeneratedTexture2D(int width, int height, int format, TexturePixelFunction pixel, bool mipMap)
{
    Texture2D* texture = CreateTexture2DObject(4);
    if (!texture)
        return nullptr;
    texture->SetHideFlags(13);
    // A failed init still returns the object, so a non-null result does not prove that the pixels
    // were filled.
    if (!texture->InitTexture(width, height, format, mipMap ? kTextureInitMipMaps : 0, 1))
        return texture;
    texture->GetSettings().m_Aniso = 0;
    const int bpp = GetBytesFromTextureFormat(format);
    // p moves on by bpp across row ends as well, which relies on the rows lying in memory without
    // padding.
    uint8_t* p = texture->GetRawImageData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += bpp)
            pixel(texture, p, x, y, width, height);
    if (mipMap)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    sMadeTextures.push_back(texture->GetInstanceID());
    return texture;
}

Cubemap* CreateGeneratedCubemap(int size, int format, CubemapPixelFunction pixel)
{
    Cubemap* cube = static_cast<Cubemap*>(Object::CreateObjectFromClassID(ClassID_Cubemap, 0, nullptr, kCreateLocked));
    if (!cube)
        return nullptr;
    cube->ResetToDefaults();
    cube->WakeUp(4);
    cube->SetHideFlags(13);
    if (!cube->InitTexture(size, size, format, 0, 6))
        return cube;
    const int bpp = GetBytesFromTextureFormat(format);
    uint8_t* p = cube->GetRawImageData();
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x, p += bpp)
            {
                // Takes the texel's low corner, not its centre: size 4 gives -1, -0.5, 0, 0.5, and
                // size 1 gives only -1. The directions handed to the pixel function are not
                // normalised.
                const float u = 2.0F * float(x) / float(size) - 1.0F;
                const float v = 2.0F * float(y) / float(size) - 1.0F;
                switch (face)
                {
                case 0: pixel(p, 1.0F, -v, -u); break;
                case 1: pixel(p, -1.0F, -v, u); break;
                case 2: pixel(p, u, 1.0F, v); break;
                case 3: pixel(p, u, -1.0F, -v); break;
                case 4: pixel(p, u, -v, 1.0F); break;
                default: pixel(p, -u, -v, -1.0F); break;
                }
            }
    cube->UpdateImageDataDontTouchMipmap();
    sMadeTextures.push_back(cube->GetInstanceID());
    return cube;
}

static void GreyCube(uint8_t* p, float, float, float)
{
    p[0] = p[1] = p[2] = p[3] = 128;
}

void BuildBuiltinTextures()
{
    if (sBuilt)
        return;
    // Set before the work starts, so a texture that could not be made is not tried again until
    // CleanupBuiltinTextures has run.
    sBuilt = true;
    // As a normal stored as c * 2 - 1, (127, 127, 255) points almost straight along +Z.
    BindBuiltin("bump", CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &Constant<127, 127, 255, 127>, false));
    Texture2D* white = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &Constant<255, 255, 255, 255>, false);
    sWhiteTexture = white ? white->GetInstanceID() : 0;
    BindBuiltin("white", white);
    Texture2D* black = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &Constant<0, 0, 0, 0>, false);
    sBlackTextureID = black ? black->GetTextureID() : 0;
    // The lightmap properties share the black texture, so they add no light until something else
    // is bound.
    for (const char* name : { "black", "lightmap", "vexel_Lightmap", "vexel_LightmapInd" })
        BindBuiltin(name, black);
    BindBuiltin("red", CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &Constant<255, 0, 0, 0>, true));
    Texture2D* gray = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &Constant<127, 127, 127, 127>, false);
    BindBuiltin("gray", gray);
    BindBuiltin("grey", gray);
    Texture2D* ramp = CreateGeneratedTexture2D(256, 2, kTexFormatRGBA32, &GrayscaleRamp, false);
    if (ramp)
        ClampAndApply(ramp);
    BindBuiltin("grayscaleRamp", ramp);
    BindBuiltin("greyscaleRamp", ramp);
    Texture2D* attenuation = CreateGeneratedTexture2D(64, 64, kTexFormatAlpha8, &AttenuationCircle, false);
    if (attenuation)
        ClampAndApply(attenuation);
    sAttenuationTexture = attenuation ? attenuation->GetInstanceID() : 0;
    // This device takes no 16-bit alpha: the lookup is 8-bit.
    Texture2D* lightAttenuation = CreateGeneratedTexture2D(1024, 1, kTexFormatAlpha8, &LightAttenuation8, false);
    if (lightAttenuation)
        ClampAndApply(lightAttenuation);
    sLightAttenuationTexture = lightAttenuation ? lightAttenuation->GetInstanceID() : 0;
    Texture2D* defaultTexture = CreateGeneratedTexture2D(16, 16, kTexFormatRGBA32, &Constant<128, 128, 128, 128>, false);
    const int defaultID = defaultTexture ? defaultTexture->GetTextureID() : 0;
    // Dimensions 2 and 5 share one texture. It is reached by device ID through
    // GetBuiltinTextureForDimension and is bound to no property name.
    sDefaultTextureIDs[2] = sDefaultTextureIDs[5] = defaultID;
    if (gGraphicsCaps.hasCubeTexture)
    {
        Cubemap* cube = CreateGeneratedCubemap(1, kTexFormatRGBA32, &GreyCube);
        sDefaultTextureIDs[4] = cube ? cube->GetTextureID() : 0;
    }
    // Volume textures: none on this device (has3DTexture is never set), so
    // no volume default is made.
}

void CleanupBuiltinTextures()
{
    for (int id : sMadeTextures)
        if (Object* o = FindObjectByInstanceID(id))
            DestroySingleObject(o);
    sMadeTextures.clear();
    sBuilt = false;
    sWhiteTexture = sAttenuationTexture = sLightAttenuationTexture = sBlackTextureID = 0;
    for (int& id : sDefaultTextureIDs)
        id = 0;
}

Texture2D* GetWhiteTexture()
{
    return FindTexture(sWhiteTexture);
}

Texture2D* GetAttenuationTexture()
{
    return FindTexture(sAttenuationTexture);
}

Texture2D* GetLightAttenuationTexture()
{
    return FindTexture(sLightAttenuationTexture);
}

int GetBlackTextureID()
{
    return sBlackTextureID;
}

int GetBuiltinTextureForDimension(int dimension)
{
    // The range test also keeps the index inside the six-entry array.
    return dimension >= 2 && dimension <= 5 ? sDefaultTextureIDs[dimension] : 0;
}
