using VexelEngine;

// Its angle is animated: the clip turns it from 0 to 100 over ten seconds.
public class Dial : MonoBehaviour
{
    public float angle;
}
