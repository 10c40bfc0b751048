#pragma once
#include "Runtime/Serialize/TransferFunctions/TextReadTransfer.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Reading a JSON recipe (a texture's or a sound's) with every problem
// reported as "file:line: field: message", the field a path such as
// ".layers[3].color". The reader never stops at the first problem: the
// caller checks Failed() at the end and uses nothing when it is set.
class RecipeReader
{
public:
    RecipeReader(const std::string& file, std::vector<std::string>& errors) : m_File(file), m_Errors(errors), m_Before(errors.size()) {}

    // Parses the whole text; false (reported) when it is not JSON or its top
    // is not an object.
    bool Parse(const std::string& text, TextValue& root);

    void Error(const TextValue& at, const std::string& path, const std::string& message);
    bool Failed() const { return m_Errors.size() != m_Before; }

    // Every key of an object that is not among the known ones is an error.
    void CheckKeys(const TextValue& object, const std::string& path, std::initializer_list<const char*> known);

    // Typed members. Absent: the fallback, or an error when required. Wrong
    // kind or outside [min, max]: an error and the fallback.
    double Number(const TextValue& object, const std::string& path, const char* key, double fallback, double min, double max,
                  bool required = false);
    int Int(const TextValue& object, const std::string& path, const char* key, int fallback, int min, int max, bool required = false);
    std::string String(const TextValue& object, const std::string& path, const char* key, const std::string& fallback, bool required = false);
    // The array member (null when absent; an error when required or when it is no array).
    const TextValue* Array(const TextValue& object, const std::string& path, const char* key, bool required = false);
    // An array of exactly n numbers.
    bool Numbers(const TextValue& object, const std::string& path, const char* key, int n, double* out, bool required = false,
                 double min = -1e6, double max = 1e6);

    const std::string& File() const { return m_File; }

private:
    std::string m_File;
    std::vector<std::string>& m_Errors;
    size_t m_Before;
};

// A random source that gives the same numbers on every machine.
struct RecipeRandom
{
    uint32_t state;
    explicit RecipeRandom(uint32_t seed) : state(seed * 747796405u + 2891336453u) {}
    uint32_t Next()
    {
        // xorshift32 over a mixed seed; never zero.
        if (state == 0)
            state = 0x9E3779B9u;
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // [0, 1)
    double Unit() { return double(Next() >> 8) / double(1u << 24); }
};

// A hash of integer coordinates and a seed, [0, 1): the lattice of value noise.
double RecipeHash(uint32_t seed, int32_t x, int32_t y);
