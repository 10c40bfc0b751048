using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // What draws a game object: whether it draws and with which materials,
    // shared or a copy of its own.
    public class Renderer : Component
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern Material sharedMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern Material[] sharedMaterials { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern Material[] materials { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern Bounds bounds { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
