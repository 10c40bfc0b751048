#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool IsPow2(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}
} // namespace

RenderSurface* GfxDevice::CreateRenderColorSurface(int textureID, int width, int height, bool isPowerOfTwo, bool isCube, bool mipMap, int colorFormat, int& outBytes)
{
    GLESFunctions& gl = *gGLES;
    outBytes = 0;
    if (gGraphicsCaps.hasRenderToTexture && m_State->auxFramebuffer == 0 && gl.glGenFramebuffersOES)
        gl.glGenFramebuffersOES(1, &m_State->auxFramebuffer);
    const bool npot = !IsPow2(width) || !IsPow2(height);
    if (!gGraphicsCaps.hasRenderToTexture || (npot && gGraphicsCaps.npotSupport == 0) || isCube ||
        colorFormat < 0 || colorFormat >= kRenderTextureFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[colorFormat])
        return nullptr;

    RenderSurface* s = new RenderSurface();
    s->textureID = unsigned(textureID);
    s->width = width;
    s->height = height;
    s->isPowerOfTwo = isPowerOfTwo;
    s->isColor = true;
    s->format = colorFormat;
    s->isCube = isCube;
    s->mipMap = mipMap && gGraphicsCaps.hasRenderTextureMipMaps;
    if (IsDepthRenderTextureFormat(colorFormat))
        return s;

    GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
    int bpp = 4;
    switch (colorFormat)
    {
    case 4: format = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; bpp = 2; break;
    case 5: type = GL_UNSIGNED_SHORT_4_4_4_4; bpp = 2; break;
    case 6: type = GL_UNSIGNED_SHORT_5_5_5_1; bpp = 2; break;
    default: break;
    }
    SetTexture(0, textureID, 2);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, type, nullptr);
    outBytes = width * height * bpp;
    if (s->mipMap)
    {
        gl.glGenerateMipmapOES(GL_TEXTURE_2D);
        outBytes += outBytes / 3;
    }
    m_Stats.renderTextureBytes += outBytes;
    return s;
}

RenderSurface* GfxDevice::CreateRenderDepthSurface(int textureID, int width, int height, int depthFormat, bool isPowerOfTwo, int& outBytes)
{
    GLESFunctions& gl = *gGLES;
    outBytes = 0;
    const bool npot = !IsPow2(width) || !IsPow2(height);
    if (!gGraphicsCaps.hasRenderToTexture || (npot && gGraphicsCaps.npotSupport == 0))
        return nullptr;
    RenderSurface* s = new RenderSurface();
    s->width = width;
    s->height = height;
    s->isPowerOfTwo = isPowerOfTwo;
    s->isColor = false;
    s->format = depthFormat;
    if (textureID != 0)
    {
        s->textureID = unsigned(textureID);
        SetTexture(0, textureID, 2);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16_OES, width, height, 0, GL_DEPTH_COMPONENT16_OES, GL_UNSIGNED_BYTE, nullptr);
        outBytes = width * height * 2;
    }
    else if (depthFormat != 0)
    {
        GLenum internal = GL_DEPTH_COMPONENT16_OES;
        int bpp = 2;
        if (depthFormat != 1 && gGraphicsCaps.hasDepth24)
        {
            internal = GL_DEPTH_COMPONENT24_OES;
            bpp = 4;
        }
        gl.glGenRenderbuffersOES(1, &s->renderBuffer);
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, s->renderBuffer);
        gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, internal, width, height);
        outBytes = width * height * bpp;
    }
    m_Stats.renderTextureBytes += outBytes;
    return s;
}

void GfxDevice::DestroyRenderSurface(RenderSurface*& surface, int bytes)
{
    if (!surface)
        return;
    GLESFunctions& gl = *gGLES;
    if (surface->textureID)
        DeleteTexture(int(surface->textureID));
    if (surface == m_ActiveColorSurface || surface == m_ActiveDepthSurface)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        SetRenderTargets(nullptr, nullptr, 0);
    }
    if (surface->renderBuffer)
        gl.glDeleteRenderbuffersOES(1, &surface->renderBuffer);
    delete surface;
    surface = nullptr;
    m_Stats.renderTextureBytes -= bytes;
    InvalidateState();
}

bool GfxDevice::SetRenderTargets(RenderSurface* color, RenderSurface* depth, int level)
{
    if (color == m_ActiveColorSurface && depth == m_ActiveDepthSurface && level == m_ActiveRenderLevel)
        return false;
    GLESFunctions& gl = *gGLES;
    if (m_DefaultFramebuffer < 0)
    {
        GLint fb = 0;
        gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &fb);
        m_DefaultFramebuffer = fb;
    }
    ++m_Stats.stateChanges[GfxDeviceStats::kStatRenderTargets];

    if (color && depth)
    {
        if (m_State->auxFramebuffer == 0)
            gl.glGenFramebuffersOES(1, &m_State->auxFramebuffer);
        gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_State->auxFramebuffer);
        if (color->textureID)
            gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, color->textureID, 0);
        else
            gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, color->renderBuffer);
        if (depth->textureID)
            gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_TEXTURE_2D, depth->textureID, 0);
        else
            gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depth->renderBuffer);
    }
    else
    {
        while (gl.glGetError() != GL_NO_ERROR)
        {
        }
        GLint bound = 0;
        gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
        if (gl.glGetError() != GL_NO_ERROR)
            bound = m_DefaultFramebuffer;
        if (bound != m_DefaultFramebuffer)
        {
            if (m_ActiveColorSurface && !m_ActiveColorSurface->textureID)
                gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, 0);
            else
                gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
            gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
        }
        gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(m_DefaultFramebuffer));
    }

    RenderSurface* previous = m_ActiveColorSurface;
    if (previous && previous->isPowerOfTwo && previous->mipMap && previous->textureID)
    {
        SetTexture(0, int(previous->textureID), 2);
        gl.glGenerateMipmapOES(GL_TEXTURE_2D);
    }
    m_ActiveColorSurface = color;
    m_ActiveDepthSurface = depth;
    m_ActiveRenderLevel = level;
    m_CurrentTargetHasColor = !(color && IsDepthRenderTextureFormat(color->format));
    // The colour mask the next blend state applies depends on the target:
    // the cached state must not skip it.
    m_State->currentBlendState = nullptr;
    return true;
}

int GfxDevice::GetCurrentTargetFormat()
{
    if (m_ActiveColorSurface)
        return m_ActiveColorSurface->format;
    GLESFunctions& gl = *gGLES;
    if (!gl.glGetRenderbufferParameterivOES)
        return 0;
    GLint internal = 0;
    gl.glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_INTERNAL_FORMAT_OES, &internal);
    switch (internal)
    {
    case GL_RGBA4_OES: return 5;
    case GL_RGB5_A1_OES: return 6;
    case GL_RGB565_OES: return 4;
    default: return 0;
    }
}

void GfxDevice::GrabIntoRenderSurface(RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height)
{
    // No multisampled back buffer on this platform, so nothing resolves straight into the surface.
    if (!color || !color->textureID)
        return;
    GLESFunctions& gl = *gGLES;
    SetTexture(0, int(color->textureID), 2);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}
