using VexelEngine;

// The game's sounds on the plug-in layer's sound manager.
public class EngineSounds : IGameSounds
{
    public bool soundsMuted { get { return SoundManager.SoundsMuted(); } }
    public void PlayOnce(string name, AudioClip clip) { SoundManager.PlayOnce(name, clip); }
    public void PlayRandomOnce(string name, AudioClip[] clips) { SoundManager.PlayRandomOnce(name, clips); }
    public void PlayRandomOnceAt(string name, AudioClip[] clips, Vector3 position) { SoundManager.PlayRandomOnceAt(name, clips, position); }
    public void PlayRandomOnceAttached(string name, AudioClip[] clips, Transform parent) { SoundManager.PlayRandomOnceAttached(name, clips, parent); }
    public void PlayOnceAttached(string name, AudioClip clip, Transform parent) { SoundManager.PlayOnceAttached(name, clip, parent); }
    public void PlayLoopAttached(string name, AudioClip clip, Transform parent) { SoundManager.PlayLoopAttached(name, clip, parent); }
    public void PlayMusic(string name, AudioClip clip, bool loop) { SoundManager.PlayMusic(name, clip, loop); }
    public bool HasSound(string name) { return SoundManager.HasSound(name); }
    public AudioSource GetAudioSource(string name) { return SoundManager.GetAudioSource(name); }
    public void FadeOutAndStop(string name) { SoundManager.FadeOutAndStop(name); }
}
