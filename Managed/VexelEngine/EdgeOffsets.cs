using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VexelEngine
{
    // The four integer margins of a GUI style.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public sealed class EdgeOffsets
    {
        [SerializeField]
        private int m_Left;
        [SerializeField]
        private int m_Right;
        [SerializeField]
        private int m_Top;
        [SerializeField]
        private int m_Bottom;
        // The owning style's apply-to-cache operation, set by the style that
        // owns this record; null for a free-standing record.
        [NonSerialized]
        internal Action m_ApplyToOwnerCache;

        public EdgeOffsets()
        {
        }

        public int left { get { return m_Left; } set { m_Left = value; ApplyToOwner(); } }
        public int right { get { return m_Right; } set { m_Right = value; ApplyToOwner(); } }
        public int top { get { return m_Top; } set { m_Top = value; ApplyToOwner(); } }
        public int bottom { get { return m_Bottom; } set { m_Bottom = value; ApplyToOwner(); } }

        public int horizontal { get { return m_Left + m_Right; } }
        public int vertical { get { return m_Top + m_Bottom; } }

        public Rect Add(Rect rect)
        {
            return new Rect(rect.x - m_Left, rect.y - m_Top, rect.width + m_Left + m_Right, rect.height + m_Top + m_Bottom);
        }

        public Rect Remove(Rect rect)
        {
            return new Rect(rect.x + m_Left, rect.y + m_Top, rect.width - m_Left - m_Right, rect.height - m_Top - m_Bottom);
        }

        public override string ToString()
        {
            return String.Format("EdgeOffsets (l:{0} r:{1} t:{2} b:{3})", new object[] { m_Left, m_Right, m_Top, m_Bottom });
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private void ApplyToOwner()
        {
            if (m_ApplyToOwnerCache != null)
                m_ApplyToOwnerCache();
        }
    }
}
