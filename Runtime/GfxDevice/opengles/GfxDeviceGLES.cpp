#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/LogTerminal.h"
#include <cmath>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------
// Extension query

static bool sExtensionsRead = false;
static std::string sExtensions;
static bool sHaveExtensions = false;

void ResetGLExtensionCache()
{
    sExtensionsRead = false;
    sHaveExtensions = false;
    sExtensions.clear();
}

bool QueryGLExtension(const char* name)
{
    if (!sExtensionsRead)
    {
        // Only a real string is cached: asked before a context exists, the
        // driver answers null, and caching that would fail every later query.
        const GLubyte* ext = gGLES->glGetString(GL_EXTENSIONS);
        sHaveExtensions = ext != nullptr;
        sExtensions = ext ? reinterpret_cast<const char*>(ext) : "";
        sExtensionsRead = ext != nullptr;
    }
    if (!sHaveExtensions || !name || !*name || std::strchr(name, ' '))
        return false;
    const size_t len = std::strlen(name);
    size_t pos = 0;
    while ((pos = sExtensions.find(name, pos)) != std::string::npos)
    {
        const bool startOk = pos == 0 || sExtensions[pos - 1] == ' ';
        const bool endOk = pos + len == sExtensions.size() || sExtensions[pos + len] == ' ';
        if (startOk && endOk)
            return true;
        pos += 1;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Capability detection

static std::string GLStringOr(GLenum name, const char* fallback)
{
    const GLubyte* s = gGLES->glGetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(fallback);
}

static void ProbeRenderTextureFormats(GraphicsCaps& caps)
{
    GLESFunctions& gl = *gGLES;
    if (!gl.glGenFramebuffersOES || !gl.glCheckFramebufferStatusOES)
        return; // no framebuffer entry points: the formats stay unsupported

    GLint oldFramebuffer = 0, oldRenderbuffer = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &oldFramebuffer);
    gl.glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &oldRenderbuffer);

    GLuint fbo = 0, depth = 0, tex = 0;
    gl.glGenFramebuffersOES(1, &fbo);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, fbo);
    gl.glGenRenderbuffersOES(1, &depth);
    gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, depth);
    gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, 8, 8);
    gl.glGenTextures(1, &tex);

    struct Probe { int format; GLenum glFormat; GLenum glType; };
    static const Probe kProbes[] = {
        { 4, GL_RGB, GL_UNSIGNED_SHORT_5_6_5 },
        { 5, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4 },
        { 6, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1 },
    };
    for (const Probe& p : kProbes)
    {
        gl.glEnable(GL_TEXTURE_2D);
        gl.glBindTexture(GL_TEXTURE_2D, tex);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, p.glFormat, 8, 8, 0, p.glFormat, p.glType, nullptr);
        gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, tex, 0);
        gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depth);
        caps.supportsRenderTextureFormat[p.format] = gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
        gl.glBindTexture(GL_TEXTURE_2D, 0);
    }
    gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
    gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, (GLuint)oldFramebuffer);
    gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, (GLuint)oldRenderbuffer);
    gl.glDeleteFramebuffersOES(1, &fbo);
    gl.glDeleteRenderbuffersOES(1, &depth);
    gl.glDeleteTextures(1, &tex);
}

// A compressed format can be listed by its extension yet refused by the
// context (llvmpipe lists the S3TC extensions in a GL ES 1 context and then
// rejects their formats): a texture of it would stay empty. Each listed
// format uploads one small level to prove it.
static void ProbeCompressedTextureFormats(GraphicsCaps& caps)
{
    GLESFunctions& gl = *gGLES;
    if (!gl.glCompressedTexImage2D)
        return;
    struct Probe { int format; GLenum internal; };
    static const Probe kProbes[] = {
        { 10, 0x83F0 }, { 11, 0x83F2 }, { 12, 0x83F3 },
        { 30, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG }, { 31, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG },
        { 32, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG }, { 33, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG },
        { 34, GL_ETC1_RGB8_OES },
    };
    GLuint tex = 0;
    for (const Probe& p : kProbes)
    {
        if (!caps.supportsTextureFormat[p.format])
            continue;
        if (tex == 0)
            gl.glGenTextures(1, &tex);
        while (gl.glGetError() != GL_NO_ERROR)
        {
        }
        static const uint8_t zeros[64] = {};
        gl.glBindTexture(GL_TEXTURE_2D, tex);
        gl.glCompressedTexImage2D(GL_TEXTURE_2D, 0, p.internal, 8, 8, 0, ComputeImageSize(8, 8, p.format), zeros);
        if (gl.glGetError() != GL_NO_ERROR)
            caps.supportsTextureFormat[p.format] = false;
    }
    if (tex != 0)
    {
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        gl.glDeleteTextures(1, &tex);
    }
}

