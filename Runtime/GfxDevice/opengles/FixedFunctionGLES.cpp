// Transforms, fixed-function lighting, material, fog and immediate mode.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/MatrixGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstring>

static inline bool SameMatrix(const float* a, const float* b)
{
    return std::memcmp(a, b, 16 * sizeof(float)) == 0;
}

static inline void SelectMatrixMode(GfxDeviceState& s, GLenum mode)
{
    if (s.matrixMode != (int)mode)
    {
        gGLES->glMatrixMode(mode);
        s.matrixMode = (int)mode;
    }
}

// GL's modelview changed: lights sent under the old one are stale.
static inline void LoadModelView(GfxDeviceState& s, const float* matrix)
{
    // The load goes to whichever matrix stack is current, so GL_MODELVIEW must be selected on
    // entry. SetViewMatrix selects it; SetWorldMatrix relies on other functions having put it
    // back.
    gGLES->glLoadMatrixf(matrix);
    s.modelViewValid = true;
    ++s.modelViewStamp;
}

// Also resets the world matrix to identity, so call it before SetWorldMatrix. The load is skipped
// only when GL holds this view alone: after SetWorldMatrix the modelview is view times world, and
// even an unchanged view must be loaded again.
void GfxDevice::SetViewMatrix(const float* matrix)
{
    GfxDeviceState& s = *m_State;
    SelectMatrixMode(s, GL_MODELVIEW);
    if (!(s.modelViewValid && s.worldIsIdentity && SameMatrix(matrix, s.viewMatrix)))
        LoadModelView(s, matrix);
    std::memcpy(s.viewMatrix, matrix, sizeof(s.viewMatrix));
    SetIdentityMatrix(s.worldMatrix);
    s.worldIsIdentity = true;
}

void GfxDevice::SetWorldMatrix(const float* matrix)
{
    GfxDeviceState& s = *m_State;
    // Comparing the world matrix is enough, because SetViewMatrix resets it to identity and loads
    // the modelview itself.
    if (s.modelViewValid && SameMatrix(matrix, s.worldMatrix))
        return;
    std::memcpy(s.worldMatrix, matrix, sizeof(s.worldMatrix));
    s.worldIsIdentity = false;
    float modelView[16];
    MultiplyMatrices4x4(s.viewMatrix, s.worldMatrix, modelView);
    LoadModelView(s, modelView);
}

void GfxDevice::SetProjectionMatrix(const float* matrix)
{
    GfxDeviceState& s = *m_State;
    if (s.projectionValid && SameMatrix(matrix, s.projectionMatrix))
        return;
    std::memcpy(s.projectionMatrix, matrix, sizeof(s.projectionMatrix));
    SelectMatrixMode(s, GL_PROJECTION);
    gGLES->glLoadMatrixf(matrix);
    // Without this, the next SetWorldMatrix would load its product into the projection stack.
    SelectMatrixMode(s, GL_MODELVIEW);
    s.projectionValid = true;
}

// Compares by value: 0 and -0 match, while a NaN differs even from itself and is sent again.
static inline bool Differs4(const float* a, const float* b)
{
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3];
}

// Marks a cached colour as unknown, since -1 is outside the normal colour range. Ambient and
// emission are compared with alpha 1, so for them a false match cannot happen.
static inline void Invalidate4(float* a)
{
    a[0] = a[1] = a[2] = a[3] = -1.0F;
}

