#pragma once

// Script components in the cameras' drawing: OnRenderObject after each
// camera's scene and OnRenderImage as the camera's image filters (in the
// order of the components on the game object).
void InstallRenderingScripting();
