#pragma once

// What holds immediate destruction back (Object::IsImmediateDestructionDisabled),
// so that a refusal can say so. Object::SetImmediateDestructionDisabled(true)
// stands for physics callbacks; a caller that forbids immediate destruction
// for a while saves this word and restores it afterwards.
enum ImmediateDestructionBlock
{
    kImmediateDestructionAllowed = 0,
    kImmediateDestructionDuringPhysicsCallbacks = 1,
    kImmediateDestructionDuringAnimationEvents = 2,
};
void SetImmediateDestructionBlock(int block);
int GetImmediateDestructionBlock();
