/*
 * Defines the process-heap allocator that default-constructed engine_allocator objects point to.
 */
#include "Runtime/Allocator/BaseAllocator.h"

VexelDefaultAllocator gDefaultAllocator;
