#pragma once
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <string>
#include <vector>

// The global game managers as the player loads them from "mainData": the
// manager of context slot n under local ID n + 1, each with its class's
// default values, laid out by its own transfer function. A slot whose class
// is not registered or cannot be made stays empty and is named in `skipped`.
// The engine's classes must be registered first.
std::vector<uint8_t> BuildGlobalManagersFile(const SerializedFileWriterSettings& settings, std::vector<std::string>* skipped);
