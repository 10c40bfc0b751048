namespace VexelEngine
{
    public class GUIElement : Behaviour
    {
    }
}
