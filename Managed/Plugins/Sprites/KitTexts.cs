// The kit's fixed texts, chosen once and used everywhere (content made for
// the kit uses the same ones).
public static class KitTexts
{
    // A game object whose name ends with this is a copy: it shares its
    // original's mesh, which it therefore must not destroy.
    public const string CloneSuffix = "(Clone)";
    // The material property a sprite's texture is read from.
    public const string MainTextureProperty = "_MainTex";
    // The engine component a sprite draws its own mesh with.
    public const string MeshRendererType = "MeshRenderer";
    // A new text's sample content (11 characters).
    public const string SampleText = "Sample text";
    // What a password text shows for every character.
    public const string MaskingCharacter = "*";
    // Colour tag openers: "RGBA(r,g,b,a)" in decimal, "[#rrggbb]" or
    // "[#rrggbbaa]" in hexadecimal.
    public const string DecimalColorTag = "RGBA(";
    public const string HexColorTag = "[#";
}
