using VexelEngine;

// A bumper that pushes the vehicle aside.
public class BumperEntity : MonoBehaviour
{
}
