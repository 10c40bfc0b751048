using System.Collections;
using VexelEngine;

// Stands in for the race screen and the camera rig: takes their messages.
public class MessageSink : MonoBehaviour
{
    public int messages;

    public void AttachVehicle(Component root) { messages++; }
    public void SetGridBuilder(object builder) { messages++; }
    public void SetTarget(Component target) { messages++; }
}

// A chunk grid builder's start-up stops at its first fault with one logged
// line, and the frames go on: first without a race screen object (said by
// name), then without a pattern source (an exception).
public class BuilderFaultChecks : SceneCheck
{
    public GameObject lonely;
    public GameObject bare;
    public Transform plainVehicle;

    protected override IEnumerator Run()
    {
        VehicleOption option = new VehicleOption();
        option.vehiclePrefab = plainVehicle;
        PlaySetup.Instance.selectedVehicle = option;
        GameRandom.Script(0.5f);

        ExpectLog(LogType.Error, "'Lonely builder' has no race screen");
        lonely.SetActiveRecursively(true);
        yield return Frames(3);
        ChunkGridBuilder first = (ChunkGridBuilder)lonely.GetComponent(typeof(ChunkGridBuilder));
        Check(first.vehicle != null, "the vehicle was spawned");
        Check(first.pools == null, "no race screen: the start-up stops before the pools");
        // Only that one line: the frame step waits for a finished start-up
        // (the log count at the end says so).

        GameObject race = new GameObject(GameConstants.RaceScreenObject);
        MessageSink raceSink = (MessageSink)race.AddComponent(typeof(MessageSink));
        GameObject rig = new GameObject(GameConstants.CameraRigObject);
        MessageSink rigSink = (MessageSink)rig.AddComponent(typeof(MessageSink));
        ExpectLog(LogType.Exception, "NullReferenceException");
        bare.SetActiveRecursively(true);
        yield return Frames(3);
        ChunkGridBuilder second = (ChunkGridBuilder)bare.GetComponent(typeof(ChunkGridBuilder));
        CheckEqual(2, raceSink.messages, "the race screen got the vehicle and the builder");
        CheckEqual(1, rigSink.messages, "the rig got its target");
        Check(second.pools != null && second.pools[5] != null && second.groundCollider != null, "pools and ground collider built");
        Check(GameObject.Find(GameConstants.StartChunkName) == null, "no pattern source: the start-up stops before the start chunk");
        Check(!second.specialsEnabled, "and never enables specials");
        GameRandom.EndScript();
    }
}
