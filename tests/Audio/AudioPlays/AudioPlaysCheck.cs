using System;
using System.Collections;
using VexelEngine;

// A play-on-awake source with an imported WAV, heard by a listener, on the
// loopback device: what scripts see of it.
public class AudioPlaysCheck : SceneCheck
{
    protected override IEnumerator Run()
    {
        AudioSource source = audio;
        CheckEqual(0f, source.time, "time before the first audio update");
        CheckEqual(1f, source.clip.length, 1e-4f, "the clip's length is the WAV's");

        source.volume = 1.5f;
        CheckEqual(1f, source.volume, "volume 1.5 reads 1");
        source.volume = -2f;
        CheckEqual(0f, source.volume, "volume -2 reads 0");
        source.volume = 0.8f;
        source.pitch = 1f;
        CheckEqual(1f, source.pitch, "pitch");

        // Reverb zones and effect units are no classes of the game's engine.
        ExpectLog(LogType.Log, "class 'AudioReverbZone' doesn't exist");
        Check(gameObject.AddComponent("AudioReverbZone") == null, "no reverb zone in the game");
        ExpectLog(LogType.Log, "class 'AudioEchoFilter' doesn't exist");
        Check(gameObject.AddComponent("AudioEchoFilter") == null, "no effect unit in the game");

        source.PlayOneShot(null);
        source.PlayOneShot(null, 0.5f);
        source.PlayOneShot(source.clip, 0.5f);

        AudioSource none = null;
        bool raised = false;
        try
        {
            float v = none.volume;
            Check(v < 0f, "unreachable");
        }
        catch (NullReferenceException)
        {
            raised = true;
        }
        Check(raised, "volume on a null source raises");

        AudioSource spare = GameObject.Find("Spare").GetComponent<AudioSource>();
        DestroyImmediate(spare);
        spare.PlayOneShot(null);
        raised = false;
        try
        {
            spare.volume = 0.5f;
        }
        catch (NullReferenceException)
        {
            raised = true;
        }
        Check(raised, "volume on a destroyed source raises");

        // From the first audio update on the clip moves by the frame step
        // (whole milliseconds of the clip's position).
        float previous = source.time;
        int moving = 0;
        for (int i = 0; i < 30; i++)
        {
            yield return null;
            float now = source.time;
            if (previous > 0f && ++moving > 2)
                CheckEqual(Time.deltaTime, now - previous, 0.0025f, "time advances by the step");
            previous = now;
        }
        Check(moving > 20, "the source started within a few frames");
        Check(previous > 0.3f, "the source played on");

        source.clip = null;
        CheckEqual(0f, source.time, "no clip: time 0");
        Check(source.clip == null, "the clip was cleared");
    }
}
