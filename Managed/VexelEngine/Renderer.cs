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

        public Material[] sharedMaterials
        {
            get { return MaterialList(false); }
        }

        public Material[] materials
        {
            get { return MaterialList(true); }
        }

        // The length of the last material list made. A list is made here (the
        // runtime's own allocation is far cheaper than the engine asking the
        // runtime for one) and the engine fills it when the renderer has that
        // many slots; otherwise it is made again at the count the engine gives.
        private int m_MaterialListLength;

        private Material[] MaterialList(bool own)
        {
            Material[] list = new Material[m_MaterialListLength];
            int count = Internal_FillMaterials(this, list, own);
            if (count != list.Length)
            {
                m_MaterialListLength = count;
                list = new Material[count];
                Internal_FillMaterials(this, list, own);
            }
            return list;
        }

        // Fills the list with the materials of the slots (the renderer's own
        // copies when own) if it has one element a slot; the slot count.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_FillMaterials(Renderer self, Material[] list, bool own);

        public extern Bounds bounds { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