void GfxDevice::SetLighting(bool on, int colorMaterialMode)
{
    GfxDeviceState& s = *m_State;
    GLESFunctions& gl = *gGLES;
    const int onInt = on ? 1 : 0;
    if (onInt != s.lightingEnabled)
    {
        if (on)
            gl.glEnable(GL_LIGHTING);
        else
            gl.glDisable(GL_LIGHTING);
        s.lightingEnabled = onInt;
    }
    if (colorMaterialMode != s.colorMaterial)
    {
        // The mode decides whether GL keeps the material colours it was sent, so SetMaterial must
        // not take its whole-material shortcut after a change.
        s.lastMaterialHolds = false;
        int mode = colorMaterialMode;
        if (mode != kColorMatDisabled && mode != kColorMatAmbientAndDiffuse)
        {
            ErrorString("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
            mode = kColorMatAmbientAndDiffuse;
        }
        if (mode != kColorMatDisabled)
            gl.glEnable(GL_COLOR_MATERIAL);
        else
        {
            gl.glDisable(GL_COLOR_MATERIAL);
            // The vertex colour may have changed GL's material meanwhile.
            Invalidate4(s.matAmbient);
            Invalidate4(s.matDiffuse);
        }
        // Remembers the requested mode and not the fallback, so repeating an unsupported request
        // neither logs again nor calls GL.
        s.colorMaterial = colorMaterialMode;
    }
}

void GfxDevice::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= kMaxSupportedVertexLights)
        return;
    GfxDeviceState& s = *m_State;
    GLESFunctions& gl = *gGLES;
    VertexLightStateGLES& cache = s.vertexLights[light];
    const GLenum glLight = GL_LIGHT0 + light;

    if (cache.enabled != 1)
    {
        gl.glEnable(glLight);
        cache.enabled = 1;
    }

    // Position and spot direction only when they or the modelview changed;
    // the colours only when they changed.
    float position[4] = { data.position[0], data.position[1], data.position[2], data.position[3] };
    // A w of 0 marks a directional light. One that shines straight down, (0, -1, 0), is sent as
    // (0, 1, 0).
    if (data.position[3] == 0.0F)
    {
        // GL wants the direction towards the light.
        position[0] = -data.position[0];
        position[1] = -data.position[1];
        position[2] = -data.position[2];
        position[3] = 0.0F;
    }
    // GL transforms position and spot direction by the modelview current at the call, so the same
    // numbers under a new modelview give a different light. The cached ones count only while the
    // stamp matches.
    const bool sameModelView = cache.valid && cache.modelViewStamp == s.modelViewStamp;
    if (!sameModelView || Differs4(position, cache.position))
    {
        gl.glLightfv(glLight, GL_POSITION, position);
        std::memcpy(cache.position, position, sizeof(position));
    }
    // An angle of -1 means no cone, and the direction is not sent then. It must go out once the
    // light becomes a spot, so this test has to run before cache.spotAngle is updated below.
    if (data.spotAngle != -1.0F && (!sameModelView || cache.spotAngle == -1.0F || Differs4(data.spotDirection, cache.spotDirection)))
    {
        gl.glLightfv(glLight, GL_SPOT_DIRECTION, data.spotDirection);
        std::memcpy(cache.spotDirection, data.spotDirection, sizeof(cache.spotDirection));
    }

    static const float kBlack[4] = { 0.0F, 0.0F, 0.0F, 0.0F };
    // Diffuse and specular share one colour. The light's own ambient is black, which leaves
    // ambient light to SetAmbient.
    if (!cache.valid || Differs4(data.color, cache.color))
    {
        gl.glLightfv(glLight, GL_DIFFUSE, data.color);
        gl.glLightfv(glLight, GL_SPECULAR, data.color);
        gl.glLightfv(glLight, GL_AMBIENT, kBlack);
        std::memcpy(cache.color, data.color, sizeof(cache.color));
    }
    cache.valid = 1;
    cache.modelViewStamp = s.modelViewStamp;

    // With these two terms the light fades as 1 / (1 + q * d * d): q = 0.25 at distance 2 gives
    // one half. The test ignores cache.valid, since GL keeps attenuation while a light is
    // disabled.
    if (data.attenuationQuad != cache.attenQuad)
    {
        gl.glLightf(glLight, GL_CONSTANT_ATTENUATION, 1.0F);
        gl.glLightf(glLight, GL_QUADRATIC_ATTENUATION, data.attenuationQuad);
        cache.attenQuad = data.attenuationQuad;
    }
    if (data.spotAngle != cache.spotAngle)
    {
        if (data.spotAngle == -1.0F)
            gl.glLightf(glLight, GL_SPOT_CUTOFF, 180.0F);
        else
        {
            // GL takes half the cone angle. An angle of 60 gives cutoff 30 and exponent 12; 180
            // gives 90 and 0, the widest cone GL accepts. The 180 cutoff above is GL's special
            // value for no cone.
            gl.glLightf(glLight, GL_SPOT_CUTOFF, data.spotAngle * 0.5F);
            gl.glLightf(glLight, GL_SPOT_EXPONENT, 18.0F - data.spotAngle * 0.1F);
        }
        cache.spotAngle = data.spotAngle;
    }
}

