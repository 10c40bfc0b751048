#pragma once
#include <cstddef>

class IntrusiveList;

// A link embedded in the object it lists. A node in no list has null links.
class IntrusiveListNode
{
public:
    IntrusiveListNode() : m_Previous(nullptr), m_Next(nullptr), m_Owner(nullptr) {}
    explicit IntrusiveListNode(void* owner) : m_Previous(nullptr), m_Next(nullptr), m_Owner(owner) {}
    ~IntrusiveListNode() { RemoveFromList(); }
    IntrusiveListNode(const IntrusiveListNode&) = delete;
    IntrusiveListNode& operator=(const IntrusiveListNode&) = delete;

    bool IsInList() const { return m_Previous != nullptr; }

    void RemoveFromList()
    {
        if (m_Previous == nullptr)
            return;
        m_Previous->m_Next = m_Next;
        m_Next->m_Previous = m_Previous;
        m_Previous = m_Next = nullptr;
    }

    // Links node just before this one, taking it out of any list first.
    void InsertBefore(IntrusiveListNode& node)
    {
        if (&node == this)
            return;
        node.RemoveFromList();
        node.m_Previous = m_Previous;
        node.m_Next = this;
        m_Previous->m_Next = &node;
        m_Previous = &node;
    }

    IntrusiveListNode* GetPrevious() const { return m_Previous; }
    IntrusiveListNode* GetNext() const { return m_Next; }
    void* GetOwner() const { return m_Owner; }
    void SetOwner(void* owner) { m_Owner = owner; }
    template<class T> T* GetData() const { return static_cast<T*>(m_Owner); }

private:
    friend class IntrusiveList;
    IntrusiveListNode* m_Previous;
    IntrusiveListNode* m_Next;
    void* m_Owner;
};

// Circular doubly linked list through a head node. It never allocates.
class IntrusiveList
{
public:
    IntrusiveList() { m_Root.m_Previous = m_Root.m_Next = &m_Root; }
    ~IntrusiveList() { Clear(); }
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;

    bool empty() const { return m_Root.m_Next == &m_Root; }
    IntrusiveListNode* front() const { return empty() ? nullptr : m_Root.m_Next; }
    IntrusiveListNode* back() const { return empty() ? nullptr : m_Root.m_Previous; }
    // The end marker of a walk: node != list.end().
    const IntrusiveListNode* end() const { return &m_Root; }

    void Clear()
    {
        IntrusiveListNode* node = m_Root.m_Next;
        while (node != &m_Root)
        {
            IntrusiveListNode* next = node->m_Next;
            node->m_Previous = node->m_Next = nullptr;
            node = next;
        }
        m_Root.m_Previous = m_Root.m_Next = &m_Root;
    }

    void PushBack(IntrusiveListNode& node) { m_Root.InsertBefore(node); }

    void Append(IntrusiveList& other)
    {
        while (!other.empty())
            PushBack(*other.m_Root.m_Next);
    }

    void Swap(IntrusiveList& other)
    {
        IntrusiveListNode* myFirst = m_Root.m_Next;
        IntrusiveListNode* myLast = m_Root.m_Previous;
        IntrusiveListNode* otherFirst = other.m_Root.m_Next;
        IntrusiveListNode* otherLast = other.m_Root.m_Previous;
        bool mineEmpty = myFirst == &m_Root;
        bool otherEmpty = otherFirst == &other.m_Root;

        if (otherEmpty)
            m_Root.m_Previous = m_Root.m_Next = &m_Root;
        else
        {
            m_Root.m_Next = otherFirst;
            m_Root.m_Previous = otherLast;
            otherFirst->m_Previous = &m_Root;
            otherLast->m_Next = &m_Root;
        }
        if (mineEmpty)
            other.m_Root.m_Previous = other.m_Root.m_Next = &other.m_Root;
        else
        {
            other.m_Root.m_Next = myFirst;
            other.m_Root.m_Previous = myLast;
            myFirst->m_Previous = &other.m_Root;
            myLast->m_Next = &other.m_Root;
        }
    }

    size_t Count() const
    {
        size_t n = 0;
        for (const IntrusiveListNode* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            ++n;
        return n;
    }

    // Visits every node while the visit may unlink or link nodes: the nodes
    // wait in a private list and go back to this one just before their
    // visit. A node removed before its turn is not visited; nodes added
    // during the walk are not visited in this walk.
    template<class Visitor>
    void SafeIterate(Visitor&& visit)
    {
        IntrusiveList pending;
        pending.Swap(*this);
        while (!pending.empty())
        {
            IntrusiveListNode& node = *pending.m_Root.m_Next;
            PushBack(node);
            visit(node);
        }
    }

private:
    IntrusiveListNode m_Root;
};
