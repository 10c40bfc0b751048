using System;
using System.Runtime.CompilerServices;

namespace VexelEngine
{
    public sealed class Resources
    {
        // The first object stored under the path (any case) that is of the
        // type, or the first such component of a game object stored there;
        // null when there is none. A null type throws.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object Load(string path, Type type);
    }
}
