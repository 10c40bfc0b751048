using System.Collections;
using VexelEngine;

// Builds a chunk with a raised cell when sent "BuildNow".
public class UntaggedBuild : MonoBehaviour
{
    public void BuildNow()
    {
        ChunkSettings settings = new ChunkSettings();
        settings.cellSize = 1;
        int[,] heights = new int[2, 2];
        heights[0, 0] = 1;
        ((WorldChunk)GetComponent(typeof(WorldChunk))).BuildFromLayers(settings, heights, new int[2, 2], null, null);
    }
}

// A level without the game's tags and layers, with scripted tilt: the tilt
// filter's dead band, and a chunk whose block layer and tag are undefined.
public class BareChecks : SceneCheck
{
    IEnumerator WaitForTilt(Vector3 raw)
    {
        for (int i = 0; i < 30 && Input.acceleration != raw; i++)
            yield return null;
    }

    void CheckVector(Vector3 expected, Vector3 actual, string what)
    {
        CheckEqual(expected.x, actual.x, what + " x");
        CheckEqual(expected.y, actual.y, what + " y");
        CheckEqual(expected.z, actual.z, what + " z");
    }

    protected override IEnumerator Run()
    {
        CheckVector(Vector3.zero, Input.acceleration, "no tilt before the script delivers");
        yield return StartCoroutine(WaitForTilt(new Vector3(0.02f, 0.5f, -0.01f)));
        CheckVector(new Vector3(0.02f, 0.5f, -0.01f), Input.acceleration, "the scripted sample");
        TiltFilter.Update();
        CheckVector(new Vector3(0, 0.5f, 0), TiltFilter.Current, "changes at or below the small threshold are pulled to zero");
        CheckVector(Vector3.zero, TiltFilter.Previous, "the previous sample");

        yield return StartCoroutine(WaitForTilt(new Vector3(0, 0.5f, 0)));
        TiltFilter.Update();
        CheckVector(new Vector3(0, 0.5f, 0), TiltFilter.Current, "a change of 0 changes nothing");

        yield return StartCoroutine(WaitForTilt(new Vector3(0.05f, 0.5f, 0)));
        TiltFilter.Update();
        CheckEqual(0f, TiltFilter.Current.x, "a change between the thresholds becomes the large one and moves by it");
        yield return null;
        TiltFilter.Update();
        CheckEqual(0f, TiltFilter.Current.x, "the same change again moves again");
        CheckEqual(0.5f, TiltFilter.Current.y, "y passes unchanged");

        // Samples that are not finite pass over the filter: it keeps its
        // output and its thresholds, and the next finite sample goes on.
        Vector3 kept = TiltFilter.Current;
        foreach (Vector3 bad in new Vector3[] { new Vector3(float.NaN, 0.5f, 0), new Vector3(0, float.PositiveInfinity, 0),
                                                new Vector3(0, 0.5f, float.NegativeInfinity) })
        {
            TiltFilter.Update(bad);
            CheckVector(kept, TiltFilter.Current, "a sample " + bad + " leaves the output");
        }
        TiltFilter.Update(new Vector3(0, 0.75f, 0));
        CheckVector(new Vector3(0, 0.75f, 0), TiltFilter.Current, "a finite sample after them steers again");

        Vector3 a = new Vector3(1, 2, 3), b = new Vector3(5, 6, 7);
        CheckVector(b, TiltFilter.LowPass(a, b, 1), "LowPass with k = 1 gives b");
        Check((new Vector3(4.2f, 5.2f, 6.2f) - TiltFilter.LowPass(a, b, 0.8f)).magnitude < 1e-5f, "LowPass (a, b, 0.8) = 0.8 b + 0.2 a");
        Check((new Vector3(-0.8f, -0.8f, -0.8f) - TiltFilter.HighPass(a, b, 0.8f)).magnitude < 1e-5f, "HighPass (a, b, 0.8) = a - (0.8 a + 0.2 b)");

        GameObject holder = new GameObject("Untagged chunk");
        WorldChunk chunk = (WorldChunk)holder.AddComponent(typeof(WorldChunk));
        holder.AddComponent(typeof(UntaggedBuild));
        ExpectLog(LogType.Error, "\"" + GameConstants.BlockLayer + "\"");
        ExpectLog(LogType.Exception, "Tag: " + GameConstants.WallTag + " is not defined");
        holder.SendMessage("BuildNow");
        Check(!chunk.IsBuilt(), "a chunk whose block tag is undefined stays unbuilt");
        yield return null;
    }
}
