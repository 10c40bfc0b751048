using VexelEngine;

// Takes the messages the chunk grid builder sends the race screen and the
// camera rig, which this scene leaves out.
public class RaceStandIn : MonoBehaviour
{
    public Transform vehicle;
    public ChunkGridBuilder builder;

    public void AttachVehicle(Transform v)
    {
        vehicle = v;
    }

    public void SetGridBuilder(ChunkGridBuilder b)
    {
        builder = b;
    }

    public void SetTarget(Transform target)
    {
        vehicle = target;
    }
}
