using System;
using System.Collections;
using System.Text;
using VexelEngine;

namespace VexelTests
{
    public static class Journal
    {
        static StringBuilder s_Text = new StringBuilder();

        public static void Add(string entry)
        {
            if (s_Text.Length > 0)
                s_Text.Append(',');
            s_Text.Append(entry);
        }

        public static string Take()
        {
            string text = s_Text.ToString();
            s_Text.Length = 0;
            return text;
        }
    }

    public class Target : MonoBehaviour
    {
        [RPC]
        void Hit(int damage, NetworkMessageInfo info)
        {
            Journal.Add("Hit " + damage + " from " + info.sender + " at " + info.timestamp + " " + info.networkView);
        }

        [RPC]
        void Info(NetworkMessageInfo info) { Journal.Add("Info " + info.sender); }

        [RPC]
        void Mixed(bool b, float f, string s, Vector3 v, Quaternion q, NetworkPlayer p, NetworkViewID id, byte[] bytes)
        {
            Journal.Add("Mixed " + b + " " + f + " " + (s == null ? "null" : s) + " " + v.x + "/" + v.z + " " + q.w + " " + p + " " + id + " " + bytes.Length);
        }

        [RPC]
        void Wide(double d) { Journal.Add("Wide"); }

        [RPC]
        void Pair(string first, string second, byte[] bytes)
        {
            Journal.Add("Pair " + first + " " + second + " " + bytes.Length);
        }

        [RPC]
        void Twice() { Journal.Add("Target.Twice"); }

        [RPC]
        IEnumerator Later()
        {
            Journal.Add("Later begins");
            yield return null;
            Journal.Add("Later resumes");
        }

        void Unmarked() { Journal.Add("Unmarked"); }
    }

    public class Thrower : MonoBehaviour
    {
        [RPC]
        void Twice() { Journal.Add("Thrower.Twice"); throw new InvalidOperationException("first fails"); }

        void Hit(int damage) { Journal.Add("Thrower.Hit"); }
    }

    public class Second : MonoBehaviour
    {
        [RPC]
        void Twice() { Journal.Add("Second.Twice"); }

        [RPC]
        void Hit(int damage, NetworkMessageInfo info) { Journal.Add("Second.Hit"); }
    }
}

namespace VexelTests
{
    // A script observed by a view packs one int; it also keeps the stream,
    // which must be useless once the call is over.
    public class Packer : MonoBehaviour
    {
        public int value = 41;
        static BitStream s_Kept;

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            stream.Serialize(ref value);
            s_Kept = stream;
            Journal.Add((stream.isWriting ? "wrote " : "read ") + value);
        }

        public static string UseKept()
        {
            try
            {
                int x = 0;
                s_Kept.Serialize(ref x);
                return "no exception";
            }
            catch (Exception e)
            {
                return e.Message;
            }
        }
    }
}

namespace VexelTests
{
    // A script that packs the byte kinds: one byte and a block of four.
    public class BytePacker : MonoBehaviour
    {
        public byte tag = 200;
        public byte[] block = new byte[] { 1, 2, 3, 4 };

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            stream.Serialize(ref tag);
            stream.Serialize(block);
            Journal.Add((stream.isWriting ? "wrote " : "read ") + tag + " " + string.Join(",", Array.ConvertAll(block, b => b.ToString())));
        }
    }
}