void DetectGraphicsCaps(GraphicsCaps& caps)
{
    GLESFunctions& gl = *gGLES;
    ResetGLExtensionCache();

    caps.rendererString = GLStringOr(GL_RENDERER, "OpenGLES");
    caps.vendorString = GLStringOr(GL_VENDOR, "POWERVR");
    caps.driverVersionString = GLStringOr(GL_VERSION, "MBXlite");
    const GLubyte* extensions = gl.glGetString(GL_EXTENSIONS);

    // What the GL is: start-up detail, as its extension list.
    PrintConsoleDetail("Renderer: %s\n", caps.rendererString.c_str());
    PrintConsoleDetail("Vendor:   %s\n", caps.vendorString.c_str());
    PrintConsoleDetail("Version:  %s\n", caps.driverVersionString.c_str());
    if (extensions)
        PrintConsoleDetail("%s\n", reinterpret_cast<const char*>(extensions));
    else
        PrintConsoleMessage("glGetString(GL_EXTENSIONS) - failure\n");

    caps.shaderCapsLevel = 6;
    caps.maxLights = 8;
    caps.maxGpuProgramTextures = 0;

    caps.hasAnisoFilter = QueryGLExtension("GL_EXT_texture_filter_anisotropic");
    caps.maxAnisoLevel = 1;
    if (caps.hasAnisoFilter)
    {
        GLint aniso = 1;
        gl.glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        caps.maxAnisoLevel = aniso;
    }

    GLint units = 2;
    gl.glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    caps.maxTexUnits = units < 1 ? 1 : (units > kMaxSupportedTextureUnits ? kMaxSupportedTextureUnits : units);

    GLint texSize = 1024;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texSize);
    caps.maxTextureSize = texSize;
    GLint rbSize = 1024;
    gl.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &rbSize);
    caps.maxRenderTextureSize = rbSize;

    caps.hasMipLevelBias = QueryGLExtension("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = QueryGLExtension("GL_APPLE_texture_max_level");
    caps.hasBlendSquare = true;
    caps.hasMultiSample = false;
    caps.hasSeparateAlphaBlend = false;
    caps.hasRenderTextureMipMaps = false;
    caps.hasCubeTexture = false;
    caps.has3DTexture = false;

    caps.npotSupport = 0;
    if (QueryGLExtension("GL_APPLE_texture_2D_limited_npot") || QueryGLExtension("GL_IMG_texture_npot"))
        caps.npotSupport = 1;
    if (QueryGLExtension("GL_OES_texture_npot") || QueryGLExtension("GL_ARB_texture_non_power_of_two"))
        caps.npotSupport = 2;

    caps.hasRenderToTexture = true;
    caps.hasNativeDepthTexture = false;
    caps.hasDepthTextures = false;
    caps.hasNativeShadowMap = false;
    caps.hasRGBMLightmaps = false;

    caps.supportsTextureFormat[5] = false;
    caps.supportsTextureFormat[8] = false;
    caps.supportsTextureFormat[9] = false;
    const bool s3tc = QueryGLExtension("GL_EXT_texture_compression_s3tc");
    caps.supportsTextureFormat[10] = s3tc || QueryGLExtension("GL_EXT_texture_compression_dxt1");
    caps.supportsTextureFormat[11] = s3tc;
    caps.supportsTextureFormat[12] = s3tc;
    const bool pvrtc = QueryGLExtension("GL_IMG_texture_compression_pvrtc");
    for (int f = 30; f <= 33; ++f)
        caps.supportsTextureFormat[f] = pvrtc;
    caps.supportsTextureFormat[34] = QueryGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    const bool atc = QueryGLExtension("GL_AMD_compressed_ATC_texture") || QueryGLExtension("GL_ATI_texture_compression_atitc");
    caps.supportsTextureFormat[35] = atc;
    caps.supportsTextureFormat[36] = atc;
    caps.supportsRenderTextureFormat[0] = true;

    ProbeCompressedTextureFormats(caps);
    ProbeRenderTextureFormats(caps);

    caps.supportsRenderTextureFormat[1] = false;
    caps.supportsRenderTextureFormat[2] = false;
    caps.supportsRenderTextureFormat[3] = false;
    caps.needsColorSwizzle = false;
    caps.hasVertexArrayObject = QueryGLExtension("GL_OES_vertex_array_object") && gl.glGenVertexArraysOES && gl.glBindVertexArrayOES && gl.glDeleteVertexArraysOES;
    if (caps.hasVertexArrayObject)
    {
        // Some drivers list the extension in a GL ES 1 context but refuse to
        // make array objects there; drawing through array object 0 would
        // then use whatever arrays the last draw left enabled.
        GLuint probe = 0;
        gl.glGenVertexArraysOES(1, &probe);
        if (probe)
            gl.glDeleteVertexArraysOES(1, &probe);
        else
        {
            caps.hasVertexArrayObject = false;
            gl.glGetError(); // drop the error the refused call raised
        }
    }
    caps.hasDepth24 = QueryGLExtension("GL_OES_depth24");
    caps.isPowerVR = caps.rendererString.find("PowerVR") != std::string::npos;
}