void GfxDevice::DisableLights(int firstLight)
{
    GfxDeviceState& s = *m_State;
    GLESFunctions& gl = *gGLES;
    // Taking the smaller limit keeps the loop within both GL's lights and the cache array.
    const int maxLights = gGraphicsCaps.maxLights < kMaxSupportedVertexLights ? gGraphicsCaps.maxLights : kMaxSupportedVertexLights;
    static const float kBlack[4] = { 0.0F, 0.0F, 0.0F, 0.0F };
    for (int i = firstLight < 0 ? 0 : firstLight; i < maxLights; ++i)
    {
        if (s.vertexLights[i].enabled == 1)
        {
            gl.glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, kBlack);
            gl.glDisable(GL_LIGHT0 + i);
            s.vertexLights[i].enabled = 0;
            // GL's diffuse is now black while cache.color still holds the old colour. Clearing
            // valid makes SetLight send colour and position again when the light returns.
            s.vertexLights[i].valid = 0;
        }
    }
}

void GfxDevice::SetAmbient(const float ambient[4])
{
    GfxDeviceState& s = *m_State;
    if (Differs4(ambient, s.ambient))
    {
        gGLES->glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        std::memcpy(s.ambient, ambient, sizeof(s.ambient));
    }
}

void GfxDevice::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4], float shininess)
{
    GfxDeviceState& s = *m_State;
    float arguments[17];
    std::memcpy(arguments, ambient, 4 * sizeof(float));
    std::memcpy(arguments + 4, diffuse, 4 * sizeof(float));
    std::memcpy(arguments + 8, specular, 4 * sizeof(float));
    std::memcpy(arguments + 12, emissive, 4 * sizeof(float));
    arguments[16] = shininess;
    // Compares the raw bytes of all 17 floats, unused alphas included. A call that differs only in
    // ambient alpha gets past this test, but the compares below then see the same ambient colour.
    if (s.lastMaterialHolds && std::memcmp(arguments, s.lastMaterial, sizeof(arguments)) == 0)
        return;
    GLESFunctions& gl = *gGLES;
    // Ambient, specular and emission are compared and sent with alpha 1: only
    // the diffuse alpha reaches the lit colour.
    const float amb[4] = { ambient[0], ambient[1], ambient[2], 1.0F };
    if (Differs4(amb, s.matAmbient))
    {
        std::memcpy(s.matAmbient, amb, sizeof(amb));
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, amb);
    }
    if (Differs4(diffuse, s.matDiffuse))
    {
        std::memcpy(s.matDiffuse, diffuse, sizeof(s.matDiffuse));
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    }
    const float specularRGBA[4] = { specular[0], specular[1], specular[2], 1.0F };
    if (Differs4(specularRGBA, s.matSpecular))
    {
        std::memcpy(s.matSpecular, specularRGBA, sizeof(specularRGBA));
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specularRGBA);
    }
    const float emi[4] = { emissive[0], emissive[1], emissive[2], 1.0F };
    if (Differs4(emi, s.matEmissive))
    {
        std::memcpy(s.matEmissive, emi, sizeof(emi));
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emi);
    }
    // The cache holds the unclamped value. GL's range is 0 to 128, so 0.5 is sent as 64 and 3 as
    // 128.
    if (shininess != s.matShininess)
    {
        s.matShininess = shininess;
        float clamped = shininess < 0.0F ? 0.0F : (shininess > 1.0F ? 1.0F : shininess);
        gl.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, clamped * 128.0F);
    }
    // With colour material on, GL takes those colours from the vertices.
    // Without it, GL keeps what was sent, and the cache holds.
    s.lastMaterialHolds = false;
    if (s.colorMaterial == kColorMatEmission)
        Invalidate4(s.matEmissive);
    else if (s.colorMaterial == kColorMatAmbientAndDiffuse)
    {
        Invalidate4(s.matAmbient);
        Invalidate4(s.matDiffuse);
    }
    else if (s.colorMaterial == kColorMatDisabled)
    {
        std::memcpy(s.lastMaterial, arguments, sizeof(arguments));
        s.lastMaterialHolds = true;
    }
}

