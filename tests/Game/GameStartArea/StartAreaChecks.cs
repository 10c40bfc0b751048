using System.Collections;
using VexelEngine;

// The start area of the game's first track as its content builds it. The
// cones and the light have no collider, so a car would drive through them:
// they stand beside the lane the vehicle starts on. The start chunk lies on
// the pooled chunks of the first window, its ground in the plane of theirs:
// the camera sees the start area at frame 10 with the pooled ground hidden
// and at frame 16 with it shown, and both frames must equal the same picture
// (golden/GameStartArea.png), so none of the red pooled ground shows through
// the green start ground.
public class StartAreaChecks : SceneCheck
{
    void Awake()
    {
        VehicleOption option = new VehicleOption();
        option.identifier = GameConstants.VehicleIdentifiers[1];
        option.vehiclePrefab = GameObject.Find("VehicleTemplate").transform;
        PlaySetup.Instance.selectedVehicle = option;
    }

    protected override IEnumerator Run()
    {
        ChunkGridBuilder builder = (ChunkGridBuilder)GameObject.Find("Track").GetComponent(typeof(ChunkGridBuilder));
        yield return Frames(3);
        GameObject start = GameObject.Find(GameConstants.StartChunkName);
        if (!Check(start != null && builder.vehicle != null, "the builder made the start chunk and placed the vehicle"))
            yield break;

        // The lane is the cell column the vehicle starts on and drives
        // straight down.
        float s = builder.settings.cellSize;
        float laneLeft = builder.vehicle.position.x - s / 2;
        float laneRight = builder.vehicle.position.x + s / 2;
        int cones = 0;
        int lights = 0;
        foreach (Transform prop in start.transform)
        {
            bool cone = prop.name.StartsWith("Start Cone");
            if (!cone && !prop.name.StartsWith("Start Light"))
                continue;
            if (cone)
                cones++;
            else
                lights++;
            Check(prop.GetComponentInChildren(typeof(Collider)) == null, prop.name + " has no collider");
            Bounds b = ((Renderer)prop.GetComponentInChildren(typeof(Renderer))).bounds;
            Check(b.max.x <= laneLeft || b.min.x >= laneRight,
                  prop.name + " at z " + b.center.z + ", x " + b.min.x + " to " + b.max.x + ", stands beside the lane, x " + laneLeft +
                  " to " + laneRight);
        }
        CheckEqual(3L, (long)cones, "cones in the start area");
        CheckEqual(1L, (long)lights, "lights in the start area");

        while (frame < 6)
            yield return null;
        int hidden = ShowPooledGround(builder, false);
        Check(hidden > 0, "pooled chunks' ground hidden");
        while (frame < 12)
            yield return null;
        CheckEqual((long)hidden, (long)ShowPooledGround(builder, true), "pooled chunks' ground shown again");
        yield return Frames(6);
    }

    static int ShowPooledGround(ChunkGridBuilder builder, bool shown)
    {
        int n = 0;
        foreach (ChunkPool pool in builder.pools)
        {
            foreach (WorldChunk chunk in pool.chunks)
            {
                chunk.groundMesh.renderer.enabled = shown;
                n++;
            }
        }
        return n;
    }
}