// ---------------------------------------------------------------------------
// Global device

static GfxDevice* sGfxDevice = nullptr;

GfxDevice& GetGfxDevice()
{
    return *sGfxDevice;
}

GfxDevice* GetGfxDevicePtr()
{
    return sGfxDevice;
}

void SetGfxDevice(GfxDevice* device)
{
    sGfxDevice = device;
}

GfxDevice* CreateGfxDevice()
{
    DetectGraphicsCaps(gGraphicsCaps);
    return new GfxDevice();
}

static bool sInsideRenderLoop = false;

bool InsideRenderLoop()
{
    return sInsideRenderLoop;
}

void SetInsideRenderLoop(bool inside)
{
    sInsideRenderLoop = inside;
}

// ---------------------------------------------------------------------------
// State record

static void SetIdentity(float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0F : 0.0F;
}

void TextureUnitStateGLES::Invalidate()
{
    texture = -1;
    colorCombiner = -1;
    alphaCombiner = -1;
    texGen = -1;
    SetIdentity(matrix);
    identityMatrix = true;
    identityLoaded = false;
    enabled = false;
    usesPositionTexGen = false;
    usesNormalTexGen = false;
    mipBias = 1000000.0F;
}

ImmediateModeGLES::ImmediateModeGLES()
{
    std::memset(&current, 0, sizeof(current));
    mode = kPrimitiveTriangles;
    FillQuadIndices(quadsIB, 256);
}

GfxDeviceState::GfxDeviceState()
    : auxFramebuffer(0), textureIDCounter(0)
{
    for (int i = 0; i < kMaxSupportedTextureUnits; ++i)
    {
        textures[i].Invalidate();
        textures[i].texture = 0;
    }
    activeTextureUnit = -1;
    positionTexGen = 0;
    normalTexGen = 0;
    dynamicVBO = nullptr;
    lastCombiners = nullptr;
    lastCombinerProperties = nullptr;
    currentBlendState = nullptr;
    currentDepthState = nullptr;
    currentRasterState = nullptr;
    SetIdentity(viewMatrix);
    SetIdentity(worldMatrix);
    SetIdentity(projectionMatrix);
    lastMaterialHolds = false;
    modelViewValid = false;
    projectionValid = false;
    viewportValid = false;
    worldIsIdentity = true;
    matrixMode = -1;
    modelViewStamp = 0;
    for (int i = 0; i < kMaxSupportedVertexLights; ++i)
        vertexLights[i].valid = 0;
}

// ---------------------------------------------------------------------------
// Device

