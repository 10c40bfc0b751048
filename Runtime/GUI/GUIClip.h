#pragma once
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <vector>

struct GUIInputEvent;

// One nested GUI area: where it lies on screen (before the GUI matrix) and
// how its content is shifted inside it.
struct GUIClipEntry
{
    Rectf screenRect;
    Vector2f scrollOffset;       // local = absolute - screenRect position - scrollOffset
    Vector2f globalScrollOffset; // the parent's plus this entry's
    Vector2f renderOffset;       // where the content origin lies in render coordinates
};

// The clip stack of one GUI pass, the GUI matrix and the mouse as the
// controls of the current area see it. Main thread only.
struct GUIClipState
{
    std::vector<GUIClipEntry> stack; // keeps its storage between passes
    Matrix4x4f matrix = Matrix4x4f::identity;
    Matrix4x4f inverse = Matrix4x4f::identity;
    Vector2f absoluteMouse;
    Vector2f previousAbsoluteMouse;
    Rectf visibleRect;
    bool mouseInside = false;
};

// From engine start-up to shutdown (the player's lifecycle hooks); null
// outside, when every call below does nothing and answers zeros.
void CreateGUIClipStack();
void DeleteGUIClipStack();
GUIClipState* GetGUIClipState();
// Installs the two above as the engine's lifecycle hooks.
void InstallGUIClipStack();

// Every call that takes the event re-expresses its mouse position (and, but
// for scroll-wheel events, its delta) in the coordinates of the area that
// becomes current; on a repaint it also points the device at that area.
namespace GUIClip
{
    void Begin(GUIInputEvent& event, int type);
    void End(int type);
    void EndThroughException();
    void Push(GUIInputEvent& event, int type, const Rectf& screenRect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    void Pop(GUIInputEvent& event, int type);
    void SetMatrix(GUIInputEvent& event, int type, const Matrix4x4f& matrix);
    Matrix4x4f GetMatrix();
    Vector2f Clip(const Vector2f& point);
    Vector2f UnclipPoint(const Vector2f& point);
    Rectf UnclipRect(const Rectf& rect);
    Vector2f GetAbsoluteMousePosition();
    bool GetEnabled();
    Rectf GetVisibleRect();
} // namespace GUIClip

// The current visible rectangle, in the top area's local coordinates: what
// lies inside it maps into the opaque interior of the clip texture.
void SetGUIClipRect(const Rectf& rect);
Rectf GetGUIClipRect();
// The matrix SetGUIClipRect loads for a rectangle.
Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect);

// The 16 x 16 alpha texture with a transparent one-texel ring, bound once per
// process as "_GUIClipTexture" with eye-linear coordinates through
// "_GUIClipTextureMatrix".
void InitGUIClipTexture();
class Texture2D;
Texture2D* GetGUIClipTexture();
