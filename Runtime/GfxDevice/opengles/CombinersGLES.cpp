// Texture units, texture matrices and GL_COMBINE texture combiners.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/MatrixGLES.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cmath>
#include <cstring>

// Changes GL's active unit only when the cached index differs. Binds, texture environment calls
// and texture matrix loads act on the active unit, so the functions here call this first or rely
// on a caller that did.
void GfxDevice::ActivateTextureUnit(int unit)
{
    if (m_State->activeTextureUnit != unit)
    {
        gGLES->glActiveTexture(GL_TEXTURE0 + unit);
        m_State->activeTextureUnit = unit;
    }
}

// Recomputes this unit's bit in both masks; a disabled unit has both bits clear. It must run after
// a change to enabled or to either usage flag, or the masks no longer match the unit.
void GfxDevice::UpdateTexGenMasks(int unit)
{
    GfxDeviceState& s = *m_State;
    const TextureUnitStateGLES& u = s.textures[unit];
    const unsigned bit = 1u << unit;
    s.positionTexGen = (u.enabled && u.usesPositionTexGen) ? (s.positionTexGen | bit) : (s.positionTexGen & ~bit);
    s.normalTexGen = (u.enabled && u.usesNormalTexGen) ? (s.normalTexGen | bit) : (s.normalTexGen & ~bit);
}

bool GfxDevice::UnitUsesPositionTexGen(int unit) const
{
    const TextureUnitStateGLES& u = m_State->textures[unit];
    return u.enabled && u.usesPositionTexGen;
}

bool GfxDevice::UnitUsesNormalTexGen(int unit) const
{
    const TextureUnitStateGLES& u = m_State->textures[unit];
    return u.enabled && u.usesNormalTexGen;
}

void GfxDevice::SetTexture(int unit, int texture, int dimension)
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnits)
        return;
    // Done before the redundancy test, so the unit is active even when the bind is skipped. The
    // bias and combiner calls that follow in SetTextureCombiners depend on it.
    ActivateTextureUnit(unit);
    TextureUnitStateGLES& u = m_State->textures[unit];
    // A matching name is not enough: SetTextureCombiners disables a unit but leaves its texture
    // name cached, so skipping on the name alone would leave GL_TEXTURE_2D off.
    if (u.enabled && u.texture == texture)
    {
        m_Stats.AddRedundantTextureBind();
        return;
    }
    gGLES->glEnable(GL_TEXTURE_2D);
    gGLES->glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    m_Stats.AddTextureBind();
    u.enabled = true;
    u.texture = texture;
    UpdateTexGenMasks(unit);
}

// Records mode and matrix without calling GL. ApplyTextureMatrices uploads them later, because the
// sphere map and eye-linear modes also need the view and world matrices. A null matrix counts as
// identity.
void GfxDevice::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float* matrix)
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnits)
        return;
    TextureUnitStateGLES& u = m_State->textures[unit];
    u.usesPositionTexGen = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    u.usesNormalTexGen = texGen == kTexGenSphereMap;
    u.texGen = texGen;
    if (identity || !matrix)
        SetIdentityMatrix(u.matrix);
    else
        std::memcpy(u.matrix, matrix, sizeof(u.matrix));
    u.identityMatrix = identity || !matrix;
    UpdateTexGenMasks(unit);
}

void GfxDevice::SetTextureBias(int unit, float bias)
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnits)
        return;
    TextureUnitStateGLES& u = m_State->textures[unit];
    if (bias == u.mipBias)
        return;
    // Applies to the active unit: the caller has just bound this unit.
    if (gGraphicsCaps.hasMipLevelBias)
        gGLES->glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
    u.mipBias = bias;
}

static inline void SelectTextureMatrix(GfxDeviceState& s)
{
    if (s.matrixMode != GL_TEXTURE)
    {
        gGLES->glMatrixMode(GL_TEXTURE);
        s.matrixMode = GL_TEXTURE;
    }
}

