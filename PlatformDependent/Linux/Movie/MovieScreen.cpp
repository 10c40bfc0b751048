#include "PlatformDependent/Linux/Movie/MovieScreen.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{
    const MovieScreenContent* gContent = nullptr;
    // The texture drawn and, for a picture too large to go up in one frame,
    // the one it is filled into over several frames, put in front once whole:
    // the screen never shows a picture partly uploaded.
    GLuint gTexture = 0;
    GLuint gFilling = 0;
    bool gShowsPicture = false;
    int gTextureWidth = 0, gTextureHeight = 0; // powers of two holding the picture
    int gUploadedNumber = -1;
    const void* gUploadedFrom = nullptr;
    // The rows of the picture being filled that are up (0: none begun).
    int gFilledRows = 0;
    // The picture being filled, as it was when the fill began, and its
    // number: the decoder's picture changes under a fill of several frames,
    // and its rows would finish the shown picture with a newer one's.
    std::vector<uint8_t> gFillPicture;
    int gFillNumber = -1;
    size_t gUploadBudget = kMovieUploadBudget;
    size_t gLastDrawUploaded = 0;
    MovieSliceObserver gSliceObserver = nullptr;
    // The size of the screen last drawn on, which touches are measured on.
    int gDrawnWidth = 0, gDrawnHeight = 0;
    // Touches that began on the stop mark.
    std::set<uint64_t> gStopTouches;

    // The control bar along the bottom and the square stop mark in it.
    float ControlBarHeight(int height)
    {
        return std::max(4.0f, float(height) / 12.0f);
    }

    int PowerOfTwoAtLeast(int v)
    {
        int p = 1;
        while (p < v)
            p <<= 1;
        return p;
    }

    void ReleaseTexture()
    {
        if (gGLES && gGLES->glDeleteTextures)
        {
            if (gTexture != 0)
                gGLES->glDeleteTextures(1, &gTexture);
            if (gFilling != 0)
                gGLES->glDeleteTextures(1, &gFilling);
        }
        gTexture = gFilling = 0;
        gShowsPicture = false;
        gFilledRows = 0;
        std::vector<uint8_t>().swap(gFillPicture);
        gFillNumber = -1;
        gTextureWidth = gTextureHeight = 0;
        gUploadedNumber = -1;
        gUploadedFrom = nullptr;
    }

    // A rectangle in pixels from the top left, as the two triangles of a strip.
    void DrawRect(GLESFunctions& gl, float x, float y, float w, float h, int width, int height, const float* uv)
    {
        const float left = 2.0f * x / float(width) - 1.0f;
        const float right = 2.0f * (x + w) / float(width) - 1.0f;
        const float top = 1.0f - 2.0f * y / float(height);
        const float bottom = 1.0f - 2.0f * (y + h) / float(height);
        const float vertices[8] = {left, top, left, bottom, right, top, right, bottom};
        gl.glVertexPointer(2, GL_FLOAT, 0, vertices);
        if (uv)
            gl.glTexCoordPointer(2, GL_FLOAT, 0, uv);
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
}

void SetMovieUploadBudget(size_t bytes)
{
    gUploadBudget = bytes != 0 ? bytes : kMovieUploadBudget;
}

size_t MovieScreenUploadedLastDraw()
{
    return gLastDrawUploaded;
}

bool MovieScreenShowsPicture()
{
    return gShowsPicture;
}

void SetMovieSliceObserver(MovieSliceObserver observer)
{
    gSliceObserver = observer;
}

MovieControls MovieControlsFor(int controlMode, bool presented)
{
    if (presented)
        return controlMode == 0 ? kMovieControlsNone : controlMode == 1 ? kMovieControlsMinimal : kMovieControlsFull;
    return controlMode == 2 ? kMovieControlsNone : controlMode == 1 ? kMovieControlsMinimal : kMovieControlsFull;
}

