using VexelEngine;

public class EnemyMarker : MonoBehaviour
{
    public int strength;
}
