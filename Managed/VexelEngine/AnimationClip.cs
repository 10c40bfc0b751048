namespace VexelEngine
{
    public class AnimationClip : Object
    {
    }
}
