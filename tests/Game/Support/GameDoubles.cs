using System.Collections.Generic;
using VexelEngine;

// Stand-ins for the sound manager and the tween engine that write down what
// the game asked of them, one line a call.
public class RecordingSounds : IGameSounds
{
    public readonly List<string> calls = new List<string>();
    public bool muted;

    public bool soundsMuted { get { return muted; } }
    public void PlayOnce(string name, AudioClip clip) { calls.Add("once " + name); }
    public void PlayRandomOnce(string name, AudioClip[] clips) { calls.Add("random " + name); }
    public void PlayRandomOnceAt(string name, AudioClip[] clips, Vector3 position) { calls.Add("at " + name); }
    public void PlayRandomOnceAttached(string name, AudioClip[] clips, Transform parent) { calls.Add("random attached " + name); }
    public void PlayOnceAttached(string name, AudioClip clip, Transform parent) { calls.Add("attached " + name); }
    public void PlayLoopAttached(string name, AudioClip clip, Transform parent) { calls.Add("loop " + name); }
    public void PlayMusic(string name, AudioClip clip, bool loop) { calls.Add("music " + name); }
    public bool HasSound(string name) { return false; }
    public AudioSource GetAudioSource(string name) { return null; }
    public void FadeOutAndStop(string name) { calls.Add("fade " + name); }

    public int Count(string prefix)
    {
        int n = 0;
        foreach (string call in calls)
            if (call.StartsWith(prefix))
                n++;
        return n;
    }
}

public class RecordingTweens : IGameTweens
{
    public class Call
    {
        public string kind;
        public GameObject target;
        public float from, to, duration, delay;
        public string receiver, ease;
        public Vector3 vector, look;
        public Color color;
        public GameObject completeTarget;
    }

    public readonly List<Call> calls = new List<Call>();

    Call Add(string kind, GameObject target)
    {
        Call call = new Call();
        call.kind = kind;
        call.target = target;
        calls.Add(call);
        return call;
    }

    public void Value(GameObject target, float from, float to, string receiver, float duration, float delay, string ease)
    {
        Call c = Add("value", target);
        c.from = from; c.to = to; c.receiver = receiver; c.duration = duration; c.delay = delay; c.ease = ease;
    }

    public void ScaleTo(GameObject target, Vector3 scale, float duration, string ease)
    {
        Call c = Add("scale", target);
        c.vector = scale; c.duration = duration; c.ease = ease;
    }

    public void MoveTo(GameObject target, Vector3 position, float duration, Vector3 lookTarget, float lookTime)
    {
        Call c = Add("move", target);
        c.vector = position; c.duration = duration; c.look = lookTarget; c.delay = lookTime;
    }

    public void ShakeRotation(GameObject target, Vector3 amount, float duration, float delay, bool local)
    {
        Call c = Add("shake", target);
        c.vector = amount; c.duration = duration; c.delay = delay;
    }

    public void Stop(GameObject target)
    {
        Add("stop", target);
    }

    public void ColorTo(GameObject target, Color color, float duration, float delay, string onComplete, GameObject onCompleteTarget)
    {
        Call c = Add("color", target);
        c.color = color; c.duration = duration; c.delay = delay; c.receiver = onComplete; c.completeTarget = onCompleteTarget;
    }

    public void MoveLocalTo(GameObject target, Vector3 position, float duration, float delay, string ease)
    {
        Call c = Add("moveLocal", target);
        c.vector = position; c.duration = duration; c.delay = delay; c.ease = ease;
    }

    public void PunchScale(GameObject target, Vector3 amount, float duration)
    {
        Call c = Add("punch", target);
        c.vector = amount; c.duration = duration;
    }

    public int Count(string kind)
    {
        int n = 0;
        foreach (Call call in calls)
            if (call.kind == kind)
                n++;
        return n;
    }

    public Call Last(string kind)
    {
        for (int i = calls.Count - 1; i >= 0; i--)
            if (calls[i].kind == kind)
                return calls[i];
        return null;
    }
}

// The preferences file the player writes (the scene has no product name, so
// its folder is "player" under the run's data home).
public static class PrefsFile
{
    // The integer the preferences file holds under the key, -1 when the file
    // or the key is missing. The file: "VXPF", version, count, then entries
    // of a kind byte, the key's length and bytes and the value (an integer
    // is 8 bytes, little-endian).
    [System.Runtime.InteropServices.DllImport("__Internal")] static extern string _pluginTestControl(string command);

    // What the file holds once every save made so far has reached it (the
    // player writes its saves on a thread of their own).
    public static long StoredInt(string key)
    {
        _pluginTestControl("saves");
        string home = System.Environment.GetEnvironmentVariable("XDG_DATA_HOME");
        if (string.IsNullOrEmpty(home))
            return -2;
        string path = System.IO.Path.Combine(System.IO.Path.Combine(System.IO.Path.Combine(home, "vexel"), "player"), "prefs");
        if (!System.IO.File.Exists(path))
            return -1;
        byte[] bytes = System.IO.File.ReadAllBytes(path);
        // Entry by entry: a string value may spell a key (the leaderboard a
        // race is still to be reported on is a vehicle's key).
        int count = System.BitConverter.ToInt32(bytes, 8);
        int at = 12;
        for (int n = 0; n < count && at + 5 <= bytes.Length; n++)
        {
            byte kind = bytes[at];
            int length = System.BitConverter.ToInt32(bytes, at + 1);
            string name = System.Text.Encoding.UTF8.GetString(bytes, at + 5, length);
            at += 5 + length;
            if (kind == 1 && name == key)
                return System.BitConverter.ToInt64(bytes, at);
            // 1: an 8-byte integer, 2: a byte, 3: a 4-byte float, 4: a string
            // of a 4-byte length and its bytes.
            at += kind == 1 ? 8 : kind == 2 ? 1 : kind == 3 ? 4 : kind == 4 ? 4 + System.BitConverter.ToInt32(bytes, at) : bytes.Length;
        }
        return -1;
    }
}
