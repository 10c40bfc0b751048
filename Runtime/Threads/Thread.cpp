#include "Runtime/Threads/Thread.h"

ThreadID Thread::ms_MainThreadID = pthread_self();