// Run this after the view, world and unit transforms are set and before the draw, as ImmediateEnd
// does. Disabled units are skipped.
void GfxDevice::ApplyTextureMatrices()
{
    GfxDeviceState& s = *m_State;
    GLESFunctions& gl = *gGLES;
    for (int i = 0; i < gGraphicsCaps.maxTexUnits; ++i)
    {
        TextureUnitStateGLES& u = s.textures[i];
        if (!u.enabled)
            continue;
        ActivateTextureUnit(i);
        // Object-space generation feeds positions straight in, so its matrix
        // is the unit's own. A unit not yet given a mode (invalidated, then
        // bound directly) holds identity and is treated alike.
        if (u.texGen != kTexGenSphereMap && u.texGen != kTexGenEyeLinear && u.texGen != kTexGenCubeReflect && u.texGen != kTexGenCubeNormal)
        {
            // GL already holds identity for this unit, so no call is needed. Any other matrix is
            // not compared and is loaded on each pass.
            if (u.identityMatrix && u.identityLoaded)
                continue;
            SelectTextureMatrix(s);
            if (u.identityMatrix)
                gl.glLoadIdentity();
            else
                gl.glLoadMatrixf(u.matrix);
            u.identityLoaded = u.identityMatrix;
            continue;
        }
        // Another matrix may replace the loaded one, so a later return to plain identity has to
        // load it again.
        u.identityLoaded = false;
        if (u.texGen == kTexGenSphereMap)
        {
            // Normals arrive as texture coordinates: rotate them into view
            // space and map -1..1 to 0..1. The 0.5 / length factor takes out
            // a uniform scale of the world matrix.
            float m[16];
            MultiplyMatrices4x4(s.viewMatrix, s.worldMatrix, m);
            // Normals are directions: with the translation left in, the object's position would
            // shift the lookup.
            m[12] = m[13] = m[14] = 0.0F;
            // The length of the first column is the uniform scale. With a scale of 2 the factor is
            // 0.25, so a normal along view x gives 2 * 0.25 + 0.5 = 1 and the opposite one gives
            // 0.
            const float len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            const float scale = 0.5F / len;
            float t[16];
            SetIdentityMatrix(t);
            t[0] = scale;
            t[5] = scale;
            t[10] = 0.0F;
            t[12] = 0.5F;
            t[13] = 0.5F;
            float tm[16];
            MultiplyMatrices4x4(t, m, tm);
            MultiplyMatrices4x4(u.matrix, tm, tm);
            SelectTextureMatrix(s);
            gl.glLoadMatrixf(tm);
        }
        else if (u.texGen == kTexGenEyeLinear)
        {
            float m[16];
            // Object-space positions arrive as texture coordinates. View times world takes them to
            // view space, and the unit's matrix is applied after that.
            MultiplyMatrices4x4(s.viewMatrix, s.worldMatrix, m);
            MultiplyMatrices4x4(u.matrix, m, m);
            SelectTextureMatrix(s);
            gl.glLoadMatrixf(m);
        }
        else
        {
            SelectTextureMatrix(s);
            gl.glLoadIdentity();
            ErrorString("TexGen cube modes are not supported by OpenGLES!");
        }
    }
    // Only a unit's matrix load leaves the texture matrix selected.
    if (s.matrixMode != GL_MODELVIEW)
    {
        // SetWorldMatrix loads its matrix without selecting a mode, so GL_MODELVIEW has to be
        // current when this function returns.
        gl.glMatrixMode(GL_MODELVIEW);
        s.matrixMode = GL_MODELVIEW;
    }
}

void GfxDevice::DeleteTexture(int texture)
{
    GLuint name = (GLuint)texture;
    gGLES->glDeleteTextures(1, &name);
    for (int i = 0; i < gGraphicsCaps.maxTexUnits; ++i)
    {
        // GL may hand out a deleted name again. If the cache still held it, SetTexture would take
        // the new texture for the bound one and skip the bind.
        if (m_State->textures[i].texture == texture)
        {
            m_State->textures[i].Invalidate();
            UpdateTexGenMasks(i);
        }
    }
}

