/*
 * Keeps a stack of nested GUI clip areas and converts points between the screen and the innermost
 * area. Begin lays down a root area, Push and Pop nest inside it, and End removes the root and
 * reports an imbalance. Each change of the stack's top or of the matrix goes through Apply, which
 * rewrites the event's mouse position and, on repaint, loads the clip rectangle and projection
 * into the device. All of this lives in gState, and without it the GUIClip functions do nothing or
 * return a neutral value. The clipping itself rests on a small alpha texture whose matrix follows
 * the clip rectangle.
 */
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace
{
    enum
    {
        kScrollWheel = 6,
        kRepaint = 7,
        kIgnore = 11,
        kUsed = 12,
    };

    std::unique_ptr<GUIClipState> gState;
    Rectf gClipRect;
    Texture2D* gClipTexture = nullptr;
    bool gClipTextureBound = false;

    // Takes the point at z = 0 through a column-major matrix and divides by w. A w close to zero
    // leaves the result undivided instead of infinite.
    Vector3f TransformPoint(const Matrix4x4f& m, float x, float y)
    {
        const float* d = m.GetPtr();
        float rx = d[0] * x + d[4] * y + d[12];
        float ry = d[1] * x + d[5] * y + d[13];
        float rz = d[2] * x + d[6] * y + d[14];
        const float w = d[3] * x + d[7] * y + d[15];
        if (std::fabs(w) > 1.0e-7F)
        {
            const float inv = 1.0F / w;
            rx *= inv;
            ry *= inv;
            rz *= inv;
        }
        return Vector3f(rx, ry, rz);
    }

    // Goes from the screen to the top area's content: undo the matrix, then take off the area's
    // corner and its scroll. With an identity matrix, an area at (100, 50) and a scroll of (0,
    // -20), the point (110, 60) becomes (10, 30).
    Vector2f ClipWith(const GUIClipState& s, const Vector2f& p)
    {
        const GUIClipEntry& top = s.stack.back();
        const Vector3f q = TransformPoint(s.inverse, p.x, p.y);
        return Vector2f(q.x - top.scrollOffset.x - top.screenRect.x, q.y - top.scrollOffset.y - top.screenRect.y);
    }

    // Starts from the absolute positions saved by Begin, not from the event's current ones, so
    // repeated calls do not pile up offsets. The delta is the difference of two converted points
    // and so follows the matrix: under a scale of 2, a move of 10 pixels becomes 5. A scroll wheel
    // event keeps the delta it came with.
    void AdjustEventMouse(GUIClipState& s, GUIInputEvent& event, int type)
    {
        if (s.stack.empty())
            return;
        const GUIClipEntry& top = s.stack.back();
        const Vector2f mouse = ClipWith(s, s.absoluteMouse);
        event.mousePositionX = mouse.x;
        event.mousePositionY = mouse.y;
        const Vector3f a = TransformPoint(s.inverse, s.absoluteMouse.x, s.absoluteMouse.y);
        const Rectf& r = top.screenRect;
        // The far edges are left out, so two areas that touch do not both claim the mouse on their
        // shared edge.
        s.mouseInside = a.x >= r.x && a.x < r.x + r.width && a.y >= r.y && a.y < r.y + r.height;
        if (type != kScrollWheel)
        {
            const Vector2f previous = ClipWith(s, s.previousAbsoluteMouse);
            event.deltaX = mouse.x - previous.x;
            event.deltaY = mouse.y - previous.y;
        }
    }

    void LoadClipProjection(float left, float right, float bottom, float top, const Matrix4x4f& m)
    {
        Matrix4x4f ortho;
        ortho.SetOrtho(left, right, bottom, top, -1.0F, 100.0F);
        GfxDevice& device = GetGfxDevice();
        device.SetProjectionMatrix(ortho * m);
        device.SetViewMatrix(Matrix4x4f::identity);
    }

    bool IsFiniteArea(const GUIClipEntry& e)
    {
        const float values[] = {e.screenRect.x,   e.screenRect.y,   e.screenRect.width, e.screenRect.height,
                                e.scrollOffset.x, e.scrollOffset.y, e.renderOffset.x,   e.renderOffset.y};
        for (float v : values)
            if (!std::isfinite(v))
                return false;
        return true;
    }

    // Must run after each change of the stack's top or the matrix, and needs a non-empty stack.
    // The mouse and visible rectangle are updated for every event type; the device is touched only
    // on repaint.
    void Apply(GUIClipState& s, GUIInputEvent& event, int type)
    {
        AdjustEventMouse(s, event, type);
        const GUIClipEntry& top = s.stack.back();
        s.visibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.screenRect.width, top.screenRect.height);
        if (type != kRepaint || GetGfxDevicePtr() == nullptr)
            return;
        // No screen comes near 2^24 pixels; the bound keeps a huge finite
        // area inside what a pixel count can hold.
        const float kMaxPixels = 16777216.0F;
        const float w = std::min(std::max(top.screenRect.width, 0.0F), kMaxPixels);
        const float h = std::min(std::max(top.screenRect.height, 0.0F), kMaxPixels);
        // Rounded to whole pixels, so that an area at a fractional position still starts on a
        // pixel.
        const float px = std::floor(top.screenRect.x - top.renderOffset.x + 0.5F);
        const float py = std::floor(top.screenRect.y - top.renderOffset.y + 0.5F);
        ScreenManager* screen = GetScreenManagerPtr();
        const float W = screen ? (float)screen->GetWidth() : 0.0F;
        const float H = screen ? (float)screen->GetHeight() : 0.0F;
        float cw = (float)(int)(w + 0.5F);
        float ch = (float)(int)(h + 0.5F);
        // An area with no whole pixel would divide by zero in its projection;
        // it shows nothing (its clip rectangle is empty), so project it as the
        // whole screen instead.
        if (cw <= 0.0F || ch <= 0.0F)
        {
            cw = W;
            ch = H;
        }
        const float sx = W > 0.0F ? cw / W : 1.0F;
        const float sy = H > 0.0F ? ch / H : 1.0F;
        const Vector3f P = TransformPoint(s.matrix, px, py);
        Matrix4x4f Q;
        Q.SetIdentity();
        // The viewport stays the whole screen while the projection spans only cw x ch, which would
        // enlarge the content by W / cw; sx and sy take that back. With an identity matrix, no
        // scroll, an 800 wide screen and a 200 wide area at px = 100, sx is 0.25: x = 10 goes to
        // (10 + 100) * 0.25 = 27.5, and 27.5 / 200 * 800 is pixel 110.
        Q.Get(0, 0) = sx;
        Q.Get(1, 1) = sy;
        Q.Get(0, 3) = P.x * sx;
        Q.Get(1, 3) = P.y * sy;
        SetViewportFromRect(Rectf(0, 0, W, H));
        SetGUIClipRect(s.visibleRect);
        Vector3f V = TransformPoint(s.matrix, -top.scrollOffset.x, -top.scrollOffset.y);
        V.x *= sx;
        V.y *= sy;
        // The larger y is passed as the bottom, because GUI coordinates grow downward.
        LoadClipProjection(V.x, V.x + cw, V.y + ch, V.y, Q * s.matrix);
    }

    void LogBalance(bool pushedMore, int type)
    {
        ErrorString(std::string("GUI Error: You are ") + (pushedMore ? "pushing more GUIClips than you are popping" : "popping more GUIClips than you are pushing") +
                    ". Make sure they are balanced (type:" + std::to_string(type) + ")");
    }

    // Transparent in a ring one pixel wide and opaque inside. CalculateGUIClipTextureMatrix counts
    // on that ring being 1/16 of the texture.
    void ClipTexturePixel(Texture2D*, uint8_t* pixel, int x, int y, int width, int height)
    {
        pixel[0] = (x == 0 || y == 0 || x == width - 1 || y == height - 1) ? 0 : 255;
    }
} // namespace

