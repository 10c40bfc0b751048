#pragma once
// Draws the bound texture over the whole viewport with raw GL calls, the
// engine's state caches aside: tests compare the engine's pictures with it.
// Matrices, texture and texture environment are the caller's.
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

inline void DrawRawTexturedQuad(GLESFunctions& gl)
{
    static const float vertices[] = { -1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0 };
    static const float uvs[] = { 0, 0, 1, 0, 0, 1, 1, 1 };
    gl.glClientActiveTexture(GL_TEXTURE0);
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.glDisableClientState(GL_COLOR_ARRAY);
    gl.glDisableClientState(GL_NORMAL_ARRAY);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glVertexPointer(3, GL_FLOAT, 0, vertices);
    gl.glTexCoordPointer(2, GL_FLOAT, 0, uvs);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.glDisableClientState(GL_VERTEX_ARRAY);
    gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
