#pragma once
// Where scripts' Graphics.DrawTexture draws: the GUI texture drawing, or a
// test's stand-in.
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class Texture;
namespace Vexel
{
class Material;
}

// Screen rectangle, texture (null when the script passed none), source
// rectangle, the borders left, right, top and bottom, colour and material
// (null allowed).
typedef void (*GUITextureDrawer)(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                                 int topBorder, int bottomBorder, const ColorRGBA32& color, Vexel::Material* material);
// Null restores the GUI texture drawing.
void SetGUITextureDrawerForScripts(GUITextureDrawer drawer);
