#include "Runtime/Dynamics/Kit/KitBroadphase.h"
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <algorithm>

// ---------------------------------------------------------------------------
// KitTreeBalancer

void KitTreeBalancer::AfterMove(btDbvt& tree, const btDbvtNode* leaf)
{
    // A balanced tree of n leaves is ceil(log2 n) deep; a leaf may sink a few
    // levels below that before the walks cost more than a rebuild now and
    // then (each rebuild touches every node once).
    const int leaves = tree.m_leaves;
    if (leaves < 16)
        return;
    int balanced = 0;
    while ((1 << balanced) < leaves)
        ++balanced;
    const int limit = balanced + 6;
    // Boxes piled on one spot (a list's entries made where their prefab
    // stands) sink a level with each one added whatever the tree: rebuilding
    // at most once per quarter of the leaves in moves keeps the rebuilds'
    // share of a move's cost bounded.
    if (m_Moves < leaves / 4)
    {
        ++m_Moves;
        return;
    }
    int depth = 0;
    for (const btDbvtNode* n = leaf->parent; n != nullptr && depth <= limit; n = n->parent)
        ++depth;
    if (depth > limit)
    {
        Rebuild(tree);
        m_Moves = 0;
    }
}

void KitTreeBalancer::Rebuild(btDbvt& tree)
{
    if (tree.m_root == nullptr || tree.m_root->isleaf())
        return;
    m_Leaves.clear();
    m_Inner.clear();
    m_Stack.clear();
    m_Stack.push_back(tree.m_root);
    while (!m_Stack.empty())
    {
        const btDbvtNode* n = m_Stack.back();
        m_Stack.pop_back();
        if (n->isleaf())
        {
            m_Leaves.push_back(const_cast<btDbvtNode*>(n));
            continue;
        }
        m_Inner.push_back(const_cast<btDbvtNode*>(n));
        m_Stack.push_back(n->childs[1]);
        m_Stack.push_back(n->childs[0]);
    }
    btDbvtNode* root = Build(m_Leaves.data(), int(m_Leaves.size()));
    root->parent = nullptr;
    tree.m_root = root;
}

// Halves the leaves at the median of their centres along the axis where the
// centres spread most: ceil(log2 n) levels whatever the layout.
btDbvtNode* KitTreeBalancer::Build(btDbvtNode** leaves, int count)
{
    if (count == 1)
        return leaves[0];
    // Twice the centres: the halving would not change their order. A box
    // reaching infinity on both sides has no centre and sorts as 0.
    const auto centre = [](const btDbvtNode* n) {
        btVector3 c = n->volume.Mins() + n->volume.Maxs();
        for (int i = 0; i < 3; ++i)
            if (c[i] != c[i])
                c[i] = 0;
        return c;
    };
    btVector3 lo = centre(leaves[0]);
    btVector3 hi = lo;
    for (int i = 1; i < count; ++i)
    {
        const btVector3 c = centre(leaves[i]);
        lo.setMin(c);
        hi.setMax(c);
    }
    const btVector3 spread = hi - lo;
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (spread[i] > spread[axis])
            axis = i;
    const int half = count / 2;
    std::nth_element(leaves, leaves + half, leaves + count, [&centre, axis](const btDbvtNode* a, const btDbvtNode* b) {
        return centre(a)[axis] < centre(b)[axis];
    });
    btDbvtNode* node = m_Inner.back();
    m_Inner.pop_back();
    btDbvtNode* left = Build(leaves, half);
    btDbvtNode* right = Build(leaves + half, count - half);
    node->childs[0] = left;
    node->childs[1] = right;
    left->parent = node;
    right->parent = node;
    Merge(left->volume, right->volume, node->volume);
    return node;
}

// ---------------------------------------------------------------------------
// Search order

bool KitTreeMeetsBefore(const btDbvtNode* a, const btDbvtNode* b)
{
    int depthA = 0;
    int depthB = 0;
    for (const btDbvtNode* n = a->parent; n != nullptr; n = n->parent)
        ++depthA;
    for (const btDbvtNode* n = b->parent; n != nullptr; n = n->parent)
        ++depthB;
    for (; depthA > depthB; --depthA)
        a = a->parent;
    for (; depthB > depthA; --depthB)
        b = b->parent;
    // Two leaves: neither lies above the other, so they part below a node.
    while (a->parent != b->parent)
    {
        a = a->parent;
        b = b->parent;
    }
    return a->parent->childs[1] == a;
}

// ---------------------------------------------------------------------------
// KitCandidateSearch

bool KitCandidateSearch::CountCoversPairs(const btDbvtBroadphase& broadphase)
{
    // Every pair added from here on is counted as it is added, so a count at
    // or above the number of pairs stays there until the clean-up.
    return broadphase.m_newpairs >= broadphase.m_paircache->getNumOverlappingPairs();
}

void KitCandidateSearch::Run(btDbvtBroadphase& broadphase, btDbvtProxy* moved, btDbvtProxy* const* candidates,
                             int count)
{
    m_Met.clear();
    const btDbvtVolume& box = moved->leaf->volume;
    for (int i = 0; i < count; ++i)
    {
        btDbvtProxy* c = candidates[i];
        if (c != moved && Intersect(c->leaf->volume, box))
            m_Met.push_back(c);
    }
    if (m_Met.size() > 1)
        std::sort(m_Met.begin(), m_Met.end(), [](const btDbvtProxy* a, const btDbvtProxy* b) {
            const bool fixedA = a->stage == btDbvtBroadphase::STAGECOUNT;
            const bool fixedB = b->stage == btDbvtBroadphase::STAGECOUNT;
            if (fixedA != fixedB)
                return fixedA;
            return KitTreeMeetsBefore(a->leaf, b->leaf);
        });
    for (btDbvtProxy* c : m_Met)
    {
        broadphase.m_paircache->addOverlappingPair(c, moved);
        ++broadphase.m_newpairs;
    }
}
