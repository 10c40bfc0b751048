#pragma once

// Puts rendering into the player: the cameras' scene drawing, the frame
// loop's rendering stages (renderer updates, off-screen and on-screen
// cameras) and the lightmap steps of additive level loads.
void InstallRenderingStages();
