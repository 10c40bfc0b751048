/*
 * Holds one pointer per thread under a pthread key that lives as long as the object.
 */
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/LogAssert.h"

ThreadSpecificValue::ThreadSpecificValue()
{
    // No destructor is given, so a thread's value is not freed when the thread ends.
    int rc = pthread_key_create(&m_Key, nullptr);
    if (rc != 0)
        LOG_AT_UNIT("rc != 0", kError, "Runtime/Threads/ThreadSpecificValue", 15, 0);
}

ThreadSpecificValue::~ThreadSpecificValue()
{
    int rc = pthread_key_delete(m_Key);
    if (rc != 0)
        LOG_AT_UNIT("rc != 0", kError, "Runtime/Threads/ThreadSpecificValue", 33, 0);
}

// Null in a thread that has not set a value.
void* ThreadSpecificValue::GetValue() const
{
    return pthread_getspecific(m_Key);
}

void ThreadSpecificValue::SetValue(void* value)
{
    pthread_setspecific(m_Key, value);
}
