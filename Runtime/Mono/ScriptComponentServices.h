#pragma once

// Installs the script assets' and script components' answers into the
// component code (adding script components, their requirements, and the
// collector's questions about script objects).
void InstallScriptComponentServices();
