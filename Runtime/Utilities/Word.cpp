/*
 * Small string helpers over bytes: comparing and converting case, testing prefixes, formatting and
 * reading numbers. Case work goes through the ASCII-only converters of the header, so UTF-8 bytes
 * above 127 pass unchanged. Format only wraps its arguments for VFormat, which does the
 * formatting.
 */
#include "Runtime/Utilities/Word.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Bytes above 127 count as negative here: 0xE9 is -23 and so sorts before 'a' (97).
        signed char ca = (signed char)ToLowerChar(*a);
        signed char cb = (signed char)ToLowerChar(*b);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

std::string ToLower(const std::string& s)
{
    std::string r(s);
    for (char& c : r)
        c = ToLowerChar(c);
    return r;
}

std::string ToUpper(const std::string& s)
{
    std::string r(s);
    ToUpperInPlace(r);
    return r;
}

void ToUpperInPlace(std::string& s)
{
    for (char& c : s)
        c = ToUpperChar(c);
}

bool BeginsWith(const char* s, const char* prefix)
{
    // An empty prefix matches every string; a shorter S differs at its terminator.
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

std::string ConcatCStrings(const char* a, const char* b)
{
    std::string r(a);
    r += b;
    return r;
}

std::string VFormat(const char* format, va_list args)
{
    char buffer[10240];
    // The result is the length wanted, which can exceed the buffer, so only its sign is used.
    int n = vsnprintf(buffer, sizeof(buffer), format, args);
    if (n < 0)
        return std::string();
    return std::string(buffer);
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string r = VFormat(format, args);
    va_end(args);
    return r;
}

std::string FormatInt(long value, const char* format)
{
    char buffer[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = snprintf(buffer, 255, format, value);
#pragma GCC diagnostic pop
    if (n < 0)
        return std::string();
    buffer[254] = '\0';
    return std::string(buffer);
}

long StringToInt(const std::string& s)
{
    return atol(s.c_str());
}
