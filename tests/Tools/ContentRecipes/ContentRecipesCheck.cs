using System.Collections;
using VexelEngine;

// What the data builder makes from recipes, as scripts find it: a picture's
// PNG bytes, a texture drawn at the size asked for, synthesized clips of
// their recipes' lengths (music: whole bars at 145 beats a minute), the
// pixel font's description and sheet, a text file as it is.
public class ContentRecipesCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        TextAsset picture = (TextAsset)Resources.Load("pictures/dot", typeof(TextAsset));
        Check(picture != null, "the picture's text asset is a resource");
        byte[] bytes = picture.bytes;
        Check(bytes.Length > 8 && bytes[0] == 137 && bytes[1] == 80 && bytes[2] == 78 && bytes[3] == 71, "the picture is PNG bytes");

        Texture2D texture = (Texture2D)Resources.Load("textures/dot", typeof(Texture2D));
        CheckEqual(16, texture.width, "the texture's width as asked");
        CheckEqual(24, texture.height, "the texture's height as asked");

        AudioClip beep = (AudioClip)Resources.Load("sounds/beep", typeof(AudioClip));
        CheckEqual(0.25f, beep.length, 1e-4f, "the beep lasts its recipe's length");
        AudioClip tune = (AudioClip)Resources.Load("sounds/tune", typeof(AudioClip));
        CheckEqual(2 * 4 * 60f / 145f, tune.length, 1e-3f, "the tune lasts two bars at 145 beats a minute");

        TextAsset font = (TextAsset)Resources.Load("fonts/pixel", typeof(TextAsset));
        Check(font.text.Contains("char id=65 ") && font.text.Contains("chars count=95"), "the pixel font describes its 95 glyphs");
        Texture2D sheet = (Texture2D)Resources.Load("fonts/pixelsheet", typeof(Texture2D));
        Check(font.text.Contains("scaleW=" + sheet.width + " scaleH=" + sheet.height), "the description fits its sheet");

        TextAsset text = (TextAsset)Resources.Load("text/en", typeof(TextAsset));
        CheckEqual("Greeting\tHello\n", text.text, "the text file as it is");
        yield return null;
    }
}
