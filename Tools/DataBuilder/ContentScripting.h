#pragma once
#include <string>
#include <vector>

class ContentBuilder;

// Script components and script assets are read the way the player reads
// them: the script asset finds its class in the loaded assemblies, a script
// component's "m_Script" builds its script instance, and the instance's
// fields go through the script field walk. So the builder starts the managed
// runtime on the data folder's assemblies ("Managed/"), with the assembly
// list of the content's MonoManager, before it makes any object.

// Whether any of the named outputs holds a script component or script asset.
bool ContentNeedsScripting(ContentBuilder& builder, const std::vector<std::string>& outputs);

// Starts the runtime (once per process) and installs a MonoManager with the
// assembly names (index 0 the engine's assembly) in the manager context.
// The assembly files become dependencies of the build. False with messages
// when the runtime or the engine assembly cannot be loaded.
bool StartContentScripting(const std::string& dataDir, const std::vector<std::string>& assemblyNames, std::vector<std::string>& dependencies,
                           std::vector<std::string>& errors);
