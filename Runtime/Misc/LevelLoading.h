#pragma once
#include <string>
#include <vector>
#include "Runtime/BaseClasses/BaseObject.h"

// Levels: the first level at start-up, the switch from one level to the
// next with the objects scripts keep, additive loads, and the lookup of a
// level's files. Main thread only.

// Services of subsystems built elsewhere that a level load reaches. Each
// entry may be null (nothing to do).
struct LevelLoadingHooks
{
    void (*CloseKeyboard)();                        // the on-screen keyboard, when shown
    void (*FlushCuller)();
    void (*GarbageCollectSharedAssets)(bool);       // the unused-asset collector
    void (*FlushTextMeshes)();
    void (*ReleaseAllRenderTextures)();
    void (*InvalidateDeviceState)();
    void (*CollectManagedGarbage)();                // a full collection of the managed heap
    void (*UpdateAllParticleSystems)();
    void (*ProcessSceneUpdateQueue)();
    // The particle units' generators get seeds 2, 3, 4 and 5.
    void (*ReseedParticles)();
    // Lightmaps of an additive load: the running level's count, the loaded
    // settings' count, appending them, and a renderer's index.
    int (*GetLightmapCount)(Object& lightmapSettings);
    void (*AppendLightmaps)(Object& runningSettings, Object& loadedSettings);
    bool (*GetRendererLightmapIndex)(Object& object, int& index); // false: not a renderer
    void (*SetRendererLightmapIndex)(Object& renderer, int index);
    // A script component running the built-in "Terrain" script.
    bool (*IsTerrainScript)(Object& object);
};
LevelLoadingHooks& GetLevelLoadingHooks();

// Index of the level loaded last; -1 before the first.
int GetLoadedLevel();
// The object survives level switches (with what it references).
void DontDestroyOnLoad(Object& object);
bool IsKeptOnLoad(SInt32 instanceID);

// Start-up: loads "mainData" with its shared assets and waits for it. False
// when the level could not be loaded at all, with why when asked.
bool PlayerLoadFirstLevel(std::string* why = nullptr);
// A level asked for could not be had (FindLevelFiles failed), and no level
// has been switched to since: a game that ends by itself now had nowhere to
// go (on its first level: it never showed its first screen).
bool LevelRefusedSinceLastSwitch();
// Main-thread completion of the three kinds of level load.
void LevelSwitch(int levelIndex, const std::string& levelPath, const std::vector<SInt32>& managerIDs);
void CompleteAdditiveLoad(const std::string& levelPath, const std::vector<SInt32>& loadedIDs);
void SetUpMainData(const std::vector<SInt32>& managerIDs);
// Every manager slot from the managers that exist; a missing level manager
// is made with its defaults.
void ResetManagerContextFromLoaded(const std::vector<SInt32>& managerIDs);
// Destroys the game objects of the running level and its level managers.
void DestroyWorld();

// The files of a level by name (index -1) or build index; false, with the
// build-settings error, when there is none.
bool FindLevelFiles(const std::string& name, int index, std::string& levelPath, std::string& preloadPath, int& outIndex);
bool IsStreamedLevelLoaded(const std::string& name);

// Connects level loading to the preload manager (with the upload of the
// textures it read), the player loop's preload
// step, start-up's built-in resources and shutdown. Once, at start-up.
void InstallLevelLoading();
