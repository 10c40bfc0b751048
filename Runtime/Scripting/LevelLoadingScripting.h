#pragma once

// Connects level loading to the managed runtime: the loading thread joins
// the scripts' domain, the unused-asset collector runs full managed
// collections, and the scripts' DontDestroyOnLoad reaches the keep-on-load
// set. Needs the scripting library; the player calls it once at start-up.
void InstallLevelLoadingForScripting();