void GfxDevice::SetColor(const float color[4])
{
    GfxDeviceState& s = *m_State;
    if (Differs4(color, s.color))
    {
        gGLES->glColor4f(color[0], color[1], color[2], color[3]);
        std::memcpy(s.color, color, sizeof(s.color));
        // Immediate mode draws from a colour array, which overrides GL's current colour, so the
        // value has to be copied there too.
        ImmediateColor(color[0], color[1], color[2], color[3]);
    }
}

static const GLenum kFogModeGL[4] = { GL_LINEAR, GL_LINEAR, GL_EXP, GL_EXP2 };

void GfxDevice::SetFog(const GfxFogParams& fog)
{
    GLESFunctions& gl = *gGLES;
    if (fog.mode != m_FogMode)
    {
        const GLenum mode = fog.mode >= 0 && fog.mode < 4 ? kFogModeGL[fog.mode] : GL_LINEAR;
        // The fixed-point call takes an enum as it is, without the 65536 scaling used for numbers.
        // A mode outside the table becomes linear.
        gl.glFogx(GL_FOG_MODE, (GLfixed)mode);
        gl.glEnable(GL_FOG);
        m_FogMode = fog.mode;
    }
    if (fog.start != m_FogStart)
    {
        gl.glFogf(GL_FOG_START, fog.start);
        m_FogStart = fog.start;
    }
    if (fog.end != m_FogEnd)
    {
        gl.glFogf(GL_FOG_END, fog.end);
        m_FogEnd = fog.end;
    }
    if (fog.density != m_FogDensity)
    {
        gl.glFogf(GL_FOG_DENSITY, fog.density);
        m_FogDensity = fog.density;
    }
    if (Differs4(fog.color, m_FogColor))
    {
        gl.glFogfv(GL_FOG_COLOR, fog.color);
        std::memcpy(m_FogColor, fog.color, sizeof(m_FogColor));
    }
}

void GfxDevice::DisableFog()
{
    if (m_FogMode != 0)
    {
        gGLES->glFogf(GL_FOG_DENSITY, 0.0F);
        gGLES->glDisable(GL_FOG);
        // The cached mode and density follow what GL was given, so the next SetFog with a non-zero
        // mode enables fog again and sends its density.
        m_FogMode = 0;
        m_FogDensity = 0.0F;
    }
}

// ---------------------------------------------------------------------------
// Immediate mode

enum { kImmediateSplitThreshold = 251 };

// Drops old vertices but keeps the current colour and texture coordinates, so values set before
// this call still apply.
void GfxDevice::ImmediateBegin(int primitiveType)
{
    ImmediateModeGLES& imm = m_State->imm;
    imm.mode = primitiveType;
    imm.vertices.clear();
}

static inline uint8_t ClampColorToByte(float c)
{
    // Written as a negation so that NaN also gives 0; its conversion to an integer would be
    // undefined. Other values are truncated: 0.5 becomes 127.
    if (!(c > 0.0F))
        return 0;
    if (c > 1.0F)
        c = 1.0F;
    return (uint8_t)(c * 255.0F);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    uint8_t* c = m_State->imm.current.color;
    c[0] = ClampColorToByte(r);
    c[1] = ClampColorToByte(g);
    c[2] = ClampColorToByte(b);
    c[3] = ClampColorToByte(a);
}

void GfxDevice::ImmediateTexCoordAll(float u, float v)
{
    for (int i = 0; i < kMaxSupportedTextureUnits; ++i)
    {
        m_State->imm.current.texCoords[i][0] = u;
        m_State->imm.current.texCoords[i][1] = v;
    }
}

