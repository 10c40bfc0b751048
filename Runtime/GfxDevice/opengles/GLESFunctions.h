#pragma once
// Every GL entry point the device uses goes through this table, so a test can
// swap in a table that records (and optionally forwards) each call.
#include <GLES/gl.h>
#include <GLES/glext.h>

// X(name, pointer type). Core entry points are linked from the GLES 1.1
// library; the OES framebuffer and vertex-array entry points are not exported
// there and are looked up through the platform's procedure-address query.
#define VX_GLES_CORE_FUNCTIONS(X) \
    X(glActiveTexture, decltype(&::glActiveTexture)) \
    X(glAlphaFunc, decltype(&::glAlphaFunc)) \
    X(glBindBuffer, decltype(&::glBindBuffer)) \
    X(glBindTexture, decltype(&::glBindTexture)) \
    X(glBlendFunc, decltype(&::glBlendFunc)) \
    X(glBufferData, decltype(&::glBufferData)) \
    X(glClear, decltype(&::glClear)) \
    X(glClearColor, decltype(&::glClearColor)) \
    X(glClearDepthf, decltype(&::glClearDepthf)) \
    X(glClearStencil, decltype(&::glClearStencil)) \
    X(glClientActiveTexture, decltype(&::glClientActiveTexture)) \
    X(glColor4f, decltype(&::glColor4f)) \
    X(glColorMask, decltype(&::glColorMask)) \
    X(glColorPointer, decltype(&::glColorPointer)) \
    X(glCompressedTexImage2D, decltype(&::glCompressedTexImage2D)) \
    X(glCopyTexSubImage2D, decltype(&::glCopyTexSubImage2D)) \
    X(glCullFace, decltype(&::glCullFace)) \
    X(glDeleteBuffers, decltype(&::glDeleteBuffers)) \
    X(glDeleteTextures, decltype(&::glDeleteTextures)) \
    X(glDepthFunc, decltype(&::glDepthFunc)) \
    X(glDepthMask, decltype(&::glDepthMask)) \
    X(glDisable, decltype(&::glDisable)) \
    X(glDisableClientState, decltype(&::glDisableClientState)) \
    X(glDrawArrays, decltype(&::glDrawArrays)) \
    X(glDrawElements, decltype(&::glDrawElements)) \
    X(glEnable, decltype(&::glEnable)) \
    X(glEnableClientState, decltype(&::glEnableClientState)) \
    X(glFinish, decltype(&::glFinish)) \
    X(glFogf, decltype(&::glFogf)) \
    X(glFogfv, decltype(&::glFogfv)) \
    X(glFogx, decltype(&::glFogx)) \
    X(glFrontFace, decltype(&::glFrontFace)) \
    X(glGenBuffers, decltype(&::glGenBuffers)) \
    X(glGenTextures, decltype(&::glGenTextures)) \
    X(glGetError, decltype(&::glGetError)) \
    X(glGetIntegerv, decltype(&::glGetIntegerv)) \
    X(glGetString, decltype(&::glGetString)) \
    X(glHint, decltype(&::glHint)) \
    X(glIsTexture, decltype(&::glIsTexture)) \
    X(glLightModelf, decltype(&::glLightModelf)) \
    X(glLightModelfv, decltype(&::glLightModelfv)) \
    X(glLightf, decltype(&::glLightf)) \
    X(glLightfv, decltype(&::glLightfv)) \
    X(glLoadIdentity, decltype(&::glLoadIdentity)) \
    X(glLoadMatrixf, decltype(&::glLoadMatrixf)) \
    X(glMaterialf, decltype(&::glMaterialf)) \
    X(glMaterialfv, decltype(&::glMaterialfv)) \
    X(glMatrixMode, decltype(&::glMatrixMode)) \
    X(glNormalPointer, decltype(&::glNormalPointer)) \
    X(glPixelStorei, decltype(&::glPixelStorei)) \
    X(glPolygonOffset, decltype(&::glPolygonOffset)) \
    X(glReadPixels, decltype(&::glReadPixels)) \
    X(glScissor, decltype(&::glScissor)) \
    X(glTexCoordPointer, decltype(&::glTexCoordPointer)) \
    X(glTexEnvf, decltype(&::glTexEnvf)) \
    X(glTexEnvfv, decltype(&::glTexEnvfv)) \
    X(glTexEnvi, decltype(&::glTexEnvi)) \
    X(glTexImage2D, decltype(&::glTexImage2D)) \
    X(glTexParameterf, decltype(&::glTexParameterf)) \
    X(glTexParameteri, decltype(&::glTexParameteri)) \
    X(glTexSubImage2D, decltype(&::glTexSubImage2D)) \
    X(glVertexPointer, decltype(&::glVertexPointer)) \
    X(glViewport, decltype(&::glViewport))

#define VX_GLES_EXTENSION_FUNCTIONS(X) \
    X(glGenFramebuffersOES, PFNGLGENFRAMEBUFFERSOESPROC) \
    X(glBindFramebufferOES, PFNGLBINDFRAMEBUFFEROESPROC) \
    X(glDeleteFramebuffersOES, PFNGLDELETEFRAMEBUFFERSOESPROC) \
    X(glFramebufferTexture2DOES, PFNGLFRAMEBUFFERTEXTURE2DOESPROC) \
    X(glFramebufferRenderbufferOES, PFNGLFRAMEBUFFERRENDERBUFFEROESPROC) \
    X(glCheckFramebufferStatusOES, PFNGLCHECKFRAMEBUFFERSTATUSOESPROC) \
    X(glGenRenderbuffersOES, PFNGLGENRENDERBUFFERSOESPROC) \
    X(glBindRenderbufferOES, PFNGLBINDRENDERBUFFEROESPROC) \
    X(glDeleteRenderbuffersOES, PFNGLDELETERENDERBUFFERSOESPROC) \
    X(glRenderbufferStorageOES, PFNGLRENDERBUFFERSTORAGEOESPROC) \
    X(glGenerateMipmapOES, PFNGLGENERATEMIPMAPOESPROC) \
    X(glGetRenderbufferParameterivOES, PFNGLGETRENDERBUFFERPARAMETERIVOESPROC) \
    X(glGenVertexArraysOES, PFNGLGENVERTEXARRAYSOESPROC) \
    X(glBindVertexArrayOES, PFNGLBINDVERTEXARRAYOESPROC) \
    X(glDeleteVertexArraysOES, PFNGLDELETEVERTEXARRAYSOESPROC)

#define VX_GLES_ALL_FUNCTIONS(X) VX_GLES_CORE_FUNCTIONS(X) VX_GLES_EXTENSION_FUNCTIONS(X)

struct GLESFunctions
{
#define VX_GLES_MEMBER(name, type) type name = nullptr;
    VX_GLES_ALL_FUNCTIONS(VX_GLES_MEMBER)
#undef VX_GLES_MEMBER
};

// The table every device call goes through. Points at the real table until a
// test installs its own.
extern GLESFunctions* gGLES;

// Fills the real table: core entry points directly, extension entry points
// through getProcAddress (null entries stay null when the query fails).
typedef void* (*GLGetProcAddressFunc)(const char* name);
void LoadGLESFunctions(GLESFunctions& table, GLGetProcAddressFunc getProcAddress);
GLESFunctions& GetRealGLESFunctions();