GfxDevice::GfxDevice()
{
    m_BuiltinParamValues.Reset();
    PrintConsoleDetail("Creating OpenGLES1.x graphics device\n");
    m_State = new GfxDeviceState();
    m_CurrentTargetHasColor = true;
    InvalidateState();
    m_Stats.ResetFrame();
    m_Renderer = kGfxRendererOpenGLES;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    m_State->currentBlendState = nullptr;
    m_State->currentDepthState = nullptr;
    m_State->currentRasterState = nullptr;
}

GfxDevice::~GfxDevice()
{
    delete m_State->dynamicVBO;
    delete m_State;
    if (sGfxDevice == this)
        sGfxDevice = nullptr;
}

void GfxDevice::PresentFrame()
{
    PresentFrameHook();
}

void GfxDevice::FinishRendering()
{
    gGLES->glFinish();
}

void GfxDevice::InvalidateState()
{
    GLESFunctions& gl = *gGLES;
    GfxDeviceState& s = *m_State;

    m_FogMode = -1;
    for (int i = 0; i < 4; ++i)
        m_FogColor[i] = -1.0F;
    m_FogStart = m_FogEnd = m_FogDensity = -1.0F;

    s.depthFunc = -1;
    s.depthWrite = -1;
    s.blendEnabled = -1;
    s.srcBlend = s.dstBlend = s.srcBlendAlpha = s.dstBlendAlpha = -1;
    s.alphaFunc = -1;
    s.alphaValue = -1.0F;
    s.cullMode = -1;
    s.normalization = -1;
    s.scissorEnabled = -1;
    s.lightingEnabled = -1;
    for (int i = 0; i < 4; ++i)
    {
        s.matDiffuse[i] = s.matAmbient[i] = s.matSpecular[i] = s.matEmissive[i] = -1.0F;
        s.ambient[i] = -1.0F;
        s.color[i] = -1.0F;
    }
    s.matShininess = -1.0F;
    s.lastMaterialHolds = false;
    s.colorMaterial = -1;
    s.offsetFactor = s.offsetUnits = -1.0F;
    s.colorWriteMask = -1;
    for (int i = 0; i < 4; ++i)
        s.viewport[i] = s.scissorRect[i] = 0;
    s.auxFramebuffer = 0;
    s.viewportValid = false;
    for (int i = 0; i < kMaxSupportedVertexLights; ++i)
    {
        s.vertexLights[i].enabled = -1;
        s.vertexLights[i].attenQuad = -1.0F;
        s.vertexLights[i].spotAngle = -1000.0F;
        s.vertexLights[i].valid = 0;
    }

    for (int i = 0; i < gGraphicsCaps.maxTexUnits; ++i)
    {
        gl.glActiveTexture(GL_TEXTURE0 + i);
        gl.glDisable(GL_TEXTURE_2D);
        s.textures[i].Invalidate();
    }
    gl.glActiveTexture(GL_TEXTURE0);
    s.positionTexGen = 0;
    s.normalTexGen = 0;

    for (int i = 0; i < kMaxSupportedVertexLights; ++i)
        gl.glDisable(GL_LIGHT0 + i);
    gl.glDisable(GL_LIGHTING);
    s.activeTextureUnit = -1;

    gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl.glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0F);

    s.flipFrontFace = false;
    ApplyFrontFace();

    delete s.dynamicVBO;
    s.dynamicVBO = nullptr;
    s.lastCombiners = nullptr;
    s.lastCombinerProperties = nullptr;
    // The caches behind the current state objects are invalid now, so the
    // same objects must apply again rather than be skipped by pointer.
    s.currentBlendState = nullptr;
    s.currentDepthState = nullptr;
    s.currentRasterState = nullptr;
    SetIdentity(s.viewMatrix);
    SetIdentity(s.worldMatrix);
    SetIdentity(s.projectionMatrix);
    // GL's matrices and matrix mode are unknown until set again.
    s.modelViewValid = false;
    s.projectionValid = false;
    s.worldIsIdentity = true;
    s.matrixMode = -1;
    ++s.modelViewStamp;

    ResetClientArrays();

    gl.glFogf(GL_FOG_DENSITY, 0.0F);
    gl.glDisable(GL_FOG);
    m_FogMode = 0;
    m_FogDensity = 0.0F;
}

// ---------------------------------------------------------------------------
// State objects

static const GLenum kCompareFunctionGL[kFuncCount] = {
    GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};

