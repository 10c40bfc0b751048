namespace VexelEngine
{
    public class GUITexture : GUIElement
    {
    }
}
