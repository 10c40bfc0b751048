/*
 * Keeps the shared manager context free of destroyed managers.
 */
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"

GameManager::~GameManager()
{
    ManagerContext& context = GetManagerContext();
    // No early exit: a manager held in two slots must leave both, or one would dangle.
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
        if (context.m_Managers[i] == this)
            context.m_Managers[i] = nullptr;
}

bool IsWorldPlaying()
{
    return true;
}

IMPLEMENT_CLASS(GameManager)
IMPLEMENT_CLASS(GlobalGameManager)
IMPLEMENT_CLASS(LevelGameManager)
