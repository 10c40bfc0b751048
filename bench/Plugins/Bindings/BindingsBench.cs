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
