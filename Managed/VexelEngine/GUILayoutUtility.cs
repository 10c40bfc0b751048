using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace VexelEngine
{
    // One sizing request of a layout control.
    public sealed class GUILayoutOption
    {
        internal enum Type
        {
            fixedWidth = 0,
            fixedHeight = 1,
            minWidth = 2,
            maxWidth = 3,
            minHeight = 4,
            maxHeight = 5,
            stretchWidth = 6,
            stretchHeight = 7,
            alignStart = 8,
            alignMiddle = 9,
            alignEnd = 10,
            alignJustify = 11,
            equalSize = 12,
            spacing = 13,
        }

        internal Type type;
        internal object value;

        internal GUILayoutOption(Type type, object value)
        {
            this.type = type;
            this.value = value;
        }
    }

    // One leaf of the layout tree: measured bounds, stretch counts and the
    // rectangle placed for it.
    internal class GUILayoutEntry
    {
        internal GUIStyle m_Style = GUIStyle.none;
        public float minWidth;
        public float maxWidth;
        public float minHeight;
        public float maxHeight;
        public Rect rect = new Rect(0, 0, 0, 0);
        public int stretchWidth;
        public int stretchHeight;
        internal static int indent;
        // Set on the plain entries and groups the layout calls make: only
        // those are taken again from the last layout event's tree (see
        // GUILayoutEntryList.spare).
        internal const byte kNotReused = 0, kReusedEntry = 1, kReusedGroup = 2;
        internal byte reuseKind;

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            if (style == null)
                style = GUIStyle.none;
            this.style = style;
        }

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, GUILayoutOption[] options)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            if (style == null)
                style = GUIStyle.none;
            this.style = style;
            ApplyOptions(options);
        }

        // Puts a plain entry in the state its constructor gives it.
        internal void Reuse(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, GUILayoutOption[] options)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            rect = default(Rect);
            if (style == null)
                style = GUIStyle.none;
            // What the style setter and ApplyOptions do for a plain entry.
            SetStretchFrom(style);
            m_Style = style;
            if (options != null)
            {
                if (options.Length != 0)
                    ApplyEntryOptions(options);
                else
                    ApplyOptionBounds();
            }
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        protected void SetStretchFrom(GUIStyle style)
        {
            stretchWidth = style.fixedWidth == 0 && style.stretchWidth ? 1 : 0;
            stretchHeight = style.fixedHeight == 0 && style.stretchHeight ? 1 : 0;
        }

        public GUIStyle style
        {
            get { return m_Style; }
            set { m_Style = value; ApplyStyleSettings(value); }
        }

        // A group's own margin (the layout sets it), null for other entries.
        // Not virtual: the layout walks read it for every entry.
        internal EdgeOffsets m_OwnMargin;

        public EdgeOffsets margin
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                EdgeOffsets own = m_OwnMargin;
                if (own != null)
                    return own;
                return m_Style.margin;
            }
        }

        public virtual void CalcWidth()
        {
        }

        public virtual void CalcHeight()
        {
        }

        public virtual void SetHorizontal(float x, float width)
        {
            rect.x = x;
            rect.width = width;
        }

        public virtual void SetVertical(float y, float height)
        {
            rect.y = y;
            rect.height = height;
        }

        protected virtual void ApplyStyleSettings(GUIStyle style)
        {
            SetStretchFrom(style);
            m_Style = style;
        }

        public virtual void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            ApplyEntryOptions(options);
        }

        private void ApplyEntryOptions(GUILayoutOption[] options)
        {
            foreach (GUILayoutOption option in options)
            {
                switch (option.type)
                {
                    case GUILayoutOption.Type.fixedWidth:
                        minWidth = maxWidth = (float)option.value;
                        stretchWidth = 0;
                        break;
                    case GUILayoutOption.Type.fixedHeight:
                        minHeight = maxHeight = (float)option.value;
                        stretchHeight = 0;
                        break;
                    case GUILayoutOption.Type.minWidth:
                        minWidth = (float)option.value;
                        if (maxWidth < minWidth)
                            maxWidth = minWidth;
                        break;
                    case GUILayoutOption.Type.maxWidth:
                        maxWidth = (float)option.value;
                        if (minWidth > maxWidth)
                            minWidth = maxWidth;
                        stretchWidth = 0;
                        break;
                    case GUILayoutOption.Type.minHeight:
                        minHeight = (float)option.value;
                        if (maxHeight < minHeight)
                            maxHeight = minHeight;
                        break;
                    case GUILayoutOption.Type.maxHeight:
                        maxHeight = (float)option.value;
                        if (minHeight > maxHeight)
                            minHeight = maxHeight;
                        stretchHeight = 0;
                        break;
                    case GUILayoutOption.Type.stretchWidth:
                        stretchWidth = (int)option.value;
                        break;
                    case GUILayoutOption.Type.stretchHeight:
                        stretchHeight = (int)option.value;
                        break;
                }
            }
            ApplyOptionBounds();
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal void ApplyOptionBounds()
        {
            if (maxWidth != 0 && maxWidth < minWidth)
                maxWidth = minWidth;
            if (maxHeight != 0 && maxHeight < minHeight)
                maxHeight = minHeight;
        }

        // Math.Max and Math.Min (a NaN first value wins), inlined into the
        // layout walks that call them for every entry.
        // (a != a: a is NaN, without a call.)
#pragma warning disable 1718
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        protected static float Max(float a, float b) { return a > b || a != a ? a : b; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        protected static float Min(float a, float b) { return a < b || a != a ? a : b; }
#pragma warning restore 1718
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        protected static int Max(int a, int b) { return a > b ? a : b; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        protected static int Min(int a, int b) { return a < b ? a : b; }

        protected static string Indentation()
        {
            return new string(' ', indent);
        }

        public override string ToString()
        {
            return Indentation() + String.Format("{1}-{0} (x:{2}-{3}, y:{4}-{5})", style != null ? "'" + style.name + "'" : "<none>", GetType(), rect.x,
                                                 rect.x + rect.width, rect.y, rect.y + rect.height)
                + "   -   W: " + minWidth + "-" + maxWidth + (stretchWidth != 0 ? "+" : "") + ", H: " + minHeight + "-" + maxHeight + (stretchHeight != 0 ? "+" : "");
        }
    }

    // The entries of a group in order: typed, so the walks of every layout
    // pass neither call into the class library nor cast.
    internal sealed class GUILayoutEntryList
    {
        private static readonly GUILayoutEntry[] s_Empty = new GUILayoutEntry[0];
        private GUILayoutEntry[] m_Items = s_Empty;
        private int m_Count;

        // The slots, for walks that read Count entries of them.
        public GUILayoutEntry[] items
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { return m_Items; }
        }

        public int Count
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { return m_Count; }
        }

        public GUILayoutEntry this[int index]
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                if ((uint)index >= (uint)m_Count)
                    throw new ArgumentOutOfRangeException("index");
                return m_Items[index];
            }
        }

        // The entry the last layout event put in the next slot, or null. A
        // layout event builds the same tree as the one before in nearly every
        // frame, so its groups and entries are taken from their old slots
        // rather than made again; an entry stays in one slot of one group, so
        // none is taken twice.
        public GUILayoutEntry spare
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { return m_Count < m_Items.Length ? m_Items[m_Count] : null; }
        }

        // Empties the list, keeping its entries as spares.
        public void Clear()
        {
            m_Count = 0;
        }

        // Adds the spare, already in its slot.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void AddSpare()
        {
            m_Count++;
        }

        public void Add(GUILayoutEntry e)
        {
            if (m_Count == m_Items.Length)
                Array.Resize(ref m_Items, m_Count == 0 ? 4 : m_Count * 2);
            m_Items[m_Count++] = e;
        }
    }

    // The open groups of a layout, innermost on top: typed, so opening and
    // closing a group neither calls into the class library nor casts. Popping
    // or peeking an empty one throws what the class library's stack throws.
    internal sealed class GUILayoutGroupStack
    {
        // A group in a struct: storing it into the array needs no check of
        // the array's element type.
        private struct Slot
        {
            public GUILayoutGroup group;
        }

        private static readonly Stack s_Empty = new Stack();
        private Slot[] m_Items = new Slot[8];
        private int m_Count;

        public int Count { get { return m_Count; } }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public void Push(GUILayoutGroup g)
        {
            if (m_Count == m_Items.Length)
                Array.Resize(ref m_Items, m_Count * 2);
            m_Items[m_Count++].group = g;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public GUILayoutGroup Pop()
        {
            if (m_Count == 0)
                return (GUILayoutGroup)s_Empty.Pop();
            GUILayoutGroup g = m_Items[--m_Count].group;
            m_Items[m_Count].group = null;
            return g;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public GUILayoutGroup Peek()
        {
            if (m_Count == 0)
                return (GUILayoutGroup)s_Empty.Peek();
            return m_Items[m_Count - 1].group;
        }

        public void Clear()
        {
            Array.Clear(m_Items, 0, m_Count);
            m_Count = 0;
        }
    }

    // A horizontal or vertical group of entries.
    internal class GUILayoutGroup : GUILayoutEntry
    {
        // Walked by index: an enumerator would be made for each of the
        // several walks per group per event.
        public GUILayoutEntryList entries = new GUILayoutEntryList();
        public EdgeOffsets m_Margin = new EdgeOffsets();
        public bool isVertical = true;
        public bool resetCoords;
        public float spacing;
        public bool isWindow;
        public int windowID = -1;
        public int cursor;
        protected int stretchableCountX = 100;
        protected int stretchableCountY = 100;
        protected bool userSpecifiedWidth;
        protected bool userSpecifiedHeight;
        protected float childMinWidth = 100;
        protected float childMaxWidth = 100;
        protected float childMinHeight = 100;
        protected float childMaxHeight = 100;

        public GUILayoutGroup() : base(0, 0, 0, 0, GUIStyle.none)
        {
            m_OwnMargin = m_Margin;
        }

        // Puts a plain group in the state its constructor and the given
        // style give it; its old entries stay as spares for the new tree.
        internal void Reuse(GUIStyle style)
        {
            minWidth = 0;
            maxWidth = 0;
            minHeight = 0;
            maxHeight = 0;
            rect = default(Rect);
            entries.Clear();
            isVertical = true;
            resetCoords = false;
            spacing = 0;
            isWindow = false;
            windowID = -1;
            cursor = 0;
            stretchableCountX = 100;
            stretchableCountY = 100;
            userSpecifiedWidth = false;
            userSpecifiedHeight = false;
            childMinWidth = 100;
            childMaxWidth = 100;
            childMinHeight = 100;
            childMaxHeight = 100;
            // What the style setter does for a plain group.
            m_Style = style;
            SetStretchFrom(style);
            CopyStyleMargin(style);
        }

        // A plain group for the next slot: the spare there, or a new one.
        internal GUILayoutGroup NextPlainGroup(GUIStyle style)
        {
            GUILayoutEntry spare = entries.spare;
            if (spare != null && spare.reuseKind == kReusedGroup)
            {
                GUILayoutGroup g = (GUILayoutGroup)spare;
                g.Reuse(style);
                return g;
            }
            return NewPlainGroup(style);
        }

        internal static GUILayoutGroup NewPlainGroup(GUIStyle style)
        {
            GUILayoutGroup g = new GUILayoutGroup();
            g.reuseKind = kReusedGroup;
            g.style = style;
            return g;
        }

        // Adds the group NextPlainGroup gave.
        internal void AddPlainGroup(GUILayoutGroup g)
        {
            if (entries.spare == g)
                entries.AddSpare();
            else
                entries.Add(g);
        }

        // Adds a plain entry: the spare in the next slot, or a new one.
        internal void AddEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, GUILayoutOption[] options)
        {
            GUILayoutEntry spare = entries.spare;
            if (spare != null && spare.reuseKind == kReusedEntry)
            {
                spare.Reuse(minWidth, maxWidth, minHeight, maxHeight, style, options);
                entries.AddSpare();
                return;
            }
            GUILayoutEntry e = new GUILayoutEntry(minWidth, maxWidth, minHeight, maxHeight, style, options);
            e.reuseKind = kReusedEntry;
            entries.Add(e);
        }

        public override void ApplyOptions(GUILayoutOption[] options)
        {
            base.ApplyOptions(options);
            foreach (GUILayoutOption option in options)
            {
                switch (option.type)
                {
                    case GUILayoutOption.Type.fixedWidth:
                    case GUILayoutOption.Type.minWidth:
                    case GUILayoutOption.Type.maxWidth:
                        userSpecifiedHeight = true;
                        break;
                    case GUILayoutOption.Type.fixedHeight:
                    case GUILayoutOption.Type.minHeight:
                    case GUILayoutOption.Type.maxHeight:
                        userSpecifiedWidth = true;
                        break;
                    case GUILayoutOption.Type.spacing:
                        spacing = (int)option.value;
                        break;
                }
            }
        }

        protected override void ApplyStyleSettings(GUIStyle style)
        {
            base.ApplyStyleSettings(style);
            CopyStyleMargin(style);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private void CopyStyleMargin(GUIStyle style)
        {
            EdgeOffsets m = style.margin;
            m_Margin.left = m.left;
            m_Margin.right = m.right;
            m_Margin.top = m.top;
            m_Margin.bottom = m.bottom;
        }

        public void ResetCursor()
        {
            cursor = 0;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public GUILayoutEntry GetNext()
        {
            int next = cursor;
            if (next < entries.Count)
            {
                cursor = next + 1;
                return entries.items[next];
            }
            return NoNextEntry();
        }

        private GUILayoutEntry NoNextEntry()
        {
            throw new ArgumentException("Getting control " + cursor + "'s position in a group with only " + entries.Count + " controls when doing " +
                                        Event.current.rawType);
        }

        public void Add(GUILayoutEntry e)
        {
            entries.Add(e);
        }

#pragma warning disable 1718 // (a != a: a is NaN, without a call)
        // The walks below read each entry's fields directly and place plain
        // entries without calls: a plain entry measures nothing itself and
        // only takes its rectangle. Mathf.Lerp and Mathf.Round are written
        // out, each float rounded where the call rounded it (at the call's
        // arguments and return).

        public override void CalcWidth()
        {
            int count = entries.Count;
            if (count == 0)
            {
                maxWidth = minWidth = style.padding.horizontal;
                return;
            }
            GUILayoutEntry[] items = entries.items;
            GUIStyle space = GUILayoutUtility.spaceStyleStorage;
            float childMin = 0;
            float childMax = 0;
            int leftMarginMin = 0;
            int rightMarginMin = 0;
            int stretchable = 0;
            bool first = true;
            if (isVertical)
            {
                for (int entryIndex = 0; entryIndex < count; ++entryIndex)
                {
                    GUILayoutEntry e = items[entryIndex];
                    if (e.reuseKind != kReusedEntry)
                        e.CalcWidth();
                    if (e.m_Style != space)
                    {
                        EdgeOffsets m = e.margin;
                        int left = m.left, right = m.right;
                        if (!first)
                        {
                            if (left < leftMarginMin)
                                leftMarginMin = left;
                            if (right < rightMarginMin)
                                rightMarginMin = right;
                        }
                        else
                        {
                            leftMarginMin = left;
                            rightMarginMin = right;
                            first = false;
                        }
                        // Max(a, childMin): a NaN a wins.
                        float a = e.minWidth + (left + right);
                        if (a > childMin || a != a)
                            childMin = a;
                        a = e.maxWidth + (left + right);
                        if (a > childMax || a != a)
                            childMax = a;
                    }
                    stretchable += e.stretchWidth;
                }
                childMinWidth = childMin - (leftMarginMin + rightMarginMin);
                childMaxWidth = childMax - (leftMarginMin + rightMarginMin);
            }
            else
            {
                int lastMargin = 0;
                float spacing = this.spacing;
                for (int entryIndex = 0; entryIndex < count; ++entryIndex)
                {
                    GUILayoutEntry e = items[entryIndex];
                    if (e.reuseKind != kReusedEntry)
                        e.CalcWidth();
                    if (e.m_Style != space)
                    {
                        EdgeOffsets m = e.margin;
                        int left = m.left;
                        int margin;
                        if (!first)
                            margin = lastMargin > left ? lastMargin : left;
                        else
                        {
                            margin = 0;
                            first = false;
                        }
                        childMin += e.minWidth + spacing + margin;
                        childMax += e.maxWidth + spacing + margin;
                        lastMargin = m.right;
                    }
                    else
                    {
                        childMin += e.minWidth;
                        childMax += e.maxWidth;
                    }
                    stretchable += e.stretchWidth;
                }
                childMinWidth = childMin - spacing;
                childMaxWidth = childMax - spacing;
                leftMarginMin = items[0].margin.left;
                rightMarginMin = lastMargin;
            }
            stretchableCountX = stretchable;
            float leftPadding, rightPadding;
            if (style != GUIStyle.none || userSpecifiedWidth)
            {
                leftPadding = Max(style.padding.left, leftMarginMin);
                rightPadding = Max(style.padding.right, rightMarginMin);
            }
            else
            {
                m_Margin.left = leftMarginMin;
                m_Margin.right = rightMarginMin;
                leftPadding = rightPadding = 0;
            }
            // Max(minWidth, sum), Max(maxWidth, minWidth): a NaN first value stays.
            float sum = childMinWidth + leftPadding + rightPadding;
            if (!(minWidth > sum || minWidth != minWidth))
                minWidth = sum;
            if (maxWidth == 0)
            {
                stretchWidth += stretchableCountX + (style.stretchWidth ? 1 : 0);
                maxWidth = childMaxWidth + leftPadding + rightPadding;
            }
            else
                stretchWidth = 0;
            if (!(maxWidth > minWidth || maxWidth != maxWidth))
                maxWidth = minWidth;
            if (style.fixedWidth != 0)
            {
                maxWidth = minWidth = style.fixedWidth;
                stretchWidth = 0;
            }
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static void PlaceHorizontally(GUILayoutEntry e, float x, float width)
        {
            if (e.reuseKind == kReusedEntry)
            {
                e.rect.x = x;
                e.rect.width = width;
            }
            else
                e.SetHorizontal(x, width);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static void PlaceVertically(GUILayoutEntry e, float y, float height)
        {
            if (e.reuseKind == kReusedEntry)
            {
                e.rect.y = y;
                e.rect.height = height;
            }
            else
                e.SetVertical(y, height);
        }

        public override void SetHorizontal(float x, float width)
        {
            rect.x = x;
            rect.width = width;
            if (resetCoords)
                x = 0;
            EdgeOffsets padding = style.padding;
            int count = entries.Count;
            GUILayoutEntry[] items = entries.items;
            if (isVertical)
            {
                if (style != GUIStyle.none)
                {
                    for (int entryIndex = 0; entryIndex < count; ++entryIndex)
                    {
                        GUILayoutEntry e = items[entryIndex];
                        EdgeOffsets m = e.margin;
                        float left = Max(m.left, padding.left);
                        float thisX = x + left;
                        float thisWidth = width - Max(m.right, padding.right) - left;
                        if (e.stretchWidth == 0)
                        {
                            if (thisWidth < e.minWidth)
                                thisWidth = e.minWidth;
                            else if (thisWidth > e.maxWidth)
                                thisWidth = e.maxWidth;
                        }
                        PlaceHorizontally(e, thisX, thisWidth);
                    }
                }
                else
                {
                    EdgeOffsets own = m_Margin;
                    float thisX = x - own.left;
                    float thisWidth = width + (own.left + own.right);
                    for (int entryIndex = 0; entryIndex < count; ++entryIndex)
                    {
                        GUILayoutEntry e = items[entryIndex];
                        EdgeOffsets m = e.margin;
                        float entryX = thisX + m.left;
                        float entryWidth = thisWidth - (m.left + m.right);
                        if (e.stretchWidth == 0)
                        {
                            if (entryWidth < e.minWidth)
                                entryWidth = e.minWidth;
                            else if (entryWidth > e.maxWidth)
                                entryWidth = e.maxWidth;
                        }
                        PlaceHorizontally(e, entryX, entryWidth);
                    }
                }
            }
            else
            {
                if (style != GUIStyle.none)
                {
                    float leftPadding = padding.left;
                    float rightPadding = padding.right;
                    if (count != 0)
                    {
                        leftPadding = Max(leftPadding, items[0].margin.left);
                        rightPadding = Max(rightPadding, items[count - 1].margin.right);
                    }
                    x += leftPadding;
                    width -= rightPadding + leftPadding;
                }
                float spacing = this.spacing;
                float widthToDistribute = width - spacing * (count - 1);
                float t = 0;
                if (childMinWidth != childMaxWidth)
                {
                    t = (widthToDistribute - childMinWidth) / (childMaxWidth - childMinWidth);
                    if (t < 0)
                        t = 0;
                    else if (t > 1)
                        t = 1;
                }
                float perItemStretch = 0;
                if (widthToDistribute > childMaxWidth && stretchableCountX > 0)
                    perItemStretch = (widthToDistribute - childMaxWidth) / stretchableCountX;
                GUIStyle space = GUILayoutUtility.spaceStyleStorage;
                int lastMargin = 0;
                bool first = true;
                for (int entryIndex = 0; entryIndex < count; ++entryIndex)
                {
                    GUILayoutEntry e = items[entryIndex];
                    // Mathf.Lerp: t is already within 0 and 1 (or NaN).
                    float thisWidth = e.minWidth + (e.maxWidth - e.minWidth) * t;
                    thisWidth += perItemStretch * e.stretchWidth;
                    if (e.m_Style != space)
                    {
                        EdgeOffsets m = e.margin;
                        int thisMargin = m.left;
                        if (first)
                        {
                            thisMargin = 0;
                            first = false;
                        }
                        int gap = lastMargin > thisMargin ? lastMargin : thisMargin;
                        x += gap;
                        lastMargin = m.right;
                    }
                    PlaceHorizontally(e, (float)Math.Round(x), (float)Math.Round(thisWidth));
                    x += thisWidth + spacing;
                }
            }
        }

        public override void CalcHeight()
        {
            int count = entries.Count;
            if (count == 0)
            {
                maxHeight = minHeight = style.padding.vertical;
                return;
            }
            GUILayoutEntry[] items = entries.items;
            GUIStyle space = GUILayoutUtility.spaceStyleStorage;
            float childMin = 0;
            float childMax = 0;
            int topMarginMin = 0;
            int bottomMarginMin = 0;
            int stretchable = 0;
            bool first = true;
            if (isVertical)
            {
                int lastMargin = 0;
                float spacing = this.spacing;
                for (int entryIndex = 0; entryIndex < count; ++entryIndex)
                {
                    GUILayoutEntry e = items[entryIndex];
                    if (e.reuseKind != kReusedEntry)
                        e.CalcHeight();
                    if (e.m_Style != space)
                    {
                        EdgeOffsets m = e.margin;
                        int top = m.top;
                        int margin;
                        if (!first)
                            margin = lastMargin > top ? lastMargin : top;
                        else
                        {
                            margin = 0;
                            first = false;
                        }
                        childMin += e.minHeight + spacing + margin;
                        childMax += e.maxHeight + spacing + margin;
                        lastMargin = m.bottom;
                    }
                    else
                    {
                        childMin += e.minHeight;
                        childMax += e.maxHeight;
                    }
                    stretchable += e.stretchHeight;
                }
                childMinHeight = childMin - spacing;
                childMaxHeight = childMax - spacing;
                topMarginMin = items[0].margin.top;
                bottomMarginMin = lastMargin;
            }
            else
            {
                for (int entryIndex = 0; entryIndex < count; ++entryIndex)
                {
                    GUILayoutEntry e = items[entryIndex];
                    if (e.reuseKind != kReusedEntry)
                        e.CalcHeight();
                    if (e.m_Style != space)
                    {
                        EdgeOffsets m = e.margin;
                        int top = m.top, bottom = m.bottom;
                        if (!first)
                        {
                            if (top < topMarginMin)
                                topMarginMin = top;
                            if (bottom < bottomMarginMin)
                                bottomMarginMin = bottom;
                        }
                        else
                        {
                            topMarginMin = top;
                            bottomMarginMin = bottom;
                            first = false;
                        }
                        // Max(a, childMin): a NaN a wins.
                        float a = e.minHeight;
                        if (a > childMin || a != a)
                            childMin = a;
                        a = e.maxHeight;
                        if (a > childMax || a != a)
                            childMax = a;
                    }
                    stretchable += e.stretchHeight;
                }
                childMinHeight = childMin;
                childMaxHeight = childMax;
            }
            stretchableCountY = stretchable;
            float topPadding, bottomPadding;
            if (style != GUIStyle.none || userSpecifiedHeight)
            {
                topPadding = Max(style.padding.top, topMarginMin);
                bottomPadding = Max(style.padding.bottom, bottomMarginMin);
            }
            else
            {
                m_Margin.top = topMarginMin;
                m_Margin.bottom = bottomMarginMin;
                topPadding = bottomPadding = 0;
            }
            // Max(minHeight, sum), Max(maxHeight, minHeight): a NaN first value stays.
            float sum = childMinHeight + topPadding + bottomPadding;
            if (!(minHeight > sum || minHeight != minHeight))
                minHeight = sum;
            if (maxHeight == 0)
            {
                stretchHeight += stretchableCountY + (style.stretchHeight ? 1 : 0);
                maxHeight = childMaxHeight + topPadding + bottomPadding;
            }
            else
                stretchHeight = 0;
            if (!(maxHeight > minHeight || maxHeight != maxHeight))
                maxHeight = minHeight;
            if (style.fixedHeight != 0)
            {
                maxHeight = minHeight = style.fixedHeight;
                stretchHeight = 0;
            }
        }

        public override void SetVertical(float y, float height)
        {
            rect.y = y;
            rect.height = height;
            int count = entries.Count;
            if (count == 0)
                return;
            if (resetCoords)
                y = 0;
            EdgeOffsets padding = style.padding;
            GUILayoutEntry[] items = entries.items;
            if (isVertical)
            {
                if (style != GUIStyle.none)
                {
                    float topPadding = padding.top;
                    float bottomPadding = padding.bottom;
                    topPadding = Max(topPadding, items[0].margin.top);
                    bottomPadding = Max(bottomPadding, items[count - 1].margin.bottom);
                    y += topPadding;
                    height -= bottomPadding + topPadding;
                }
                float spacing = this.spacing;
                float heightToDistribute = height - spacing * (count - 1);
                float t = 0;
                if (childMinHeight != childMaxHeight)
                {
                    t = (heightToDistribute - childMinHeight) / (childMaxHeight - childMinHeight);
                    if (t < 0)
                        t = 0;
                    else if (t > 1)
                        t = 1;
                }
                float perItemStretch = 0;
                if (heightToDistribute > childMaxHeight && stretchableCountY > 0)
                    perItemStretch = (heightToDistribute - childMaxHeight) / stretchableCountY;
                GUIStyle space = GUILayoutUtility.spaceStyleStorage;
                int lastMargin = 0;
                bool first = true;
                for (int entryIndex = 0; entryIndex < count; ++entryIndex)
                {
                    GUILayoutEntry e = items[entryIndex];
                    // Mathf.Lerp: t is already within 0 and 1 (or NaN).
                    float thisHeight = e.minHeight + (e.maxHeight - e.minHeight) * t;
                    thisHeight += perItemStretch * e.stretchHeight;
                    if (e.m_Style != space)
                    {
                        EdgeOffsets m = e.margin;
                        int thisMargin = m.top;
                        if (first)
                        {
                            thisMargin = 0;
                            first = false;
                        }
                        int gap = lastMargin > thisMargin ? lastMargin : thisMargin;
                        y += gap;
                        lastMargin = m.bottom;
                    }
                    PlaceVertically(e, (float)Math.Round(y), (float)Math.Round(thisHeight));
                    y += thisHeight + spacing;
                }
            }
            else
            {
                if (style != GUIStyle.none)
                {
                    for (int entryIndex = 0; entryIndex < count; ++entryIndex)
                    {
                        GUILayoutEntry e = items[entryIndex];
                        EdgeOffsets m = e.margin;
                        float top = Max(m.top, padding.top);
                        float thisY = y + top;
                        float thisHeight = height - Max(m.bottom, padding.bottom) - top;
                        if (e.stretchHeight == 0)
                        {
                            if (thisHeight < e.minHeight)
                                thisHeight = e.minHeight;
                            else if (thisHeight > e.maxHeight)
                                thisHeight = e.maxHeight;
                        }
                        PlaceVertically(e, thisY, thisHeight);
                    }
                }
                else
                {
                    EdgeOffsets own = m_Margin;
                    float thisY = y - own.top;
                    float thisHeight = height + (own.top + own.bottom);
                    for (int entryIndex = 0; entryIndex < count; ++entryIndex)
                    {
                        GUILayoutEntry e = items[entryIndex];
                        EdgeOffsets m = e.margin;
                        float entryY = thisY + m.top;
                        float entryHeight = thisHeight - (m.top + m.bottom);
                        if (e.stretchHeight == 0)
                        {
                            if (entryHeight < e.minHeight)
                                entryHeight = e.minHeight;
                            else if (entryHeight > e.maxHeight)
                                entryHeight = e.maxHeight;
                        }
                        PlaceVertically(e, entryY, entryHeight);
                    }
                }
            }
        }

#pragma warning restore 1718

        public override string ToString()
        {
            string str = "";
            string space = Indentation();
            str += space + base.ToString() + " Margins: " + childMinHeight + " {\n";
            indent += 4;
            for (int entryIndex = 0; entryIndex < entries.Count; ++entryIndex)
                str += entries[entryIndex].ToString() + "\n";
            str += space + "}";
            indent -= 4;
            return str;
        }
    }

    // A group whose content may scroll.
    internal sealed class GUIScrollGroup : GUILayoutGroup
    {
        public GUIStyle horizontalScrollbar;
        public GUIStyle verticalScrollbar;
        public float calcMinWidth;
        public float calcMaxWidth;
        public float calcMinHeight;
        public float calcMaxHeight;
        public float clientWidth;
        public float clientHeight;
        public bool allowHorizontalScroll = true;
        public bool needsHorizontalScrollbar;
        public bool needsVerticalScrollbar;

        public GUIScrollGroup()
        {
        }

        public override void CalcWidth()
        {
            float rememberedMin = minWidth;
            float rememberedMax = maxWidth;
            if (allowHorizontalScroll)
            {
                minWidth = 0;
                maxWidth = 0;
            }
            base.CalcWidth();
            calcMinWidth = minWidth;
            calcMaxWidth = maxWidth;
            if (minWidth > 32)
                minWidth = 32;
            if (allowHorizontalScroll)
            {
                if (rememberedMin != 0)
                    minWidth = rememberedMin;
                if (rememberedMax != 0)
                {
                    maxWidth = rememberedMax;
                    stretchWidth = 0;
                }
            }
        }

        public override void SetHorizontal(float x, float width)
        {
            float cw = needsVerticalScrollbar ? width - verticalScrollbar.fixedWidth - verticalScrollbar.margin.left : width;
            if (allowHorizontalScroll && cw < calcMinWidth)
            {
                needsHorizontalScrollbar = true;
                minWidth = calcMinWidth;
                maxWidth = calcMaxWidth;
                base.SetHorizontal(x, calcMinWidth);
                rect.width = width;
                clientWidth = calcMinWidth;
            }
            else
            {
                needsHorizontalScrollbar = false;
                if (allowHorizontalScroll)
                {
                    minWidth = calcMinWidth;
                    maxWidth = calcMaxWidth;
                }
                base.SetHorizontal(x, cw);
                rect.width = width;
                clientWidth = cw;
            }
        }

        public override void CalcHeight()
        {
            float rememberedMin = minHeight;
            float rememberedMax = maxHeight;
            minHeight = 0;
            maxHeight = 0;
            base.CalcHeight();
            calcMinHeight = minHeight;
            calcMaxHeight = maxHeight;
            if (needsHorizontalScrollbar)
            {
                float scrollHeight = horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                minHeight += scrollHeight;
                maxHeight += scrollHeight;
            }
            if (minHeight > 32)
                minHeight = 32;
            if (rememberedMin != 0)
                minHeight = rememberedMin;
            if (rememberedMax != 0)
            {
                maxHeight = rememberedMax;
                stretchHeight = 0;
            }
        }

        public override void SetVertical(float y, float height)
        {
            float ch = height;
            if (needsHorizontalScrollbar)
                ch -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
            if (ch < calcMinHeight)
            {
                if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
                {
                    clientWidth = rect.width - verticalScrollbar.fixedWidth - verticalScrollbar.margin.left;
                    if (clientWidth < calcMinWidth)
                        clientWidth = calcMinWidth;
                    float outsideWidth = rect.width;
                    SetHorizontal(rect.x, clientWidth);
                    CalcHeight();
                    rect.width = outsideWidth;
                }
                float origMinHeight = minHeight, origMaxHeight = maxHeight;
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
                base.SetVertical(y, calcMinHeight);
                minHeight = origMinHeight;
                maxHeight = origMaxHeight;
                rect.height = height;
                clientHeight = calcMinHeight;
            }
            else
            {
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
                base.SetVertical(y, ch);
                rect.height = height;
                clientHeight = ch;
            }
        }
    }

    // A leaf whose height follows the width the horizontal pass gives it.
    internal sealed class GUIWordWrapSizer : GUILayoutEntry
    {
        private GUIContent content;
        private float forcedMinHeight;
        private float forcedMaxHeight;

        public GUIWordWrapSizer(GUIStyle style, GUIContent content, GUILayoutOption[] options) : base(0, 0, 0, 0, style)
        {
            this.content = new GUIContent(content);
            ApplyOptions(options);
            forcedMinHeight = minHeight;
            forcedMaxHeight = maxHeight;
        }

        public override void CalcWidth()
        {
            if (minWidth == 0 || maxWidth == 0)
            {
                float min, max;
                style.CalcMinMaxWidth(content, out min, out max);
                if (minWidth == 0)
                    minWidth = min;
                if (maxWidth == 0)
                    maxWidth = max;
            }
        }

        public override void CalcHeight()
        {
            if (forcedMinHeight == 0 || forcedMaxHeight == 0)
            {
                float height = style.CalcHeight(content, rect.width);
                minHeight = forcedMinHeight != 0 ? forcedMinHeight : height;
                maxHeight = forcedMaxHeight != 0 ? forcedMaxHeight : height;
            }
        }
    }

    // The automatic layout: the layout event records entries, the later
    // events of the frame read the placed rectangles back in the same order.
    public sealed class GUILayoutUtility
    {
        internal sealed class LayoutCache
        {
            internal GUILayoutGroup topLevel = new GUILayoutGroup();
            internal GUILayoutGroupStack layoutGroups = new GUILayoutGroupStack();
            internal GUILayoutGroup windows = new GUILayoutGroup();

            internal LayoutCache()
            {
                layoutGroups.Push(topLevel);
            }
        }

        internal static Hashtable storedLayouts = new Hashtable();
        internal static Hashtable storedWindows = new Hashtable();
        internal static LayoutCache current = new LayoutCache();
        private static Rect kDummyRect = new Rect(0, 0, 1, 1);
        internal static GUIStyle spaceStyleStorage;

        internal static LayoutCache SelectIDList(int instanceID, bool isWindow)
        {
            Hashtable store = isWindow ? storedWindows : storedLayouts;
            LayoutCache cache = (LayoutCache)store[instanceID];
            if (cache == null)
            {
                cache = new LayoutCache();
                store[instanceID] = cache;
            }
            current.topLevel = cache.topLevel;
            current.layoutGroups = cache.layoutGroups;
            current.windows = cache.windows;
            return cache;
        }

        internal static void Begin(int instanceID)
        {
            LayoutCache cache = SelectIDList(instanceID, false);
            if (Event.current.type == EventType.Layout)
            {
                current.topLevel = cache.topLevel = ReusedTopGroup(cache.topLevel, GUIStyle.none);
                current.layoutGroups.Clear();
                current.layoutGroups.Push(current.topLevel);
                current.windows = cache.windows = ReusedTopGroup(cache.windows, GUIStyle.none);
            }
            else
            {
                current.topLevel = cache.topLevel;
                current.layoutGroups = cache.layoutGroups;
                current.windows = cache.windows;
            }
        }

        // A cache's tree is rebuilt at every layout event: its old top group
        // is taken again with its entries as spares.
        private static GUILayoutGroup ReusedTopGroup(GUILayoutGroup old, GUIStyle style)
        {
            if (old.reuseKind == GUILayoutEntry.kReusedGroup)
            {
                old.Reuse(style);
                return old;
            }
            return GUILayoutGroup.NewPlainGroup(style);
        }

        internal static void BeginWindow(int windowID, GUIStyle style, GUILayoutOption[] options)
        {
            LayoutCache cache = SelectIDList(windowID, true);
            if (Event.current.type == EventType.Layout)
            {
                current.topLevel = cache.topLevel = ReusedTopGroup(cache.topLevel, style);
                current.topLevel.windowID = windowID;
                if (options != null)
                    current.topLevel.ApplyOptions(options);
                current.layoutGroups.Clear();
                current.layoutGroups.Push(current.topLevel);
                current.windows = cache.windows = ReusedTopGroup(cache.windows, GUIStyle.none);
            }
            else
            {
                current.topLevel = cache.topLevel;
                current.layoutGroups = cache.layoutGroups;
                current.windows = cache.windows;
            }
        }

        internal static void Layout()
        {
            if (Event.current.type == EventType.Layout)
                DoLayout();
        }

        internal static void DoLayout()
        {
            if (current.topLevel.windowID == -1)
            {
                current.topLevel.CalcWidth();
                current.topLevel.SetHorizontal(0, Math.Min(Screen.width, current.topLevel.maxWidth));
                current.topLevel.CalcHeight();
                current.topLevel.SetVertical(0, Math.Min(Screen.height, current.topLevel.maxHeight));
            }
            else
                LayoutSingleGroup(current.topLevel);
            LayoutFreeGroup(current.windows);
        }

        internal static void LayoutFreeGroup(GUILayoutGroup toplevel)
        {
            for (int entryIndex = 0; entryIndex < toplevel.entries.Count; ++entryIndex)
                LayoutSingleGroup((GUILayoutGroup)toplevel.entries[entryIndex]);
            toplevel.ResetCursor();
        }

        internal static void LayoutSingleGroup(GUILayoutGroup group)
        {
            if (!group.isWindow)
            {
                float minWidth = group.minWidth;
                float maxWidth = group.maxWidth;
                group.CalcWidth();
                group.SetHorizontal(group.rect.x, Mathf.Clamp(group.maxWidth, minWidth, maxWidth));
                float minHeight = group.minHeight;
                float maxHeight = group.maxHeight;
                group.CalcHeight();
                group.SetVertical(group.rect.y, Mathf.Clamp(group.maxHeight, minHeight, maxHeight));
            }
            else
            {
                GUI.LayoutWindowGroup(group);
            }
        }

        internal static GUILayoutGroup CreateGUILayoutGroupInstanceOfType(Type layoutType)
        {
            // The plain group, by far the most common, is made without
            // reflection.
            if (layoutType == typeof(GUILayoutGroup))
                return new GUILayoutGroup();
            if (!typeof(GUILayoutGroup).IsAssignableFrom(layoutType))
                throw new ArgumentException("CreateGUILayoutGroupInstanceOfType can only be called with a layout group type");
            return (GUILayoutGroup)Activator.CreateInstance(layoutType);
        }

        internal static GUILayoutGroup BeginLayoutGroup(GUIStyle style, GUILayoutOption[] options, Type layoutType)
        {
            if (layoutType == typeof(GUILayoutGroup))
                return BeginPlainGroup(style, options);
            GUILayoutGroup g;
            EventType type = Event.current.type;
            if (type == EventType.Layout || type == EventType.Used)
            {
                g = CreateGUILayoutGroupInstanceOfType(layoutType);
                g.style = style;
                if (options != null)
                    g.ApplyOptions(options);
                current.topLevel.Add(g);
            }
            else
                g = NextGroup();
            current.layoutGroups.Push(g);
            current.topLevel = g;
            return g;
        }

        // BeginLayoutGroup of a plain group, as the GUILayout groups make.
        internal static GUILayoutGroup BeginPlainGroup(GUIStyle style, GUILayoutOption[] options)
        {
            GUILayoutGroup g;
            LayoutCache cache = current;
            EventType type = Event.current.type;
            if (type == EventType.Layout || type == EventType.Used)
            {
                GUILayoutGroup parent = cache.topLevel;
                g = parent.NextPlainGroup(style);
                if (options != null)
                {
                    // ApplyOptions of no options only checks the bounds.
                    if (options.Length != 0)
                        g.ApplyOptions(options);
                    else
                        g.ApplyOptionBounds();
                }
                parent.AddPlainGroup(g);
            }
            else
                g = NextGroup();
            cache.layoutGroups.Push(g);
            cache.topLevel = g;
            return g;
        }

        private static GUILayoutGroup NextGroup()
        {
            GUILayoutGroup g = current.topLevel.GetNext() as GUILayoutGroup;
            if (g == null)
                throw new ArgumentException("GUILayout: Mismatched LayoutGroup." + Event.current.type);
            g.ResetCursor();
            return g;
        }

        internal static void EndLayoutGroup()
        {
            LayoutCache cache = current;
            cache.layoutGroups.Pop();
            cache.topLevel = cache.layoutGroups.Peek();
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Rect GetRect(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoGetRect(content, style, options);
        }

        private static Rect DoGetRect(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            GUIUtility.CheckOnGUI();
            switch (Event.current.type)
            {
                case EventType.Layout:
                    if (style.heightDependsOnWidth)
                        current.topLevel.Add(new GUIWordWrapSizer(style, content, options));
                    else
                    {
                        Vector2 size = style.CalcSize(content);
                        current.topLevel.AddEntry(size.x, size.x, size.y, size.y, style, options);
                    }
                    return kDummyRect;
                case EventType.Used:
                    return kDummyRect;
                default:
                    return current.topLevel.GetNext().rect;
            }
        }

        public static Rect GetRect(float width, float height, GUIStyle style, params GUILayoutOption[] options)
        {
            return DoGetRect(width, width, height, height, style, options);
        }

        private static Rect DoGetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, GUILayoutOption[] options)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    current.topLevel.AddEntry(minWidth, maxWidth, minHeight, maxHeight, style, options);
                    return kDummyRect;
                case EventType.Used:
                    return kDummyRect;
                default:
                    return current.topLevel.GetNext().rect;
            }
        }

        internal static GUIStyle spaceStyle
        {
            get
            {
                if (spaceStyleStorage == null)
                    spaceStyleStorage = new GUIStyle();
                spaceStyleStorage.stretchWidth = false;
                return spaceStyleStorage;
            }
        }
    }
}
