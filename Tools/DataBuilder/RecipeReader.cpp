/*
 * Gives typed, range-checked access to a parsed JSON recipe and turns each problem into a message
 * with file, line and field path. Parse comes first and yields the root; the getters then look up
 * one member each and hand back a usable value even after an error, so a caller can read the whole
 * recipe and report everything in one run. Messages go to a list that the reader holds by
 * reference, so the list must outlive it. RecipeHash stands apart and shares no state with the
 * reader.
 */
#include "Tools/DataBuilder/RecipeReader.h"

#include <cmath>

bool RecipeReader::Parse(const std::string& text, TextValue& root)
{
    int line = 0;
    std::string message;
    if (!ParseTextDocument(text.data(), text.data() + text.size(), root, line, message))
    {
        m_Errors.push_back(m_File + ":" + std::to_string(line) + ": " + message);
        return false;
    }
    if (root.kind != TextValue::kObject)
    {
        Error(root, "", "a recipe is one JSON object");
        return false;
    }
    return true;
}

// An empty path, as for the root, drops the field part and leaves "file:line: message".
void RecipeReader::Error(const TextValue& at, const std::string& path, const std::string& message)
{
    m_Errors.push_back(m_File + ":" + std::to_string(at.line) + ": " + (path.empty() ? std::string() : path + ": ") + message);
}

void RecipeReader::CheckKeys(const TextValue& object, const std::string& path, std::initializer_list<const char*> known)
{
    for (const TextMember& m : object.members)
    {
        bool found = false;
        for (const char* k : known)
            found = found || m.key == k;
        if (!found)
        {
            std::string list;
            for (const char* k : known)
                list += (list.empty() ? "" : ", ") + std::string(k);
            // Written out here instead of through Error because the line wanted is the key's, and
            // a value may start on a later line.
            m_Errors.push_back(m_File + ":" + std::to_string(m.keyLine) + ": " + path + "." + m.key + ": unknown field (known: " + list + ")");
        }
    }
}

// The fallback is not checked against the range, so a caller may pass one outside it to tell an
// absent member from a given one.
double RecipeReader::Number(const TextValue& object, const std::string& path, const char* key, double fallback, double min, double max,
                            bool required)
{
    const TextValue* v = object.Find(key);
    const std::string at = path + "." + key;
    if (v == nullptr)
    {
        if (required)
            Error(object, at, "missing (a number)");
        return fallback;
    }
    // NAN stands for every kind that is not a number, so the one isfinite test below refuses those
    // and infinite values together.
    double value = v->kind == TextValue::kFloat ? v->number
                   : v->kind == TextValue::kInteger ? double(v->integer)
                   : v->kind == TextValue::kUnsigned ? double(v->unsignedInteger)
                                                      : NAN;
    if (!std::isfinite(value))
    {
        Error(*v, at, std::string("must be a number, not ") + v->KindName());
        return fallback;
    }
    if (value < min || value > max)
    {
        char range[96];
        std::snprintf(range, sizeof(range), "%g lies outside %g to %g", value, min, max);
        Error(*v, at, range);
        return fallback;
    }
    return value;
}

// Takes whole-number kinds only: a value parsed as a float is refused, not rounded.
int RecipeReader::Int(const TextValue& object, const std::string& path, const char* key, int fallback, int min, int max, bool required)
{
    const TextValue* v = object.Find(key);
    const std::string at = path + "." + key;
    if (v == nullptr)
    {
        if (required)
            Error(object, at, "missing (a whole number)");
        return fallback;
    }
    if (v->kind != TextValue::kInteger && v->kind != TextValue::kUnsigned)
    {
        Error(*v, at, std::string("must be a whole number, not ") + v->KindName());
        return fallback;
    }
    // An unsigned value too big for long long is held at INT64_MAX. A plain cast could turn it
    // negative and perhaps into the range; held there, it exceeds any int maximum and is refused.
    const long long value = v->kind == TextValue::kInteger ? (long long)v->integer
                            : v->unsignedInteger > uint64_t(INT64_MAX) ? INT64_MAX
                                                                         : (long long)v->unsignedInteger;
    if (value < min || value > max)
    {
        Error(*v, at, std::to_string(value) + " lies outside " + std::to_string(min) + " to " + std::to_string(max));
        return fallback;
    }
    return int(value);
}

// An empty string counts as present and is returned as it is, not replaced by the fallback.
std::string RecipeReader::String(const TextValue& object, const std::string& path, const char* key, const std::string& fallback, bool required)
{
    const TextValue* v = object.Find(key);
    if (v == nullptr)
    {
        if (required)
            Error(object, path + "." + key, "missing (a string)");
        return fallback;
    }
    if (v->kind != TextValue::kString)
    {
        Error(*v, path + "." + key, std::string("must be a string, not ") + v->KindName());
        return fallback;
    }
    return v->text;
}

// The result points into the given object, so it is valid only as long as that object lives
// unchanged.
const TextValue* RecipeReader::Array(const TextValue& object, const std::string& path, const char* key, bool required)
{
    const TextValue* v = object.Find(key);
    if (v == nullptr)
    {
        if (required)
            Error(object, path + "." + key, "missing (an array)");
        return nullptr;
    }
    if (v->kind != TextValue::kArray)
    {
        Error(*v, path + "." + key, std::string("must be an array, not ") + v->KindName());
        return nullptr;
    }
    return v;
}

// False can also mean that an optional member is absent, which adds no error; Failed() tells the
// two apart. A wrong count leaves the output untouched.
bool RecipeReader::Numbers(const TextValue& object, const std::string& path, const char* key, int n, double* out, bool required, double min,
                           double max)
{
    const TextValue* v = Array(object, path, key, required);
    if (v == nullptr)
        return false;
    if (int(v->elements.size()) != n)
    {
        Error(*v, path + "." + key, "must hold " + std::to_string(n) + " numbers, not " + std::to_string(v->elements.size()));
        return false;
    }
    bool ok = true;
    for (int i = 0; i < n; ++i)
    {
        const TextValue& e = v->elements[size_t(i)];
        const std::string at = path + "." + key + "[" + std::to_string(i) + "]";
        const double value = e.kind == TextValue::kFloat ? e.number
                             : e.kind == TextValue::kInteger ? double(e.integer)
                             : e.kind == TextValue::kUnsigned ? double(e.unsignedInteger)
                                                               : NAN;
        if (!std::isfinite(value) || value < min || value > max)
        {
            Error(e, at, e.IsNumber() ? "lies outside the usable range" : std::string("must be a number, not ") + e.KindName());
            ok = false;
            // Goes on so that each bad element is reported. Good ones are still stored, so after a
            // false result the output may be a mix of new and old values.
            continue;
        }
        out[i] = value;
    }
    return ok;
}

// Unsigned arithmetic wraps in a defined way, so negative coordinates work and the result is the
// same on every machine.
double RecipeHash(uint32_t seed, int32_t x, int32_t y)
{
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Keeps the top 24 bits, which a double holds exactly; the largest result is 16777215 /
    // 16777216, just under 1.
    return double(h >> 8) / double(1u << 24);
}
