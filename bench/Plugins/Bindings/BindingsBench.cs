using System;
using System.Collections;
using System.Text;

namespace BindingsBench
{
    // The game service's answer to a score query of 100 scores, as the
    // native side writes it, decoded by the plug-ins' JSON codec.
    public static class JsonBench
    {
        static string s_Answer;

        public static string Prepare()
        {
            StringBuilder text = new StringBuilder("[");
            for (int i = 0; i < 100; i++)
            {
                if (i > 0)
                    text.Append(',');
                text.AppendFormat("{{\"category\":\"runs\",\"date\":{0}.250000,\"formattedValue\":\"{1}\",\"playerId\":\"local:player{2}\"," +
                                  "\"rank\":{3},\"value\":{1},\"alias\":\"Player \\u00e9{2}\",\"isFriend\":false}}",
                                  1262304000 + i * 3600, 100000 - i * 37, i, i + 1);
            }
            s_Answer = text.Append(']').ToString();
            return s_Answer;
        }

        public static int Decode()
        {
            ArrayList scores = (ArrayList)JsonCodec.Decode(s_Answer);
            return scores.Count;
        }

        public static long BytesPerCall(int calls)
        {
            System.Reflection.MethodInfo counter = typeof(GC).GetMethod("GetAllocatedBytesForCurrentThread");
            if (counter == null)
                return -1;
            Func<long> allocated = (Func<long>)Delegate.CreateDelegate(typeof(Func<long>), counter);
            Decode();
            long before = allocated();
            for (int i = 0; i < calls; ++i)
                Decode();
            return (allocated() - before) / calls;
        }
    }
}

namespace BindingsBench
{
    // What the sound bench is given by its level: a clip and a ready source.
    public class BenchSounds : VexelEngine.MonoBehaviour
    {
        public VexelEngine.AudioClip blip;
    }

    // Named one-shots through the sound manager against PlayOneShot on a
    // source that is already there, 64 a call.
    public static class SoundBench
    {
        static VexelEngine.AudioClip s_Clip;
        static VexelEngine.AudioSource s_Source;
        static string[] s_Names;
        static int s_Round;

        public static void Prepare()
        {
            BenchSounds sounds = (BenchSounds)VexelEngine.Object.FindObjectOfType(typeof(BenchSounds));
            s_Clip = sounds.blip;
            s_Source = (VexelEngine.AudioSource)sounds.GetComponent("AudioSource");
            s_Names = new string[64 * 32];
            for (int i = 0; i < s_Names.Length; i++)
                s_Names[i] = "shot " + i;
            SoundManager.Instance.ToString();
        }

        // The names cycle over 32 calls, longer than a clip lasts in frames,
        // so every one-shot is made anew.
        public static void NamedOneShots()
        {
            int first = (s_Round++ % 32) * 64;
            for (int i = 0; i < 64; i++)
                SoundManager.PlayOnce(s_Names[first + i], s_Clip);
        }

        public static void RawOneShots()
        {
            for (int i = 0; i < 64; i++)
                s_Source.PlayOneShot(s_Clip);
        }

        public static long BytesPerCall(string path, int calls)
        {
            System.Reflection.MethodInfo counter = typeof(GC).GetMethod("GetAllocatedBytesForCurrentThread");
            if (counter == null)
                return -1;
            Func<long> allocated = (Func<long>)Delegate.CreateDelegate(typeof(Func<long>), counter);
            Action run = (Action)Delegate.CreateDelegate(typeof(Action), typeof(SoundBench).GetMethod(path));
            long before = allocated();
            for (int i = 0; i < calls; ++i)
                run();
            return (allocated() - before) / calls;
        }
    }
}
