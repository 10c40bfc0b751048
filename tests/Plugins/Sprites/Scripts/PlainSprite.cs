using System;
using VexelEngine;

namespace SpriteChecks
{
    // The least concrete sprite: no states, no natural size.
    public class PlainSprite : SpriteRoot
    {
        public override void SetState(int index)
        {
        }

        public override int GetStateIndex(string stateName)
        {
            return -1;
        }

        public override Vector2 GetDefaultPixelSize(Func<string, string> idToPath, Func<string, Type, object> loadAsset)
        {
            return Vector2.zero;
        }
    }

    public class ListNode : ILinkedListItem<ListNode>
    {
        public string label;
        private ListNode m_Prev, m_Next;

        public ListNode(string label)
        {
            this.label = label;
        }

        public ListNode prev { get { return m_Prev; } set { m_Prev = value; } }
        public ListNode next { get { return m_Next; } set { m_Next = value; } }
    }
}

namespace SpriteChecks
{
    // An own-mesh quad of a game's own that counts what reaches its PushColor.
    public class CountingQuad : OwnMeshQuad
    {
        public int pushes;
        public Color last;

        public override void PushColor(Color color)
        {
            ++pushes;
            last = color;
            base.PushColor(color);
        }
    }
}
