#pragma once

// Hands the scripts' Object bindings their engine operations: cloning,
// immediate destruction and game-object creation. Needs the scripting
// library; the player calls it once at start-up. Entries installed by other
// subsystems are kept.
void InstallObjectOperationsForScripting();