void CreateGUIClipStack()
{
    gState.reset(new GUIClipState());
}

void DeleteGUIClipStack()
{
    gState.reset();
}

GUIClipState* GetGUIClipState()
{
    return gState.get();
}

void InstallGUIClipStack()
{
    EngineLifecycleHooks& hooks = GetEngineLifecycleHooks();
    hooks.CreateGUIClipStack = &CreateGUIClipStack;
    hooks.DeleteGUIClipStack = &DeleteGUIClipStack;
}

namespace GUIClip
{
    // The event must still hold the absolute mouse position, because Apply overwrites it with the
    // converted one. Whatever a previous event left on the stack, and its matrix, is dropped here.
    void Begin(GUIInputEvent& event, int type)
    {
        if (!gState)
            return;
        GUIClipState& s = *gState;
        s.absoluteMouse = Vector2f(event.mousePositionX, event.mousePositionY);
        s.previousAbsoluteMouse = Vector2f(event.mousePositionX - event.deltaX, event.mousePositionY - event.deltaY);
        s.stack.clear();
        s.matrix = Matrix4x4f::identity;
        s.inverse = Matrix4x4f::identity;
        GUIClipEntry root;
        // The corner and the scroll offset cancel out, so root coordinates equal screen
        // coordinates, and the area runs from -10000 to 30000 on both axes.
        root.screenRect = Rectf(-10000, -10000, 40000, 40000);
        root.scrollOffset = Vector2f(10000, 10000);
        root.globalScrollOffset = Vector2f(0, 0);
        root.renderOffset = Vector2f(0, 0);
        s.stack.push_back(root);
        Apply(s, event, type);
    }

