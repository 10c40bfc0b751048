using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

// The running tweens' tables, newest first: a list the entry points insert
// at the front of and each tween takes its own table out of when it ends.
// Each table's place is kept beside it, so that inserting at the front and
// taking a table out cost the same however many tweens run (a plain list
// shifted every table on both, and n tweens ending in one frame took n²
// steps). Read by index it walks from the nearest of its two ends and the
// place read last, so reading it in order is as cheap as a plain list's.
public class TweenTableList : IList<Hashtable>
{
    sealed class Node
    {
        public Hashtable table;
        public Node newer;
        public Node older;
    }

    // Where a table stands (its newest entry) and how often it is listed:
    // a caller may launch one table twice.
    sealed class Place
    {
        public Node newest;
        public int count;
    }

    sealed class SameTable : IEqualityComparer<Hashtable>
    {
        public bool Equals(Hashtable a, Hashtable b)
        {
            return ReferenceEquals(a, b);
        }

        public int GetHashCode(Hashtable t)
        {
            return RuntimeHelpers.GetHashCode(t);
        }
    }

    Node m_Newest;
    Node m_Oldest;
    int m_Count;
    int m_Version;
    readonly Dictionary<Hashtable, Place> m_Places = new Dictionary<Hashtable, Place>(new SameTable());
    // The node read last by index and its index (-1: none).
    Node m_CursorNode;
    int m_CursorIndex = -1;

    public int Count
    {
        get { return m_Count; }
    }

    public bool IsReadOnly
    {
        get { return false; }
    }

    public Hashtable this[int index]
    {
        get { return NodeAt(index).table; }
        set
        {
            Node node = NodeAt(index);
            Forget(node);
            node.table = value;
            Remember(node);
            m_Version++;
        }
    }

    Node NodeAt(int index)
    {
        if (index < 0 || index >= m_Count)
            throw new ArgumentOutOfRangeException("index");
        Node node;
        int at;
        int fromOldest = m_Count - 1 - index;
        if (index <= fromOldest)
        {
            node = m_Newest;
            at = 0;
        }
        else
        {
            node = m_Oldest;
            at = m_Count - 1;
        }
        if (m_CursorIndex >= 0 && Math.Abs(m_CursorIndex - index) < Math.Abs(at - index))
        {
            node = m_CursorNode;
            at = m_CursorIndex;
        }
        while (at < index)
        {
            node = node.older;
            at++;
        }
        while (at > index)
        {
            node = node.newer;
            at--;
        }
        m_CursorNode = node;
        m_CursorIndex = index;
        return node;
    }

    // Whether a is newer than b (both listed).
    static bool Newer(Node a, Node b)
    {
        for (Node n = b.newer; n != null; n = n.newer)
            if (n == a)
                return true;
        return false;
    }

    void Remember(Node node)
    {
        if (node.table == null)
            return;
        Place place;
        if (!m_Places.TryGetValue(node.table, out place))
        {
            place = new Place();
            place.newest = node;
            m_Places.Add(node.table, place);
        }
        else if (node.newer == null || Newer(node, place.newest))
        {
            place.newest = node;
        }
        place.count++;
    }

    void Forget(Node node)
    {
        if (node.table == null)
            return;
        Place place;
        if (!m_Places.TryGetValue(node.table, out place))
            return;
        if (--place.count == 0)
        {
            m_Places.Remove(node.table);
            return;
        }
        if (place.newest != node)
            return;
        // The table is listed again further on (a table launched twice).
        for (Node n = node.older; n != null; n = n.older)
        {
            if (ReferenceEquals(n.table, node.table))
            {
                place.newest = n;
                return;
            }
        }
    }

    void LinkBefore(Node node, Node older)
    {
        node.older = older;
        node.newer = older != null ? older.newer : m_Oldest;
        if (node.newer != null)
            node.newer.older = node;
        else
            m_Newest = node;
        if (older != null)
            older.newer = node;
        else
            m_Oldest = node;
        m_Count++;
    }

