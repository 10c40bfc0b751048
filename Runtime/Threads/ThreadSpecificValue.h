#pragma once
#include <pthread.h>

// One pointer-sized value per thread, 0 on every thread until set.
class ThreadSpecificValue
{
public:
    ThreadSpecificValue();
    ~ThreadSpecificValue();
    ThreadSpecificValue(const ThreadSpecificValue&) = delete;
    ThreadSpecificValue& operator=(const ThreadSpecificValue&) = delete;

    void* GetValue() const;
    void SetValue(void* value);

    operator void*() const { return GetValue(); }
    ThreadSpecificValue& operator=(void* value) { SetValue(value); return *this; }

private:
    pthread_key_t m_Key;
};
