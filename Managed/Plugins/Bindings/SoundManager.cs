using System;
using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// A fade of a named sound towards silence; the sound stops at its end.
public class SoundFade
{
    public string name;
    public float startVolume = 1f;
    public float duration;
    public float remaining;
}

// Marks a sound object as music (1) or an effect (0).
public class SoundMarker : MonoBehaviour
{
    public int isMusic;
}

// The game's named sounds: each is a game object of its own under one root
// that survives level loads, registered under its name until stopped, and
// filtered by two mute switches (effects, music).
public class SoundManager : MonoBehaviour
{
    static SoundManager s_Instance;
    static GameObject s_Root;

    Hashtable sounds;
    List<SoundFade> fades;
    // The game also sets the switches directly, with muteChanged to have
    // them applied at the next update.
    [NonSerialized] public bool soundsMuted;
    [NonSerialized] public bool musicMuted;
    [NonSerialized] public bool muteChanged;

    public SoundManager()
    {
        if (s_Instance == null)
        {
            s_Instance = this;
            sounds = new Hashtable();
            fades = new List<SoundFade>();
        }
    }

    public static SoundManager Instance
    {
        get
        {
            GameObject root = GameObject.Find(PluginTexts.SoundRootName);
            if (s_Instance != null)
                return s_Instance;
            if (root == null)
            {
                root = new GameObject();
                s_Root = root;
                root.AddComponent<SoundManager>();
                root.name = PluginTexts.SoundRootName;
                DontDestroyOnLoad(root);
            }
            else
            {
                // The root outlived its manager (destroyed with the
                // component alone): the root takes a new one.
                s_Root = root;
                root.AddComponent<SoundManager>();
            }
            return s_Instance;
        }
    }

    // A manager that goes leaves the place to the next one.
    void OnDestroy()
    {
        if (ReferenceEquals(s_Instance, this))
            s_Instance = null;
    }

    // Creating a sound: null when effects are muted (for an effect) or the
    // name is taken.
    GameObject CreateSound(string name, AudioClip clip, bool loop, bool isMusic)
    {
        if (soundsMuted && !isMusic)
            return null;
        if (sounds.ContainsKey(name))
            return null;
        GameObject sound = new GameObject(name);
        sound.transform.parent = gameObject.transform;
        DontDestroyOnLoad(sound);
        AudioSource source = (AudioSource)sound.AddComponent("AudioSource");
        source.clip = clip;
        source.loop = loop;
        SoundMarker marker = (SoundMarker)sound.AddComponent("SoundMarker");
        marker.isMusic = isMusic ? 1 : 0;
        if (isMusic && musicMuted)
            source.mute = true;
        sounds[name] = sound;
        return sound;
    }

    // A one-shot without a clip would never end, keeping its name taken.
    static bool RefusesClip(string name, AudioClip clip)
    {
        if (clip != null)
            return false;
        Debug.LogWarning("SoundManager: no clip to play once as \"" + name + "\"");
        return true;
    }

    static GameObject PlayOneShot(string name, AudioClip clip)
    {
        if (RefusesClip(name, clip))
            return null;
        SoundManager manager = Instance;
        GameObject sound = manager.CreateSound(name, clip, false, false);
        if (sound != null)
            manager.StartCoroutine(manager.DestroyWhenFinished(name, sound));
        return sound;
    }

    static AudioClip RandomClip(AudioClip[] clips)
    {
        if (clips.Length == 0)
            return null;
        return clips[VexelEngine.Random.Range(0, clips.Length)];
    }

    public static void PlayOnce(string name, AudioClip clip)
    {
        PlayOneShot(name, clip);
    }

    public static void PlayRandomOnce(string name, AudioClip[] clips)
    {
        if (clips.Length == 0)
            return;
        PlayOneShot(name, RandomClip(clips));
    }

    public static void PlayOnceAt(string name, AudioClip clip, Vector3 position)
    {
        GameObject sound = PlayOneShot(name, clip);
        if (sound != null)
            sound.transform.position = position;
    }

    public static void PlayRandomOnceAt(string name, AudioClip[] clips, Vector3 position)
    {
        if (clips.Length == 0)
            return;
        PlayOnceAt(name, RandomClip(clips), position);
    }

    public static void PlayOnceAttached(string name, AudioClip clip, Transform target)
    {
        GameObject sound = PlayOneShot(name, clip);
        if (sound != null)
            Attach(sound, target);
    }

    public static void PlayRandomOnceAttached(string name, AudioClip[] clips, Transform target)
    {
        if (clips.Length == 0)
            return;
        PlayOnceAttached(name, RandomClip(clips), target);
    }

    static void Attach(GameObject sound, Transform target)
    {
        sound.transform.position = target.position;
        sound.transform.parent = target;
    }

    public static void PlayLoop(string name, AudioClip clip)
    {
        Instance.CreateSound(name, clip, true, false);
    }

    public static void PlayLoopAt(string name, AudioClip clip, Vector3 position)
    {
        GameObject sound = Instance.CreateSound(name, clip, true, false);
        if (sound != null)
            sound.transform.position = position;
    }

