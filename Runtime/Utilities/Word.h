#pragma once
#include <cstdarg>
#include <string>

// ASCII only: every byte outside A-Z / a-z is returned unchanged.
inline char ToLowerChar(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + ('a' - 'A')) : c; }
inline char ToUpperChar(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - ('a' - 'A')) : c; }

// 0 when equal ignoring ASCII case, else the difference of the first pair of
// lowered bytes that differ, as signed characters.
int StrICmp(const char* a, const char* b);
inline int StrICmp(const std::string& a, const std::string& b) { return StrICmp(a.c_str(), b.c_str()); }

std::string ToLower(const std::string& s);
std::string ToUpper(const std::string& s);
void ToUpperInPlace(std::string& s);

bool BeginsWith(const char* s, const char* prefix);
inline bool BeginsWith(const std::string& s, const char* prefix) { return BeginsWith(s.c_str(), prefix); }

std::string ConcatCStrings(const char* a, const char* b);

// printf into a string of at most 10239 characters.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args);
// One integer through a 256-byte buffer, cut at 254 characters.
std::string FormatInt(long value, const char* format);

// As atol reads it: leading white space and a sign accepted, 0 without digits.
long StringToInt(const std::string& s);
