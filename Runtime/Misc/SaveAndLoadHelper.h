#pragma once
#include <string>

class Object;

// Loading the global game managers of the main data file into the manager
// context. The object with local ID n of the file belongs in slot n - 1.
// Each returns an error text, empty on success.

// The settings managers the window and the graphics device need (slots 0, 1,
// 11, 6 and 13), before the device exists.
std::string PreloadGlobalManagers(const std::string& path);
// Slots 0 to 16; an absent manager is made with its defaults. Validates the
// context and reserves the low persistent instance IDs.
std::string PlayerLoadGlobalManagers(const std::string& path);
// Every slot gets the one loaded manager of its class; missing and duplicate
// managers of the global slots are reported.
std::string ValidateManagerContext();
// Why a data file cannot serve at all ("the file does not exist", or it
// could not be read); empty when it opens. Judged by opening it: a file's
// stream is closed after every level load, whole as the file is.
std::string DataFileFailureCause(const std::string& path);
// Why the system refuses to open an existing file for reading (its words:
// "Too many open files", "Permission denied"), empty when it opens. A data
// file that does not open as one is damaged only when the file itself can
// be opened: a refusal of the machine's passes, and the file is intact.
std::string FileOpenRefusal(const std::string& path);
// A manager of the class with its default values, awake.
Object* CreateDefaultManager(int classID);
