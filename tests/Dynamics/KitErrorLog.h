#pragma once
// An error stream for the physics kit that keeps what the kit reports, so a
// test can count the complaints a bad description draws.
#include "Runtime/Dynamics/Kit/PhysicsKit.h"

#include <string>
#include <vector>

struct KitErrorLog : public KitErrorStream
{
    std::vector<std::string> errors;
    void ReportError(int, const char* message, const char*, int) override { errors.push_back(message); }
    bool ReportAssertViolation(const char* message, const char*, int) override
    {
        errors.push_back(message);
        return true;
    }
    void Print(const char*) override {}
};
