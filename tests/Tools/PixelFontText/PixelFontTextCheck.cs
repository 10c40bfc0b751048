using System.Collections;
using VexelEngine;

// The game's pixel font as the GUI kit's mesh text: every printable
// character is in the font (none is dropped as unsupported), lines break
// where the text says, and the picture shows the glyphs as drawn.
public class PixelFontTextCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        yield return Frames(2);
        SpriteText title = GameObject.Find("Title").GetComponent<SpriteText>();
        SpriteText small = GameObject.Find("Small").GetComponent<SpriteText>();
        CheckEqual(2, title.GetLineCount(), "the title's lines");
        CheckEqual(3, small.GetLineCount(), "the pangram's lines");
        CheckEqual(small.text.Replace("\n", ""), small.PlainText.Replace("\n", ""), "no character of the pangram is missing from the font");
        yield return Frames(5);
    }
}