static GLenum CompareFunctionToGL(int func)
{
    return func >= 0 && func < kFuncCount ? kCompareFunctionGL[func] : GL_ALWAYS;
}

// 0 marks a factor GL ES 1.1 does not take in that position (GL_ZERO itself
// is only ever the mapping of factor 0, which is handled first).
static const GLenum kBlendSourceGL[kBlendCount] = {
    GL_ZERO, GL_ONE, GL_DST_COLOR, 0, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, 0, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA,
};
static const GLenum kBlendDestGL[kBlendCount] = {
    GL_ZERO, GL_ONE, 0, GL_SRC_COLOR, 0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, 0, GL_ONE_MINUS_SRC_ALPHA,
};

static bool BlendFactorToGL(const GLenum* table, int factor, int& out)
{
    if (factor < 0 || factor >= kBlendCount)
        return false;
    if (factor == kBlendZero)
    {
        out = GL_ZERO;
        return true;
    }
    if (table[factor] == 0)
        return false;
    out = (int)table[factor];
    return true;
}

DeviceBlendState* GfxDevice::CreateBlendState(const GfxBlendState& state)
{
    auto it = m_State->blendStates.find(state);
    if (it != m_State->blendStates.end())
        return &it->second;
    DeviceBlendState& d = m_State->blendStates[state];
    d.sourceState = state;
    d.glAlphaFunc = CompareFunctionToGL(state.alphaTest);
    return &d;
}

DeviceDepthState* GfxDevice::CreateDepthState(const GfxDepthState& state)
{
    auto it = m_State->depthStates.find(state);
    if (it != m_State->depthStates.end())
        return &it->second;
    DeviceDepthState& d = m_State->depthStates[state];
    d.sourceState = state;
    d.glFunc = CompareFunctionToGL(state.depthFunc);
    return &d;
}

DeviceRasterState* GfxDevice::CreateRasterState(const GfxRasterState& state)
{
    auto it = m_State->rasterStates.find(state);
    if (it != m_State->rasterStates.end())
        return &it->second;
    DeviceRasterState& d = m_State->rasterStates[state];
    d.sourceState = state;
    return &d;
}

void GfxDevice::SetDepthState(const DeviceDepthState* state)
{
    GfxDeviceState& s = *m_State;
    if (state == s.currentDepthState)
        return;
    s.currentDepthState = state;
    if (!state)
        return;
    GLESFunctions& gl = *gGLES;
    if (state->sourceState.depthFunc != s.depthFunc)
    {
        if (state->sourceState.depthFunc == kFuncDisabled)
            gl.glDisable(GL_DEPTH_TEST);
        else
        {
            gl.glDepthFunc(state->glFunc);
            gl.glEnable(GL_DEPTH_TEST);
        }
        s.depthFunc = state->sourceState.depthFunc;
    }
    const int write = state->sourceState.depthWrite ? 1 : 0;
    if (write != s.depthWrite)
    {
        gl.glDepthMask(write ? GL_TRUE : GL_FALSE);
        s.depthWrite = write;
    }
}

void GfxDevice::SetRasterState(const DeviceRasterState* state)
{
    GfxDeviceState& s = *m_State;
    if (!state)
    {
        s.currentRasterState = nullptr;
        return;
    }
    s.currentRasterState = state;
    GLESFunctions& gl = *gGLES;
    const int cull = state->sourceState.cullMode;
    if (cull != s.cullMode)
    {
        if (cull == kCullFront)
        {
            gl.glCullFace(GL_FRONT);
            gl.glEnable(GL_CULL_FACE);
        }
        else if (cull == kCullBack)
        {
            gl.glCullFace(GL_BACK);
            gl.glEnable(GL_CULL_FACE);
        }
        else
            gl.glDisable(GL_CULL_FACE);
        s.cullMode = cull;
    }
    const float factor = state->sourceState.slopeScaledDepthBias;
    const float units = (float)state->sourceState.depthBias;
    if (factor != s.offsetFactor || units != s.offsetUnits)
    {
        gl.glPolygonOffset(factor, units);
        if (factor != 0.0F || units != 0.0F)
            gl.glEnable(GL_POLYGON_OFFSET_FILL);
        else
            gl.glDisable(GL_POLYGON_OFFSET_FILL);
        s.offsetFactor = factor;
        s.offsetUnits = units;
    }
}