    // A balanced event leaves just the root, which is removed silently. An ignored or used event
    // may end with areas still pushed: one is popped without an error, and the next Begin clears
    // the rest. An empty stack is reported as too many pops.
    void End(int type)
    {
        if (!gState)
            return;
        std::vector<GUIClipEntry>& stack = gState->stack;
        if (stack.size() == 1)
            stack.pop_back();
        else if (type == kIgnore || type == kUsed)
        {
            if (!stack.empty())
                stack.pop_back();
        }
        else if (stack.size() > 1)
        {
            LogBalance(true, type);
            stack.pop_back();
        }
        else
            LogBalance(false, type);
    }

    void EndThroughException()
    {
        if (gState)
            gState->stack.clear();
    }

    // R is in the parent's content coordinates and is cut to the parent's area. With a parent at
    // (100, 100, 200, 200) scrolled by (0, -50), R = (10, 20, 80, 60) starts at y = 70 and ends at
    // 130. The cut leaves (110, 100, 80, 30) with a scroll of -30, so content y = 30 sits on the
    // top edge.
    void Push(GUIInputEvent& event, int type, const Rectf& R, const Vector2f& scrollOffset, const Vector2f& renderOffset, bool resetOffset)
    {
        if (!gState)
            return;
        GUIClipState& s = *gState;
        if (s.stack.empty())
        {
            ErrorString("GUIClip pushing empty stack not allowed.");
            return;
        }
        const GUIClipEntry T = s.stack.back();
        Vector2f offset = scrollOffset;
        float left = T.screenRect.x + T.scrollOffset.x + R.x;
        float top = T.screenRect.y + T.scrollOffset.y + R.y;
        float right = left + R.width;
        float bottom = top + R.height;
        // The content keeps its place on screen while the visible area shrinks.
        if (left < T.screenRect.x)
        {
            offset.x += left - T.screenRect.x;
            left = T.screenRect.x;
        }
        if (top < T.screenRect.y)
        {
            offset.y += top - T.screenRect.y;
            top = T.screenRect.y;
        }
        right = std::min(right, T.screenRect.x + T.screenRect.width);
        bottom = std::min(bottom, T.screenRect.y + T.screenRect.height);
        GUIClipEntry e;
        // An area wholly outside its parent gets a size of zero rather than a negative one.
        e.screenRect = Rectf(left, top, std::max(right, left) - left, std::max(bottom, top) - top);
        e.scrollOffset = offset;
        e.globalScrollOffset = Vector2f(T.globalScrollOffset.x + offset.x, T.globalScrollOffset.y + offset.y);
        // Apply subtracts this from the area's position, so a reset area draws its content from
        // the target's origin, less renderOffset. The cut above leaves left + offset.x unchanged,
        // so it does not move the content.
        e.renderOffset = resetOffset ? Vector2f(left + offset.x + renderOffset.x, top + offset.y + renderOffset.y) : T.renderOffset;
        // A script can push a NaN or infinite area (GUI.BeginGroup or
        // GUI.Window at such a rectangle). It has no pixels: it becomes an
        // empty area at its parent's corner, so nothing inside it shows and
        // no non-finite size reaches the pixel conversions.
        const bool finiteArguments = std::isfinite(R.x) && std::isfinite(R.y) && std::isfinite(R.width) && std::isfinite(R.height)
                                     && std::isfinite(scrollOffset.x) && std::isfinite(scrollOffset.y) && std::isfinite(renderOffset.x)
                                     && std::isfinite(renderOffset.y);
        // The arguments need their own test: an infinite R.width is cut to the parent's right edge
        // and leaves a finite-looking area. Testing e as well catches sums that overflow.
        if (!finiteArguments || !IsFiniteArea(e))
        {
            e.screenRect = Rectf(T.screenRect.x, T.screenRect.y, 0, 0);
            e.scrollOffset = Vector2f(0, 0);
            e.globalScrollOffset = T.globalScrollOffset;
            e.renderOffset = resetOffset ? Vector2f(T.screenRect.x, T.screenRect.y) : T.renderOffset;
        }
        s.stack.push_back(e);
        Apply(s, event, type);
    }

    // Leaves the root in place, since only End may remove that, and applies the parent again so
    // the mouse and projection fit it.
    void Pop(GUIInputEvent& event, int type)
    {
        if (!gState)
            return;
        GUIClipState& s = *gState;
        if (s.stack.size() <= 1)
        {
            ErrorString("Invalid GUIClip stack popping");
            return;
        }
        s.stack.pop_back();
        Apply(s, event, type);
    }

