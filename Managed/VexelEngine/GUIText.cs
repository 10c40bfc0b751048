namespace VexelEngine
{
    public class GUIText : GUIElement
    {
    }
}