void GfxDevice::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    GfxDeviceState& s = *m_State;
    if (state == s.currentBlendState && alphaRef == s.alphaValue)
        return;
    s.currentBlendState = state;
    if (!state)
        return;
    GLESFunctions& gl = *gGLES;
    const GfxBlendState& desc = state->sourceState;

    const int mask = CurrentTargetHasColor() ? desc.renderTargetWriteMask : 0;
    if (mask != s.colorWriteMask)
    {
        gl.glColorMask((mask & 8) ? GL_TRUE : GL_FALSE, (mask & 4) ? GL_TRUE : GL_FALSE, (mask & 2) ? GL_TRUE : GL_FALSE, (mask & 1) ? GL_TRUE : GL_FALSE);
        s.colorWriteMask = mask;
    }

    int src = 0, dst = 0, srcA = 0, dstA = 0;
    const bool srcOk = BlendFactorToGL(kBlendSourceGL, desc.srcBlend, src);
    const bool dstOk = BlendFactorToGL(kBlendDestGL, desc.dstBlend, dst);
    const bool srcAOk = BlendFactorToGL(kBlendSourceGL, desc.srcBlendAlpha, srcA);
    const bool dstAOk = BlendFactorToGL(kBlendDestGL, desc.dstBlendAlpha, dstA);
    if (!srcOk || !dstOk)
    {
        if (!dstOk)
            ErrorString("Blend mode not supported by OpenGLES! Check destination factor");
        else
            ErrorString("Blend mode not supported by OpenGLES! Check source factor");
        if (s.blendEnabled != 0)
        {
            gl.glDisable(GL_BLEND);
            s.blendEnabled = 0;
        }
    }
    else if (desc.srcBlend == kBlendOne && desc.dstBlend == kBlendZero && desc.srcBlendAlpha == kBlendOne && desc.dstBlendAlpha == kBlendZero)
    {
        if (s.blendEnabled != 0)
        {
            gl.glDisable(GL_BLEND);
            s.blendEnabled = 0;
        }
    }
    else
    {
        // GL ES 1.1 blends alpha like colour; an alpha factor it cannot take
        // is cached as invalid so it never matches a later request.
        if (!srcAOk)
            srcA = -1;
        if (!dstAOk)
            dstA = -1;
        if (src != s.srcBlend || dst != s.dstBlend || srcA != s.srcBlendAlpha || dstA != s.dstBlendAlpha)
        {
            gl.glBlendFunc(src, dst);
            s.srcBlend = src;
            s.dstBlend = dst;
            s.srcBlendAlpha = srcA;
            s.dstBlendAlpha = dstA;
        }
        if (s.blendEnabled != 1)
        {
            gl.glEnable(GL_BLEND);
            s.blendEnabled = 1;
        }
    }

    int alphaTest = desc.alphaTest;
    GLenum glAlphaFunc = state->glAlphaFunc;
    if (gGraphicsCaps.isPowerVR && alphaTest == kFuncGreater && (double)alphaRef <= 0.01)
        alphaTest = kFuncDisabled;
    if (alphaTest != s.alphaFunc || alphaRef != s.alphaValue)
    {
        if (alphaTest == kFuncDisabled)
            gl.glDisable(GL_ALPHA_TEST);
        else
        {
            gl.glAlphaFunc(glAlphaFunc, alphaRef);
            gl.glEnable(GL_ALPHA_TEST);
        }
        s.alphaFunc = alphaTest;
        s.alphaValue = alphaRef;
    }
}

void GfxDevice::ApplyFrontFace()
{
    gGLES->glFrontFace(m_State->flipFrontFace ? GL_CCW : GL_CW);
}