// ---------------------------------------------------------------------------
// Combiners

TextureCombiners* GfxDevice::CreateTextureCombiners(int count, const TextureStage* stages, const ShaderPropertySheet* props,
                                                    bool hasVertexColorOrLighting, bool usesSeparateSpecular)
{
    // The checks return null before anything is allocated. A count of 0 is valid and makes
    // SetTextureCombiners disable the units. The caller releases the result through
    // DeleteTextureCombiners.
    if (count > gGraphicsCaps.maxTexUnits || count < 0)
        return nullptr;
    TextureStageResolver& resolver = GetTextureStageResolver();
    for (int i = 0; i < count; ++i)
    {
        const uint32_t c = stages[i].colorCombiner;
        // With the lerp bit set, bits 8 to 12 describe the interpolation factor and bits 13 and 14
        // have no use, so a word that sets either is refused.
        if ((c & kCombinerLerpBit) && (c & ((1u << 13) | (1u << 14))))
            return nullptr;
        const int dim = resolver.GetStageTextureDimension(stages[i], props);
        if (dim == kTexDim3D && !gGraphicsCaps.has3DTexture)
            return nullptr;
        if (dim == kTexDimCUBE && !gGraphicsCaps.hasCubeTexture)
            return nullptr;
    }
    TextureCombiners* combiners = new TextureCombiners;
    combiners->count = count;
    // The array is not copied. SetTextureCombiners reads it on each full pass, so it must outlive
    // this object.
    combiners->stages = stages;
    combiners->hasVertexColorOrLighting = hasVertexColorOrLighting;
    combiners->usesSeparateSpecular = usesSeparateSpecular;
    return combiners;
}

void GfxDevice::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    // A later allocation may get the same address; without this, SetTextureCombiners could mistake
    // new combiners for those already applied.
    if (m_State->lastCombiners == combiners)
        m_State->lastCombiners = nullptr;
    delete combiners;
    combiners = nullptr;
}

// Forces a full pass in the next SetTextureCombiners. The test there compares pointers, so inside
// the render loop it does not notice changed property values.
void GfxDevice::InvalidateTextureCombinersCache()
{
    m_State->lastCombiners = nullptr;
    m_State->lastCombinerProperties = nullptr;
}

static const GLint kCombinerSourceGL[4] = { GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR };
static const GLint kCombinerOperandGL[4] = { GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA };
static const GLint kCombinerFuncGL[8] = { GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA };

// Keeps two bits of the field. For alpha it sets bit 0, which turns 0 (GL_SRC_COLOR) into 1
// (GL_SRC_ALPHA) and 2 into 3, because GL takes no colour operands in the alpha combiner.
static GLint CombinerOperand(unsigned op, bool forceAlpha)
{
    op &= 3;
    if (forceAlpha)
        op |= 1;
    return kCombinerOperandGL[op];
}

// Sends one combiner word to GL for the colour or the alpha channel.
static void SendCombinerWord(uint32_t word, bool alpha)
{
    // Example for colour with the lerp bit clear: 0x02010100 gives scale 2, source 0 GL_TEXTURE,
    // function 1 (GL_MODULATE) and source 1 GL_PREVIOUS, so the result is 2 * texture * previous.
    GLESFunctions& gl = *gGLES;
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum src0 = alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB;
    const GLenum src1 = alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB;
    const GLenum src2 = alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB;
    const GLenum op0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB;
    const GLenum op1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
    const GLenum op2 = alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB;

    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    const bool lerp = (word & kCombinerLerpBit) != 0;
    if (!lerp)
    {
        const unsigned func = (word >> 8) & 127;
        gl.glTexEnvi(GL_TEXTURE_ENV, combine, func < 8 ? kCombinerFuncGL[func] : GL_REPLACE);
    }
    else
        gl.glTexEnvi(GL_TEXTURE_ENV, combine, GL_INTERPOLATE);
    gl.glTexEnvi(GL_TEXTURE_ENV, src0, kCombinerSourceGL[(word >> 16) & 3]);
    gl.glTexEnvi(GL_TEXTURE_ENV, op0, CombinerOperand((word >> 18) & 63, alpha));
    gl.glTexEnvi(GL_TEXTURE_ENV, src1, kCombinerSourceGL[word & 3]);
    gl.glTexEnvi(GL_TEXTURE_ENV, op1, CombinerOperand((word >> 2) & 63, alpha));
    if (lerp)
    {
        // Lerp reuses the low bits of the function field for the factor's source. The result is
        // source 0 * factor + source 1 * (1 - factor).
        gl.glTexEnvi(GL_TEXTURE_ENV, src2, kCombinerSourceGL[(word >> 8) & 3]);
        // The interpolation factor is always read as an alpha.
        gl.glTexEnvi(GL_TEXTURE_ENV, op2, CombinerOperand((word >> 10) & 7, true));
    }
    // GL accepts 1, 2 or 4 as a scale, so the top byte must hold one of these.
    gl.glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, (float)(word >> 24));
}

