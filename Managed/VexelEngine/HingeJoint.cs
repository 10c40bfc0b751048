namespace VexelEngine
{
    public class HingeJoint : Joint
    {
    }
}
