namespace VexelEngine
{
    public class ConstantForce : Behaviour
    {
    }
}
