using System.Collections.Generic;

// What an item of the kit's intrusive lists carries: its own two links, so
// adding and removing allocate nothing.
public interface ILinkedListItem<T>
{
    T prev { get; set; }
    T next { get; set; }
}

// Wraps an object that carries no links of its own.
public class LinkedListItemContainer<T> : ILinkedListItem<LinkedListItemContainer<T>>
{
    public T data;
    protected LinkedListItemContainer<T> m_Prev;
    protected LinkedListItemContainer<T> m_Next;

    public LinkedListItemContainer(T data)
    {
        this.data = data;
    }

    public LinkedListItemContainer<T> prev { get { return m_Prev; } set { m_Prev = value; } }
    public LinkedListItemContainer<T> next { get { return m_Next; } set { m_Next = value; } }
}

// A walk over a list that survives removals: the list moves an iterator off
// an item it unlinks. Iterators are pooled by their list.
public class LinkedListIterator<T> where T : class, ILinkedListItem<T>
{
    protected T current;
    protected LumoLinkedList<T> list;
    // Set when the list removed the head this iterator stood on: the next
    // step lands on the new head.
    protected bool beforeHead;

    public T Current { get { return current; } set { current = value; beforeHead = false; } }

    internal void StandBeforeHead()
    {
        current = null;
        beforeHead = true;
    }

    // True when there is nothing to walk.
    public bool Begin(LumoLinkedList<T> list)
    {
        this.list = list;
        beforeHead = false;
        current = list.Head;
        return current == null;
    }

    public void End()
    {
        if (list != null)
            list.End(this);
    }

    public bool Done { get { return current == null && !beforeHead; } }

    private void Step()
    {
        if (beforeHead)
        {
            beforeHead = false;
            current = list.Head;
        }
        else if (current != null)
        {
            current = current.next;
        }
    }

    // A walk that runs off the end hands the iterator back by itself.
    public bool Next()
    {
        Step();
        if (current == null)
        {
            End();
            return false;
        }
        return true;
    }

    public bool NextNoRemove()
    {
        Step();
        return current != null;
    }
}

// The kit's intrusive doubly linked list: items are added at the front.
public class LumoLinkedList<T> where T : class, ILinkedListItem<T>
{
    protected List<LinkedListIterator<T>> activeIterators = new List<LinkedListIterator<T>>();
    protected List<LinkedListIterator<T>> freeIterators = new List<LinkedListIterator<T>>();
    protected T head;
    protected T cursor;
    protected T cursorNext;
    protected int count;

    public int Count { get { return count; } }
    public bool Empty { get { return head == null; } }
    public T Head { get { return head; } }
    public T Current { get { return cursor; } set { cursor = value; } }

    public LinkedListIterator<T> Begin()
    {
        LinkedListIterator<T> it;
        if (freeIterators.Count > 0)
        {
            it = freeIterators[freeIterators.Count - 1];
            freeIterators.RemoveAt(freeIterators.Count - 1);
        }
        else
        {
            it = new LinkedListIterator<T>();
        }
        activeIterators.Add(it);
        it.Begin(this);
        return it;
    }

    public void End(LinkedListIterator<T> it)
    {
        if (activeIterators.Remove(it))
            freeIterators.Add(it);
    }

    public void Add(T item)
    {
        if (head != null)
        {
            item.next = head;
            head.prev = item;
        }
        head = item;
        ++count;
    }

    // Only the head or an item with a previous link belongs to a list: an
    // item removed before, or one of another list, is left alone (a second
    // removal must not unlink or count anything).
    public void Remove(T item)
    {
        if (head == null || item == null)
            return;
        // The same reference needs no virtual Equals (which, for an engine
        // object, asks the engine).
        if (ReferenceEquals(head, item) || head.Equals(item))
        {
            T newHead = item.next;
            head = newHead;
            if (newHead != null)
                newHead.prev = null;
            // An iterator on the removed head goes on with the new head as
            // its next item, like one on any other removed item.
            for (int i = 0; i < activeIterators.Count; ++i)
            {
                if (activeIterators[i].Current == item)
                    activeIterators[i].StandBeforeHead();
            }
        }
        else
        {
            T before = item.prev;
            if (before == null || !ReferenceEquals(before.next, item))
                return;
            for (int i = 0; i < activeIterators.Count; ++i)
            {
                if (activeIterators[i].Current == item)
                    activeIterators[i].Current = before;
            }
            T after = item.next;
            before.next = after;
            if (after != null)
                after.prev = before;
        }
        item.next = null;
        item.prev = null;
        --count;
    }

    public void Clear()
    {
        if (head == null)
            return;
        T item = head;
        head = null;
        while (item != null)
        {
            T following = item.next;
            item.prev = null;
            item.next = null;
            item = following;
        }
        cursor = null;
        count = 0;
    }

    public bool Rewind()
    {
        cursor = head;
        if (cursor != null)
        {
            cursorNext = cursor.next;
            return true;
        }
        cursorNext = null;
        return false;
    }

    public bool MoveNext()
    {
        cursor = cursorNext;
        if (cursor != null)
            cursorNext = cursor.next;
        return cursor != null;
    }
}
