using System;
using VexelEngine;

namespace AudioLevelTests
{
    // Logs what scripts see of a playing source, one line a frame, and
    // tries the calls that must raise or must not.
    public class AudioCheck : MonoBehaviour
    {
        int frame;

        void Update()
        {
            AudioSource source = audio;
            Debug.Log("Audio: time " + source.time.ToString("F4"));
            if (frame++ != 0)
                return;
            Debug.Log("Audio: length " + source.clip.length.ToString("F4"));
            source.volume = 1.5f;
            Debug.Log("Audio: volume " + source.volume.ToString("F2"));
            source.pitch = 1.0f;
            source.loop = true;
            source.mute = false;
            source.PlayOneShot(null);
            source.PlayOneShot(source.clip, 0.5f);
            Debug.Log("Audio: one-shots played");

            AudioSource none = null;
            try
            {
                Debug.Log("Audio: null volume " + none.volume);
            }
            catch (NullReferenceException)
            {
                Debug.Log("Audio: null volume raises");
            }

            AudioSource spare = GameObject.Find("Spare").GetComponent<AudioSource>();
            DestroyImmediate(spare);
            spare.PlayOneShot(null);
            Debug.Log("Audio: null clip on a destroyed source raises nothing");
            try
            {
                spare.volume = 0.5f;
                Debug.Log("Audio: destroyed volume did not raise");
            }
            catch (NullReferenceException)
            {
                Debug.Log("Audio: destroyed volume raises");
            }
        }
    }
}