// Compares against the words cached for this unit, but the GL calls go to the active unit, so the
// caller must have made it active.
void GfxDevice::ApplyCombinerWords(TextureUnitStateGLES& unit, uint32_t colorWord, uint32_t alphaWord)
{
    if ((int)colorWord != unit.colorCombiner)
    {
        SendCombinerWord(colorWord, false);
        unit.colorCombiner = (int)colorWord;
        // A dot-product colour function also writes alpha: GL ignores the
        // alpha combiner then, so it is only remembered.
        if (((colorWord >> 8) & 7) > 5)
        {
            unit.alphaCombiner = (int)alphaWord;
            return;
        }
    }
    if ((int)alphaWord != unit.alphaCombiner)
    {
        SendCombinerWord(alphaWord, true);
        unit.alphaCombiner = (int)alphaWord;
    }
}

void GfxDevice::SetTextureCombiners(const TextureCombiners* combiners, ShaderPropertySheet* props)
{
    GfxDeviceState& s = *m_State;
    GLESFunctions& gl = *gGLES;
    if (!combiners)
        return;
    // Inside the render loop the same pair skips the whole pass. Outside it the pair is resolved
    // again, which picks up property values changed behind the same pointers.
    if (!(InsideRenderLoop() && combiners == s.lastCombiners && props == s.lastCombinerProperties))
    {
        s.lastCombiners = combiners;
        s.lastCombinerProperties = props;
        TextureStageResolver& resolver = GetTextureStageResolver();
        for (int i = 0; i < gGraphicsCaps.maxTexUnits; ++i)
        {
            TextureUnitStateGLES& unit = s.textures[i];
            if (i < combiners->count)
            {
                const TextureStage& stage = combiners->stages[i];
                if (stage.texGen != -1)
                    resolver.SetStageTexGen(props, stage, stage.texGen);
                TextureBinding binding;
                resolver.ResolveStageBinding(stage, props, binding);
                // SetTexture comes first because it makes unit i active; the bias, constant colour
                // and combiner words below go to the active unit.
                SetTexture(i, binding.textureName, binding.GetDimension());
                SetTextureTransform(i, binding.GetDimension(), binding.GetTexGen(), binding.identityMatrix, binding.matrix);
                SetTextureBias(i, binding.mipBias);
                if (stage.hasConstantColor)
                {
                    float color[4];
                    resolver.EvaluateConstantColor(stage, props, color);
                    gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
                }
                ApplyCombinerWords(unit, stage.colorCombiner, stage.alphaCombiner);
            }
            else if (unit.enabled)
            {
                // An enabled unit past the last stage would still take part in texturing with its
                // old combiner.
                ActivateTextureUnit(i);
                gl.glDisable(GL_TEXTURE_2D);
                unit.enabled = false;
                UpdateTexGenMasks(i);
            }
        }
    }
    // Also runs when the pass was skipped, so unit 0 is active on return for non-null combiners.
    if (s.activeTextureUnit != 0)
    {
        gl.glActiveTexture(GL_TEXTURE0);
        s.activeTextureUnit = 0;
    }
}
