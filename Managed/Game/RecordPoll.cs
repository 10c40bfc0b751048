using VexelEngine;

// Asks GameRecord on each frame for the next step of a course that waits
// for the preferences' answer (a race's reports wait for its note to be
// stored), and goes once none waits. Made again by the next course that
// needs it, whatever level is loaded meanwhile.
public class RecordPoll : MonoBehaviour
{
    static RecordPoll s_Instance;

    public static void Ensure()
    {
        if (s_Instance != null)
            return;
        GameObject holder = new GameObject("GameRecordPoll");
        DontDestroyOnLoad(holder);
        s_Instance = (RecordPoll)holder.AddComponent(typeof(RecordPoll));
    }

    void Update()
    {
        if (GameRecord.Poll())
            return;
        s_Instance = null;
        Destroy(gameObject);
    }
}
