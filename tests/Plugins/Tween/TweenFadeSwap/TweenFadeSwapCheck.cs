using System.Collections;
using VexelEngine;

// The camera fade shows the texture swapped in: a fade made black, given a
// texture of a red left half and a yellow right half, and faded in. The
// picture of the last frame is the check (scripts cannot read a GUI
// texture's texture back).
public class TweenFadeSwapCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        yield return null;
        GameObject fade = TweenEngine.AddCameraFade();
        Check(fade != null, "a fade object");
        const int width = 64, height = 32;
        Texture2D halves = new Texture2D(width, height, TextureFormat.ARGB32, false);
        Color[] pixels = new Color[width * height];
        for (int i = 0; i < pixels.Length; i++)
            pixels[i] = i % width < width / 2 ? Color.red : Color.yellow;
        halves.SetPixels(pixels);
        halves.Apply();
        TweenEngine.SwapCameraFadeTexture(halves);
        TweenEngine.StartCameraFadeTween(1f, 0.05f);
        yield return Frames(8);
        CheckEqual(1f, ((GUITexture)fade.GetComponent(typeof(GUITexture))).color.a, "the fade is opaque");
    }
}
