#pragma once

// Connects level loading to the managed runtime: the loading thread joins
// the scripts' domain, the unused-asset collector runs full managed
// collections, the scripts' DontDestroyOnLoad reaches the keep-on-load
// set, and an additive load knows the built-in "Terrain" script's components
// (which hear of the lightmaps it appends). Needs the scripting library;
// the player calls it once at start-up.
void InstallLevelLoadingForScripting();
