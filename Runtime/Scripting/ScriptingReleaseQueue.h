#pragma once

// Managed handle classes give their engine data back in finalizers, which the
// runtime runs on its own finalizer thread while the main thread may be
// using that data. A finalizer therefore only queues its release; the main
// thread runs the queue each frame and at shutdown.
typedef void (*MainThreadRelease)(void* data);

// Any thread.
void QueueMainThreadRelease(MainThreadRelease release, void* data);
// Main thread: runs every queued release, in queue order (also those queued
// by a release).
void ProcessMainThreadReleases();
// Whether releases are waiting (cheap; any thread).
bool HasMainThreadReleases();
