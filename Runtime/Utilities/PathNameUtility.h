/*
 * Declares text-only helpers that join, cut and split paths, returning new strings except for the
 * separator conversion, which edits its argument.
 */
#pragma once
#include <string>
#include <vector>

// Paths use "/" as their only separator.
std::string AppendPathName(const std::string& a, const std::string& b);
// The extension comes without its dot, which is added here; an empty one leaves the path
// unchanged.
std::string AppendPathNameExtension(const std::string& path, const std::string& extension);
std::string DeletePathNameExtension(const std::string& path);
std::string GetLastPathNameComponent(const std::string& path);
std::string DeleteLastPathNameComponent(const std::string& path);
void ConvertSeparatorsToSlashes(std::string& path);

// The non-empty pieces between separators, in order.
std::vector<std::string> SplitString(const char* characters, size_t length, char separator);
inline std::vector<std::string> SplitString(const std::string& s, char separator)
{
    return SplitString(s.data(), s.size(), separator);
}
