using System.Collections;
using VexelEngine;

// The sound manager with a clip of 0.25 s on the loopback audio device:
// names, one-shots ending with their clip, the mute switches, fades.
public class SoundManagerCheck : SceneCheck
{
    public AudioClip blip;

    protected override IEnumerator Run()
    {
        SoundManager manager = SoundManager.Instance;
        GameObject root = GameObject.Find(PluginTexts.SoundRootName);
        Check(manager != null && root != null && manager.gameObject == root, "the manager lives on its root object");
        CheckEqual(0.25f, blip.length, 0.001f, "the clip lasts 0.25 s");

        SoundManager.PlayOnce("blip", blip);
        GameObject sound = GameObject.Find("blip");
        Check(SoundManager.HasSound("blip") && sound != null, "a one-shot makes its named object");
        Check(sound.transform.parent == root.transform, "under the root");
        Check(sound.GetComponent("SoundMarker") != null && SoundManager.GetAudioSource("blip").clip == blip, "with a marker and the clip");
        SoundManager.PlayOnce("blip", blip);
        CheckEqual(1L, (long)CountNamed(root, "blip"), "a second one-shot of a playing name makes nothing");

        ExpectLog(LogType.Warning, "no clip to play once as \"silent\"");
        SoundManager.PlayOnce("silent", null);
        Check(!SoundManager.HasSound("silent"), "a one-shot without a clip is refused");
        SoundManager.PlayRandomOnce("random", new AudioClip[0]);
        Check(!SoundManager.HasSound("random"), "an empty clip array makes nothing");
        CheckEqual("NullReferenceException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { SoundManager.PlayRandomOnce("random", null); })), "a null clip array");

        GameObject target = new GameObject("target");
        target.transform.position = new Vector3(3f, 2f, 1f);
        SoundManager.PlayOnceAttached("attached", blip, target.transform);
        Check(GameObject.Find("attached").transform.parent == target.transform, "an attached one-shot is the target's child");
        CheckEqual(new Vector3(3f, 2f, 1f), GameObject.Find("attached").transform.position, "at the target");
        SoundManager.PlayOnceAt("placed", blip, new Vector3(-1f, 0f, 0f));
        CheckEqual(new Vector3(-1f, 0f, 0f), GameObject.Find("placed").transform.position, "a one-shot at a position");

        // 0.25 s of clip is 15 frames of 1/60 s.
        yield return Frames(20);
        Check(!SoundManager.HasSound("blip") && GameObject.Find("blip") == null, "a one-shot is gone after its clip");
        Check(!SoundManager.HasSound("attached") && !SoundManager.HasSound("placed"), "the others too");

        SoundManager.PlayLoop("loop", blip);
        yield return Frames(20);
        Check(SoundManager.HasSound("loop"), "a loop stays");

        SoundManager.MuteSounds();
        SoundManager.PlayOnce("muted", blip);
        Check(!SoundManager.HasSound("muted"), "effects muted: one-shots make nothing");
        SoundManager.PlayMusic("music", blip, true, false);
        Check(SoundManager.HasSound("music") && SoundManager.SoundsMuted(), "while music still plays");
        SoundManager.SetVolume("loop", 0.8f);
        CheckEqual(0f, SoundManager.GetAudioSource("loop").volume, "a muted effect's volume stays 0");
        SoundManager.SetVolume("music", 0.8f);
        CheckEqual(0.8f, SoundManager.GetAudioSource("music").volume, "music takes its volume");
        SoundManager.UnmuteSounds();
        SoundManager.MuteMusic();
        Check(SoundManager.MusicMuted() && !SoundManager.SoundsMuted(), "the switches");
        SoundManager.UnmuteMusic();

        AudioSource loopSource = SoundManager.GetAudioSource("loop");
        loopSource.volume = 0.8f;
        SoundManager.FadeOutAndStop("loop");
        Check(SoundManager.HasSound("loop"), "a fade without duration waits for the update");
        yield return null;
        Check(!SoundManager.HasSound("loop"), "and stops the sound at the next update");
        CheckEqual(0f, loopSource.volume, "silent at once (0 s of fade is no 0/0)");

        SoundManager.PlayLoop("a", blip);
        SoundManager.PlayLoop("b", blip);
        SoundManager.GetAudioSource("a").volume = 1f;
        SoundManager.FadeOutAndStop("a", 0.1f);
        SoundManager.FadeOutAndStop("b", 0.1f);
        yield return null;
        CheckEqual(1f - 1f / 60f / 0.1f, SoundManager.GetAudioSource("a").volume, 0.001f, "a fade lowers the volume over its duration");
        int steps = 0;
        while (SoundManager.HasSound("a") && steps++ < 30)
            yield return null;
        Check(!SoundManager.HasSound("a") && SoundManager.HasSound("b"), "two fades ending together: the first in list order ends first");
        yield return null;
        Check(!SoundManager.HasSound("b"), "the second one frame later");

        SoundManager.PlayLoop("reused", blip);
        SoundManager.FadeOutAndStop("reused", 0.05f);
        SoundManager.StopSound("reused");
        SoundManager.PlayLoop("reused", blip);
        yield return Frames(10);
        Check(SoundManager.HasSound("reused"), "stopping a sound drops its fades: a new sound of the name is not faded out");
        SoundManager.StopSound("reused");

        // A one-shot stopped early: its end stops only itself, not the newer
        // sound that took its name.
        SoundManager.PlayOnce("shot", blip);
        SoundManager.StopSound("shot");
        SoundManager.PlayLoop("shot", blip);
        yield return Frames(20);
        Check(SoundManager.HasSound("shot"), "the end of a stopped one-shot leaves a newer sound of its name playing");
        SoundManager.StopSound("shot");

        // A fade whose sound lost its source is dropped: a source added to
        // that sound later is not faded out.
        SoundManager.PlayLoop("bare", blip);
        GameObject bare = GameObject.Find("bare");
        SoundManager.FadeOutAndStop("bare", 0.05f);
        Destroy(bare.GetComponent("AudioSource"));
        yield return Frames(2);
        AudioSource again = (AudioSource)bare.AddComponent("AudioSource");
        again.volume = 1f;
        yield return Frames(10);
        Check(SoundManager.HasSound("bare") && again.volume == 1f, "a fade without a source is removed");
        SoundManager.StopSound("bare");

        SoundManager.PlayLoop("gone", blip);
        Destroy(GameObject.Find("gone"));
        yield return null;
        Check(SoundManager.GetAudioSource("gone") == null, "a sound whose object was destroyed has no source");
        SoundManager.FadeOutAndStop("music", 0f);
        yield return null;

        Destroy(manager);
        yield return null;
        Check(SoundManager.Instance != null, "a root without a live manager gets a new one");
        Check(SoundManager.Instance.gameObject == root, "on the same root");
    }

    static int CountNamed(GameObject root, string name)
    {
        int count = 0;
        foreach (Transform child in root.transform)
            if (child.gameObject.name == name)
                count++;
        return count;
    }
}