    public static void PlayLoopAttached(string name, AudioClip clip, Transform target)
    {
        GameObject sound = Instance.CreateSound(name, clip, true, false);
        if (sound != null)
            Attach(sound, target);
    }

    // The fourth flag has no effect.
    public static void PlayMusic(string name, AudioClip clip, bool loop, bool flag)
    {
        Instance.CreateSound(name, clip, loop, true);
    }

    public static void PlayMusic(string name, AudioClip clip, bool loop)
    {
        PlayMusic(name, clip, loop, false);
    }

    public static bool HasSound(string name)
    {
        return Instance.sounds.ContainsKey(name);
    }

    public static AudioSource GetAudioSource(string name)
    {
        SoundManager manager = Instance;
        if (manager == null || manager.gameObject == null)
            return null;
        GameObject sound = manager.sounds[name] as GameObject;
        if (sound == null)
            return null;
        return (AudioSource)sound.GetComponent("AudioSource");
    }

    public static void StopSound(string name)
    {
        SoundManager manager = Instance;
        if (!manager.sounds.ContainsKey(name))
            return;
        GameObject sound = manager.sounds[name] as GameObject;
        if (sound != null)
            Destroy(sound);
        manager.sounds.Remove(name);
        // Its fades go with it: a fade left behind would fade and stop the
        // next sound of that name.
        manager.fades.RemoveAll(delegate(SoundFade f) { return f.name == name; });
    }

    public static void FadeOutAndStop(string name)
    {
        FadeOutAndStop(name, 0f);
    }

    public static void FadeOutAndStop(string name, float duration)
    {
        AudioSource source = GetAudioSource(name);
        if (source == null)
            return;
        SoundFade fade = new SoundFade();
        fade.name = name;
        fade.startVolume = source.volume;
        fade.duration = duration;
        fade.remaining = duration;
        Instance.fades.Add(fade);
    }

    public static void SetVolume(string name, float volume)
    {
        SoundManager manager = Instance;
        AudioSource source = GetAudioSource(name);
        if (source == null)
            return;
        SoundMarker marker = (SoundMarker)source.gameObject.GetComponent("SoundMarker");
        bool effect = marker == null || marker.isMusic == 0;
        source.volume = effect && manager.soundsMuted ? 0f : volume;
    }

    public static void SetMute(string name, bool flag)
    {
        AudioSource source = GetAudioSource(name);
        if (source != null)
            source.mute = flag;
    }

    public static void MuteSounds()
    {
        SoundManager manager = Instance;
        manager.soundsMuted = true;
        manager.muteChanged = true;
    }

    public static void UnmuteSounds()
    {
        SoundManager manager = Instance;
        manager.soundsMuted = false;
        manager.muteChanged = true;
    }

    public static void MuteMusic()
    {
        SoundManager manager = Instance;
        manager.musicMuted = true;
        manager.muteChanged = true;
    }

    public static void UnmuteMusic()
    {
        SoundManager manager = Instance;
        manager.musicMuted = false;
        manager.muteChanged = true;
    }

    public static bool SoundsMuted()
    {
        return Instance.soundsMuted;
    }

    public static bool MusicMuted()
    {
        return Instance.musicMuted;
    }

    void Update()
    {
        if (sounds == null)
            return;
        if (muteChanged)
        {
            foreach (object value in sounds.Values)
            {
                GameObject sound = value as GameObject;
                if (sound != null)
                    StartCoroutine(ApplyMute(sound));
            }
            muteChanged = false;
        }
        for (int i = 0; i < fades.Count; i++)
        {
            SoundFade fade = fades[i];
            AudioSource source = GetAudioSource(fade.name);
            if (source == null)
            {
                // Its sound is gone: nothing left to fade.
                fades.RemoveAt(i);
                i--;
                continue;
            }
            fade.remaining = Mathf.Max(0f, fade.remaining - Time.deltaTime);
            // A fade without duration is silent at once (0/0 would be NaN).
            source.volume = fade.duration > 0f ? fade.startVolume * fade.remaining / fade.duration : 0f;
            if (fade.remaining == 0f)
            {
                StopSound(fade.name);
                fades.Remove(fade);
                break;
            }
        }
    }

    // Removes a one-shot when its clip has played; only that one-shot: when
    // it was stopped earlier, its name may belong to a newer sound by now.
    IEnumerator DestroyWhenFinished(string name, GameObject sound)
    {
        AudioSource source = (AudioSource)sound.GetComponent("AudioSource");
        if (source == null || source.clip == null)
            yield break;
        yield return new WaitForSeconds(source.clip.length);
        if (ReferenceEquals(sounds[name], sound))
            StopSound(name);
    }

    // Applies the mute switches to a sound one frame after they changed.
    IEnumerator ApplyMute(GameObject sound)
    {
        yield return 0;
        if (sound == null)
            yield break;
        SoundMarker marker = (SoundMarker)sound.GetComponent("SoundMarker");
        AudioSource source = (AudioSource)sound.GetComponent("AudioSource");
        if (marker.isMusic == 0)
            source.mute = soundsMuted;
        else if (marker.isMusic == 1)
            source.mute = musicMuted;
    }
}
