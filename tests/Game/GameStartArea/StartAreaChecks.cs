using System.Collections;
using VexelEngine;

// The start area of the game's first track as its content builds it. The
// cones and the light stand beside the lane the vehicle starts on, and every
// prop standing on the ground collides as the world's blocks do (a collider
// tagged as a wall over its whole footprint), so no vehicle drives through
// one; the banner across all lanes hangs above the vehicles. The start chunk lies on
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
        int standing = 0;
        int banners = 0;
        foreach (Transform prop in start.transform)
        {
            if (!prop.name.StartsWith("Start "))
                continue;
            Bounds b = ((Renderer)prop.GetComponentInChildren(typeof(Renderer))).bounds;
            if (prop.name.StartsWith("Start Banner"))
            {
                banners++;
                // The tallest vehicle's body reaches 2.1 above the ground.
                Check(b.min.y >= 4f, prop.name + " hangs above the vehicles: its lower edge at y " + b.min.y);
                continue;
            }
            standing++;
            Collider c = (Collider)prop.GetComponentInChildren(typeof(Collider));
            if (Check(c != null, prop.name + " has a collider"))
            {
                Check(c.gameObject.tag == GameConstants.WallTag, prop.name + "'s collider is tagged " + GameConstants.WallTag);
                Check(!c.isTrigger, prop.name + "'s collider stops the vehicle");
                // Driven at along the course anywhere across its width, low
                // or at the body's height, the vehicle meets the collider.
                int missed = 0;
                foreach (float x in new float[] { b.min.x + 0.05f, b.center.x, b.max.x - 0.05f })
                {
                    foreach (float y in new float[] { 0.3f, 1.2f })
                    {
                        RaycastHit hit;
                        if (!c.Raycast(new Ray(new Vector3(x, y, b.min.z - 5f), Vector3.forward), out hit, 10f))
                            missed++;
                    }
                }
                CheckEqual(0L, (long)missed, prop.name + ": drives along the course, x " + b.min.x + " to " + b.max.x + ", that miss its collider");
            }
            bool cone = prop.name.StartsWith("Start Cone");
            if (!cone && !prop.name.StartsWith("Start Light"))
                continue;
            if (cone)
                cones++;
            else
                lights++;
            Check(b.max.x <= laneLeft || b.min.x >= laneRight,
                  prop.name + " at z " + b.center.z + ", x " + b.min.x + " to " + b.max.x + ", stands beside the lane, x " + laneLeft +
                  " to " + laneRight);
        }
        CheckEqual(2L, (long)banners, "banners in the start area");
        CheckEqual(11L, (long)standing, "props standing on the ground in the start area");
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