    void Unlink(Node node)
    {
        if (node.newer != null)
            node.newer.older = node.older;
        else
            m_Newest = node.older;
        if (node.older != null)
            node.older.newer = node.newer;
        else
            m_Oldest = node.newer;
        m_Count--;
        m_CursorNode = null;
        m_CursorIndex = -1;
        m_Version++;
    }

    public void Insert(int index, Hashtable table)
    {
        if (index < 0 || index > m_Count)
            throw new ArgumentOutOfRangeException("index");
        Node node = new Node();
        node.table = table;
        LinkBefore(node, index == m_Count ? null : NodeAt(index));
        Remember(node);
        if (m_CursorIndex >= index)
            m_CursorIndex++;
        m_Version++;
    }

    // Listed last: the oldest place, as a plain list adds at its end.
    public void Add(Hashtable table)
    {
        Insert(m_Count, table);
    }

    public bool Contains(Hashtable table)
    {
        return table != null ? m_Places.ContainsKey(table) : IndexOf(null) >= 0;
    }

    public int IndexOf(Hashtable table)
    {
        int i = 0;
        for (Node n = m_Newest; n != null; n = n.older, i++)
            if (ReferenceEquals(n.table, table))
                return i;
        return -1;
    }

    // Takes out the table's newest entry, as a plain list's Remove takes
    // the first.
    public bool Remove(Hashtable table)
    {
        Node node = null;
        if (table != null)
        {
            Place place;
            if (m_Places.TryGetValue(table, out place))
                node = place.newest;
        }
        else
        {
            for (Node n = m_Newest; n != null && node == null; n = n.older)
                if (n.table == null)
                    node = n;
        }
        if (node == null)
            return false;
        Forget(node);
        Unlink(node);
        return true;
    }

    public void RemoveAt(int index)
    {
        Node node = NodeAt(index);
        Forget(node);
        Unlink(node);
    }

    // Takes out every table the test holds for, in one walk.
    public int RemoveAll(Predicate<Hashtable> match)
    {
        int removed = 0;
        Node n = m_Newest;
        while (n != null)
        {
            Node older = n.older;
            if (match(n.table))
            {
                Forget(n);
                Unlink(n);
                removed++;
            }
            n = older;
        }
        return removed;
    }

    public void Clear()
    {
        m_Newest = m_Oldest = null;
        m_Count = 0;
        m_Places.Clear();
        m_CursorNode = null;
        m_CursorIndex = -1;
        m_Version++;
    }

    public void CopyTo(Hashtable[] array, int arrayIndex)
    {
        for (Node n = m_Newest; n != null; n = n.older)
            array[arrayIndex++] = n.table;
    }

    public Enumerator GetEnumerator()
    {
        return new Enumerator(this);
    }

    IEnumerator<Hashtable> IEnumerable<Hashtable>.GetEnumerator()
    {
        return GetEnumerator();
    }

    IEnumerator IEnumerable.GetEnumerator()
    {
        return GetEnumerator();
    }

    // Newest to oldest; a change to the list while it walks is an error,
    // as with a plain list.
    public struct Enumerator : IEnumerator<Hashtable>
    {
        readonly TweenTableList m_List;
        readonly int m_Version;
        Node m_Next;
        Hashtable m_Current;

        internal Enumerator(TweenTableList list)
        {
            m_List = list;
            m_Version = list.m_Version;
            m_Next = list.m_Newest;
            m_Current = null;
        }

        public Hashtable Current
        {
            get { return m_Current; }
        }

        object IEnumerator.Current
        {
            get { return m_Current; }
        }

        public bool MoveNext()
        {
            if (m_Version != m_List.m_Version)
                throw new InvalidOperationException("The running tweens' list changed while it was walked.");
            if (m_Next == null)
            {
                m_Current = null;
                return false;
            }
            m_Current = m_Next.table;
            m_Next = m_Next.older;
            return true;
        }

        public void Reset()
        {
            m_Next = m_List.m_Newest;
            m_Current = null;
        }

        public void Dispose()
        {
        }
    }
}
