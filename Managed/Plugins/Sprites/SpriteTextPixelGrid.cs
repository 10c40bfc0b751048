using System;
using VexelEngine;

// A font drawn as a grid of square pixels and sampled without filtering
// loses whole strokes where one of its pixels comes out smaller than a
// screen pixel: no pixel centre falls inside it. Such a text names how many
// texels of its sheet make one pixel of its drawing (fontGridTexels); it is
// then never drawn smaller than a little over one screen pixel per pixel
// of the drawing, measured against its camera where it stands. Texts at or
// above that size keep the size they were laid out at; 0 (the default)
// leaves every size.
public partial class SpriteText
{
    public int fontGridTexels;

    // Not exactly one: a pixel of the drawing one screen pixel wide can have
    // its edges on the pixel centres, where the sampling takes either of two
    // neighbours and a stroke is lost as often as not. A sixteenth more
    // puts a pixel centre inside each, clear of its edges.
    const float LeastScreenPixels = 1.0625f;

    void FitToPixelGrid()
    {
        if (fontGridTexels <= 0 || worldUnitsPerPixel <= 0f || fontPixelToWorld <= 0f)
            return;
        float scale = Math.Abs(transform.lossyScale.y);
        if (!(scale > 0f) || !KitValues.Finite(scale))
            return;
        float screenPixels = fontPixelToWorld * fontGridTexels * scale / worldUnitsPerPixel;
        if (!(screenPixels < LeastScreenPixels))
            return;
        fontPixelToWorld = worldUnitsPerPixel * LeastScreenPixels / (fontGridTexels * scale);
        textureWorldSize = textureSize * fontPixelToWorld;
        if (spriteFont != null)
            lineSpacingWorld = lineSpacing * spriteFont.LineHeight * fontPixelToWorld;
    }
}