    void SetMatrix(GUIInputEvent& event, int type, const Matrix4x4f& m)
    {
        if (!gState)
            return;
        Matrix4x4f inverse = m;
        // Inverted in a copy first, so a singular matrix leaves the old matrix and its inverse in
        // place as a matching pair.
        if (!inverse.Invert_Full())
        {
            ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
            return;
        }
        gState->matrix = m;
        gState->inverse = inverse;
        if (!gState->stack.empty())
            Apply(*gState, event, type);
    }

    Matrix4x4f GetMatrix()
    {
        return gState ? gState->matrix : Matrix4x4f::identity;
    }

    Vector2f Clip(const Vector2f& p)
    {
        if (!gState || gState->stack.empty())
            return Vector2f(0, 0);
        return ClipWith(*gState, p);
    }

    Vector2f UnclipPoint(const Vector2f& p)
    {
        if (!gState || gState->stack.empty())
            return Vector2f(0, 0);
        const GUIClipEntry& top = gState->stack.back();
        const Vector3f q = TransformPoint(gState->matrix, p.x, p.y);
        return Vector2f(q.x + top.scrollOffset.x + top.screenRect.x, q.y + top.scrollOffset.y + top.screenRect.y);
    }

    // Only the offsets are added; the matrix plays no part and the size is unchanged.
    Rectf UnclipRect(const Rectf& r)
    {
        if (!gState || gState->stack.empty())
            return Rectf(0, 0, 0, 0);
        const GUIClipEntry& top = gState->stack.back();
        return Rectf(r.x + top.scrollOffset.x + top.screenRect.x, r.y + top.scrollOffset.y + top.screenRect.y, r.width, r.height);
    }

    Vector2f GetAbsoluteMousePosition()
    {
        return gState ? gState->absoluteMouse : Vector2f(0, 0);
    }

    // Answers whether the mouse was inside the top area at the last Apply, and keeps that answer
    // after End.
    bool GetEnabled()
    {
        return gState && gState->mouseInside;
    }

    Rectf GetVisibleRect()
    {
        return gState ? gState->visibleRect : Rectf(0, 0, 0, 0);
    }
} // namespace GUIClip

// Maps the rectangle onto the opaque inside of the clip texture, from 0.0625 to 0.9375, so that
// points outside it fall on the ring. For x = 100 and a width of 200, m[0] is 0.004375 and m[12]
// is -0.375: 100 goes to 0.0625 and 300 to 0.9375.
Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& r)
{
    Matrix4x4f m;
    m.SetIdentity();
    m[10] = 0.0F;
    m[14] = 1.0F;
    m[15] = 1.0F;
    // An empty rectangle would scale by infinity (and 0 x infinity is NaN at
    // the origin): map every point into the transparent ring instead.
    if (!(r.width > 0.0F) || !(r.height > 0.0F))
    {
        m[0] = m[5] = 0.0F;
        m[12] = m[13] = 0.0F;
        return m;
    }
    m[0] = 0.875F / r.width;
    m[5] = 0.875F / r.height;
    m[12] = 0.0625F - r.x * m[0];
    m[13] = 0.0625F - r.y * m[5];
    return m;
}

// The rectangle is remembered even without a device, so GetGUIClipRect still returns it.
void SetGUIClipRect(const Rectf& r)
{
    gClipRect = r;
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        const Matrix4x4f m = CalculateGUIClipTextureMatrix(r);
        device->GetBuiltinParamValues().SetMatrixParam(kShaderMatGUIClipTextureMatrix, m.GetPtr());
    }
}

Rectf GetGUIClipRect()
{
    return gClipRect;
}

// Can be called again until it succeeds: the texture is created once, and the binding is retried
// on later calls while the global properties or the texture environment are not available.
void InitGUIClipTexture()
{
    if (gClipTexture == nullptr)
    {
        gClipTexture = CreateGeneratedTexture2D(16, 16, 1, &ClipTexturePixel, false);
        if (gClipTexture == nullptr)
            return;
        gClipTexture->SetFilterMode(0);
        gClipTexture->SetWrapMode(1);
    }
    if (gClipTextureBound)
        return;
    Shading::PropertySheet* global = Shading::GetGlobalProperties();
    if (global == nullptr)
        return;
    static FastPropertyName texture("_GUIClipTexture");
    static FastPropertyName matrix("_GUIClipTextureMatrix");
    Shading::TexEnv* env = global->SetTexture(texture.index, gClipTexture);
    if (env == nullptr)
        return;
    env->SetMatrixProperty(matrix.index);
    env->SetTexGen(3);
    gClipTextureBound = true;
}

Texture2D* GetGUIClipTexture()
{
    return gClipTexture;
}
