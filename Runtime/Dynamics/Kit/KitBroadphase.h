#pragma once

// Helpers over the library's tree broadphase for boxes that move between
// steps: keeping its tree of moving boxes shallow, and looking for a moved
// box's new pairs among a few candidates only, in the order the library's
// own search would meet them.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <vector>

// Every box in a scene lives in the broadphase's tree of moving boxes (the
// step's box pass keeps each one there), and the library reorders a single
// leaf of it per step: boxes added or moved many times between two steps (a
// GUI control following the pointer, pools of level chunks) leave it many
// levels deeper than a balanced tree of its size, and each later move walks
// down and back up all of them. When a moved box lands several levels below
// a balanced tree's depth, the tree is rebuilt balanced from its own nodes:
// the same leaves with the same boxes, so the same boxes overlap and rays
// cross the same ones; only the branching between them differs.
class KitTreeBalancer
{
public:
    // Rebuilds `tree` if `leaf`, one of its leaves, lies too deep.
    void AfterMove(btDbvt& tree, const btDbvtNode* leaf);
    void Rebuild(btDbvt& tree);

private:
    btDbvtNode* Build(btDbvtNode** leaves, int count);
    std::vector<btDbvtNode*> m_Leaves;
    std::vector<btDbvtNode*> m_Inner;
    std::vector<const btDbvtNode*> m_Stack;
    int m_Moves = 1 << 30; // since the last rebuild
};

// Whether the library's depth-first search of one tree (second child first)
// meets leaf `a` before leaf `b`.
bool KitTreeMeetsBefore(const btDbvtNode* a, const btDbvtNode* b);

// The library's search for a moved box's pairs, left to only the candidates
// that can pair with it: each candidate whose box overlaps the moved one is
// offered to the pair cache, fixed boxes first and each tree in its own
// search order, and counted as a box met, as the library does. The library
// also counts every other box met, but that count only sets how many pairs
// its next clean-up checks, all of them once it reaches the number of pairs:
// `CountCoversPairs` says whether it has, and then the smaller count changes
// nothing.
class KitCandidateSearch
{
public:
    static bool CountCoversPairs(const btDbvtBroadphase& broadphase);
    void Run(btDbvtBroadphase& broadphase, btDbvtProxy* moved, btDbvtProxy* const* candidates, int count);

private:
    std::vector<btDbvtProxy*> m_Met;
};