MovieRect MoviePictureRect(int scalingMode, int movieWidth, int movieHeight, int screenWidth, int screenHeight)
{
    MovieRect rect;
    if (movieWidth <= 0 || movieHeight <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return rect;
    float w = float(screenWidth), h = float(screenHeight);
    const float sx = float(screenWidth) / float(movieWidth), sy = float(screenHeight) / float(movieHeight);
    switch (scalingMode)
    {
    case kMovieScalingNone:
        w = float(movieWidth);
        h = float(movieHeight);
        break;
    case kMovieScalingFill:
        break;
    case kMovieScalingAspectFill:
        w = float(movieWidth) * std::max(sx, sy);
        h = float(movieHeight) * std::max(sx, sy);
        break;
    default:
        w = float(movieWidth) * std::min(sx, sy);
        h = float(movieHeight) * std::min(sx, sy);
        break;
    }
    rect.width = w;
    rect.height = h;
    rect.x = (float(screenWidth) - w) * 0.5f;
    rect.y = (float(screenHeight) - h) * 0.5f;
    return rect;
}

MovieRect MovieStopMarkRect(int width, int height)
{
    MovieRect rect;
    if (width <= 0 || height <= 0)
        return rect;
    const float bar = ControlBarHeight(height);
    // The whole bar's height and as far as the track begins: the mark
    // itself is half the bar.
    rect.x = 0.0f;
    rect.y = float(height) - bar;
    rect.width = std::min(float(width), bar);
    rect.height = bar;
    return rect;
}

bool DeliverTouchToMovieScreen(uint64_t touchID, int phase, float x, float y)
{
    const MovieScreenContent* content = gContent;
    const MovieRect mark = MovieStopMarkRect(gDrawnWidth, gDrawnHeight);
    const bool onMark = x >= mark.x && x < mark.x + mark.width && y >= mark.y && y < mark.y + mark.height;
    if (phase == 0)
    {
        if (content == nullptr || content->controls != kMovieControlsFull || !onMark)
            return false;
        gStopTouches.insert(touchID);
        return true;
    }
    if (gStopTouches.count(touchID) == 0)
        return false;
    if (phase == 3 || phase == 4)
    {
        gStopTouches.erase(touchID);
        if (phase == 3 && onMark && content && content->controls == kMovieControlsFull && content->stopPressed)
            content->stopPressed(content->stopPressedData);
    }
    return true;
}

void SetMovieScreenContent(const MovieScreenContent* content)
{
    gContent = content;
    gStopTouches.clear();
    if (content == nullptr)
        ReleaseTexture();
}

bool IsMovieOnScreen()
{
    return gContent != nullptr;
}

const MovieScreenContent* ShownMovieScreenContent()
{
    return gContent;
}

namespace
{
    // Whatever the game left set, the movie draws from a known state: its
    // framebuffer, no tests or blending, no textures, identity matrices,
    // vertices only; the background colour everywhere.
    void ClearToBackground(GLESFunctions& gl, const MovieScreenContent& content, unsigned framebuffer, int width, int height)
    {
        if (gl.glBindFramebufferOES)
            gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
        gl.glViewport(0, 0, width, height);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glDisable(GL_ALPHA_TEST);
        gl.glDisable(GL_BLEND);
        gl.glDisable(GL_LIGHTING);
        gl.glDisable(GL_FOG);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glClearColor(content.backgroundColor[0], content.backgroundColor[1], content.backgroundColor[2], content.backgroundColor[3]);
        gl.glClear(GL_COLOR_BUFFER_BIT);

        const int units = std::max(1, gGraphicsCaps.maxTexUnits);
        for (int i = units - 1; i >= 0; --i)
        {
            gl.glActiveTexture(GL_TEXTURE0 + i);
            gl.glDisable(GL_TEXTURE_2D);
            gl.glMatrixMode(GL_TEXTURE);
            gl.glLoadIdentity();
            gl.glClientActiveTexture(GL_TEXTURE0 + i);
            gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl.glDisableClientState(GL_COLOR_ARRAY);
        gl.glDisableClientState(GL_NORMAL_ARRAY);
        gl.glEnableClientState(GL_VERTEX_ARRAY);
    }

    // The two textures, of powers of two that hold the picture: made anew
    // when the picture's size needs others.
    void KeepTexturesFor(GLESFunctions& gl, const MovieScreenContent& content)
    {
        const int tw = PowerOfTwoAtLeast(content.width), th = PowerOfTwoAtLeast(content.height);
        if (tw == gTextureWidth && th == gTextureHeight && gTexture != 0)
            return;
        ReleaseTexture();
        for (GLuint* texture : {&gTexture, &gFilling})
        {
            gl.glGenTextures(1, texture);
            gl.glBindTexture(GL_TEXTURE_2D, *texture);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
        gTextureWidth = tw;
        gTextureHeight = th;
    }

    // The next slice of the picture being filled goes up, or, with no fill
    // under way, the first slice of a picture not up yet. Rows go up under
    // the budget, at least one a frame, all from the picture the fill began
    // with; the newest picture is the next fill's (a movie too large for
    // every picture still moves). A whole picture is put in front.
    void UploadSlice(GLESFunctions& gl, const MovieScreenContent& content)
    {
        // Another movie's picture is not this one's.
        if (gUploadedFrom != &content)
        {
            gFilledRows = 0;
            gShowsPicture = false;
        }
        if (gFilledRows == 0 && gUploadedNumber == content.pictureNumber && gUploadedFrom == &content)
            return;
        const size_t rowBytes = size_t(content.width) * 4;
        const int rows = int(std::clamp<size_t>(gUploadBudget / rowBytes, 1, size_t(content.height - gFilledRows)));
        // A picture that goes up in one frame needs no copy.
        const bool acrossFrames = gFilledRows > 0 || rows < content.height;
        if (gFilledRows == 0)
        {
            gFillNumber = content.pictureNumber;
            if (acrossFrames)
                gFillPicture.assign(content.picture, content.picture + rowBytes * size_t(content.height));
        }
        const uint8_t* source = acrossFrames ? gFillPicture.data() : content.picture;
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.glBindTexture(GL_TEXTURE_2D, gFilling);
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, gFilledRows, content.width, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                           source + size_t(gFilledRows) * rowBytes);
        gLastDrawUploaded = size_t(rows) * rowBytes;
        gFilledRows += rows;
        gUploadedNumber = gFillNumber;
        gUploadedFrom = &content;
        const bool whole = gFilledRows >= content.height;
        if (gSliceObserver)
            gSliceObserver(gFillNumber, whole);
        if (whole)
        {
            std::swap(gTexture, gFilling);
            gShowsPicture = true;
            gFilledRows = 0;
        }
    }

    // The picture in front, placed by the scaling mode.
    void DrawPicture(GLESFunctions& gl, const MovieScreenContent& content, int width, int height)
    {
        const int tw = gTextureWidth, th = gTextureHeight;
        gl.glBindTexture(GL_TEXTURE_2D, gTexture);
        gl.glEnable(GL_TEXTURE_2D);
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Half a texel in at the edges: the unused part of the texture never
        // bleeds in.
        const float u0 = 0.5f / float(tw), v0 = 0.5f / float(th);
        const float u1 = (float(content.width) - 0.5f) / float(tw), v1 = (float(content.height) - 0.5f) / float(th);
        const float uv[8] = {u0, v0, u0, v1, u1, v0, u1, v1};
        const MovieRect rect = MoviePictureRect(content.scalingMode, content.width, content.height, width, height);
        DrawRect(gl, rect.x, rect.y, rect.width, rect.height, width, height, uv);
        gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glDisable(GL_TEXTURE_2D);
    }

    // The minimal controls' line of the time played, or the full controls'
    // bar: a dark strip along the bottom, the time played in it, and the
    // stop mark (a square) at its left.
    void DrawControls(GLESFunctions& gl, const MovieScreenContent& content, int width, int height)
    {
        const float progress = std::clamp(content.progress, 0.0f, 1.0f);
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (content.controls == kMovieControlsMinimal)
        {
            const float line = std::max(1.0f, float(height) / 80.0f);
            gl.glColor4f(1.0f, 1.0f, 1.0f, 0.8f);
            DrawRect(gl, 0.0f, float(height) - line, float(width) * progress, line, width, height, nullptr);
        }
        else
        {
            const float bar = ControlBarHeight(height);
            const float top = float(height) - bar;
            gl.glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
            DrawRect(gl, 0.0f, top, float(width), bar, width, height, nullptr);
            const float mark = bar * 0.5f;
            gl.glColor4f(1.0f, 1.0f, 1.0f, 0.9f);
            DrawRect(gl, mark * 0.5f, top + mark * 0.5f, mark, mark, width, height, nullptr);
            const float left = mark * 2.0f, track = std::max(0.0f, float(width) - left - mark * 0.5f);
            const float thickness = std::max(1.0f, bar / 6.0f);
            gl.glColor4f(0.5f, 0.5f, 0.5f, 0.9f);
            DrawRect(gl, left, top + (bar - thickness) * 0.5f, track, thickness, width, height, nullptr);
            gl.glColor4f(1.0f, 1.0f, 1.0f, 0.9f);
            DrawRect(gl, left, top + (bar - thickness) * 0.5f, track * progress, thickness, width, height, nullptr);
        }
        gl.glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        gl.glDisable(GL_BLEND);
    }
}

bool DrawMovieScreen(unsigned framebuffer, int width, int height)
{
    const MovieScreenContent* content = gContent;
    if (content == nullptr || gGLES == nullptr || width <= 0 || height <= 0)
        return false;
    GLESFunctions& gl = *gGLES;
    gDrawnWidth = width;
    gDrawnHeight = height;
    ClearToBackground(gl, *content, framebuffer, width, height);
    gLastDrawUploaded = 0;
    const bool hasPicture = content->picture && content->width > 0 && content->height > 0;
    if (hasPicture)
    {
        KeepTexturesFor(gl, *content);
        UploadSlice(gl, *content);
    }
    if (hasPicture && gShowsPicture)
        DrawPicture(gl, *content, width, height);
    if (content->controls != kMovieControlsNone)
        DrawControls(gl, *content, width, height);
    gl.glDisableClientState(GL_VERTEX_ARRAY);
    // Everything above went around the device: it must set its state again.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->InvalidateState();
    return true;
}