void GfxDevice::SetNormalizationAndFrontFace(int normalization, bool flip)
{
    GfxDeviceState& s = *m_State;
    GLESFunctions& gl = *gGLES;
    if (normalization != s.normalization)
    {
        if (normalization == 0)
        {
            gl.glDisable(GL_NORMALIZE);
            gl.glDisable(GL_RESCALE_NORMAL);
        }
        else if (normalization == 2)
        {
            gl.glDisable(GL_NORMALIZE);
            gl.glEnable(GL_RESCALE_NORMAL);
        }
        else
        {
            gl.glEnable(GL_NORMALIZE);
            gl.glDisable(GL_RESCALE_NORMAL);
        }
        s.normalization = normalization;
    }
    if (flip != s.flipFrontFace)
    {
        s.flipFrontFace = flip;
        ApplyFrontFace();
        if (s.cullMode != 0 && s.cullMode != -1 && s.currentRasterState)
        {
            const DeviceRasterState* current = s.currentRasterState;
            SetRasterState(nullptr);
            SetRasterState(current);
        }
    }
}

// ---------------------------------------------------------------------------
// Viewport, scissor, clear, read-back

void GfxDevice::SetViewport(int x, int y, int width, int height)
{
    GfxDeviceState& s = *m_State;
    if (s.viewportValid && s.viewport[0] == x && s.viewport[1] == y && s.viewport[2] == width && s.viewport[3] == height)
        return;
    s.viewportValid = true;
    s.viewport[0] = x;
    s.viewport[1] = y;
    s.viewport[2] = width;
    s.viewport[3] = height;
    gGLES->glViewport(x, y, width, height);
}

void GfxDevice::GetViewport(int* values) const
{
    for (int i = 0; i < 4; ++i)
        values[i] = m_State->viewport[i];
}

void GfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    GfxDeviceState& s = *m_State;
    if (s.scissorEnabled != 1)
    {
        gGLES->glEnable(GL_SCISSOR_TEST);
        s.scissorEnabled = 1;
    }
    s.scissorRect[0] = x;
    s.scissorRect[1] = y;
    s.scissorRect[2] = width;
    s.scissorRect[3] = height;
    gGLES->glScissor(x, y, width, height);
}

void GfxDevice::DisableScissor()
{
    GfxDeviceState& s = *m_State;
    if (s.scissorEnabled != 0)
    {
        gGLES->glDisable(GL_SCISSOR_TEST);
        s.scissorEnabled = 0;
    }
}

void GfxDevice::Clear(unsigned clearFlags, const float color[4], float depth, int stencil)
{
    GfxDeviceState& s = *m_State;
    GLESFunctions& gl = *gGLES;
    if (!CurrentTargetHasColor())
        clearFlags &= ~kGfxClearColor;
    GLbitfield mask = 0;
    if (clearFlags & kGfxClearColor)
    {
        if (s.colorWriteMask != kColorWriteAll)
        {
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            s.colorWriteMask = kColorWriteAll;
            s.currentBlendState = nullptr;
        }
        gl.glClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        gl.glDepthMask(GL_TRUE);
        s.depthWrite = 1;
        s.currentDepthState = nullptr;
        gl.glClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        gl.glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    const uint64_t start = GetHostTicks();
    gl.glClear(mask);
    m_Stats.clearTicks += GetHostTicks() - start;
}

bool GfxDevice::ReadPixels(int x, int y, int width, int height, uint8_t* rgba)
{
    gGLES->glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return true;
}

void GfxDevice::UploadTexture3D(int, const uint8_t*, int, int, int, int, int, int)
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

void GfxDevice::UploadTextureCube(int, const uint8_t*, int, int, int, int, int)
{
    ErrorString("Cube textures are not supported by OpenGLES!");
}

bool GfxDevice::IsTexture(int texture) const
{
    return gGLES->glIsTexture((GLuint)texture) == GL_TRUE;
}

int GfxDevice::CreateTextureID()
{
    return m_State->textureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::AddDrawCallStats(int triangles, int vertices, uint64_t ticks, int primitives)
{
    GfxDeviceStats::DrawStats& d = m_Stats.draw;
    ++d.calls;
    d.tris += triangles;
    d.primitives += primitives < 1 ? triangles : primitives;
    d.verts += vertices;
    d.drawTicks += ticks;
}

// ---------------------------------------------------------------------------
// Vertex buffers

VBO* GfxDevice::CreateVBO()
{
    return new GLESVBO();
}

void GfxDevice::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    if (!m_State->dynamicVBO)
        m_State->dynamicVBO = new DynamicGLESVBO();
    return *m_State->dynamicVBO;
}
