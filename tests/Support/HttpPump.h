#pragma once
// Pumps the transfers as the host does before each frame until the
// condition holds; the time bound only keeps a broken build from hanging.
// `eachFrame` runs after every pump, for the parts of the player loop a test
// needs to turn with the transfers.
#include "PlatformDependent/Linux/Http/HttpConnection.h"

#include <chrono>

template<class Condition, class EachFrame>
bool PumpHttpUntil(Condition condition, EachFrame eachFrame)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        PumpHttpConnections();
        eachFrame();
        WaitForHttpActivity(20);
    }
    return true;
}

template<class Condition>
bool PumpHttpUntil(Condition condition)
{
    return PumpHttpUntil(condition, [] {});
}
