using VexelEngine;

public class CrossFileTarget : MonoBehaviour
{
    public string label;
}