// Copies the whole current vertex, so a later colour or texture coordinate change affects only the
// vertices after it. Long batches are split in ImmediateVertex, not here.
void GfxDevice::ImmediateAppend(float x, float y, float z)
{
    ImmediateModeGLES& imm = m_State->imm;
    imm.current.vertex[0] = x;
    imm.current.vertex[1] = y;
    imm.current.vertex[2] = z;
    imm.vertices.push_back(imm.current);
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeGLES& imm = m_State->imm;
    const size_t n = imm.vertices.size();
    // A batch is cut only between whole primitives; a multiple of 4 also keeps line pairs
    // together. The first cut falls at 252 vertices, when the 253rd arrives. Testing before the
    // append means the new batch receives that vertex at once.
    const bool atBoundary = imm.mode == kPrimitiveTriangles ? (n % 3 == 0) : (n % 4 == 0);
    if (n > kImmediateSplitThreshold && atBoundary)
    {
        const int mode = imm.mode;
        if (mode == kPrimitiveTriangleStripDeprecated)
        {
            // A strip continues from its last two vertices: without them the
            // two triangles that bridge the cut would be lost. The cut is at
            // an even count, so the carried triangles keep their winding.
            const ImmediateVertexGLES a = imm.vertices[n - 2];
            const ImmediateVertexGLES b = imm.vertices[n - 1];
            // ImmediateEnd empties the list, so the two vertices were copied first. Of 252 strip
            // vertices, 250 and 251 are carried over and form the next triangle with the vertex
            // appended below.
            ImmediateEnd();
            ImmediateBegin(mode);
            imm.vertices.push_back(a);
            imm.vertices.push_back(b);
        }
        else
        {
            ImmediateEnd();
            ImmediateBegin(mode);
        }
    }
    ImmediateAppend(x, y, z);
}

void GfxDevice::ImmediateEnd()
{
    ImmediateModeGLES& imm = m_State->imm;
    if (imm.vertices.empty())
        return;
    GLESFunctions& gl = *gGLES;
    const GLsizei stride = sizeof(ImmediateVertexGLES);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(imm.vertices.data());

    // With no buffer bound, the pointers below are addresses in the vertex list. With one bound,
    // GL would read them as offsets into it.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glVertexPointer(3, GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES, vertex));
    gl.glEnableClientState(GL_NORMAL_ARRAY);
    gl.glNormalPointer(GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES, normal));
    gl.glEnableClientState(GL_COLOR_ARRAY);
    gl.glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offsetof(ImmediateVertexGLES, color));
    for (int unit = 0; unit < gGraphicsCaps.maxTexUnits; ++unit)
    {
        gl.glClientActiveTexture(GL_TEXTURE0 + unit);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // A coordinate pair is two floats, or 8 bytes, so unit 1 starts at byte 8 of texCoords.
        gl.glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES, texCoords) + 8 * unit);
    }

    // SetTextureTransform only records matrices, so they have to be loaded before the draw.
    ApplyTextureMatrices();

    const int n = (int)imm.vertices.size();
    switch (imm.mode)
    {
    case kPrimitiveTriangles:
        gl.glDrawArrays(GL_TRIANGLES, 0, n);
        AddDrawCallStats(n / 3, n);
        break;
    case kPrimitiveTriangleStripDeprecated:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, n);
        AddDrawCallStats(n > 2 ? n - 2 : 0, n);
        break;
    case kPrimitiveQuads:
        // Quads are drawn as indexed triangles. Four vertices make two triangles, hence n / 2 in
        // the statistics.
        gl.glDrawElements(GL_TRIANGLES, QuadIndexCount(n), GL_UNSIGNED_SHORT, imm.quadsIB);
        AddDrawCallStats(n / 2, n);
        break;
    case kPrimitiveLines:
        gl.glDrawArrays(GL_LINES, 0, n);
        AddDrawCallStats(n / 2, n);
        break;
    default:
        break;
    }

    ResetClientArrays();
    // Cleared after the draw, because the array pointers refer to this storage and GL reads it
    // during the draw call.
    imm.vertices.clear();
}
