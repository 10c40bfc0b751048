#pragma once
// While it lives, the process can open no further file: the limit on open
// files is lowered to the lowest descriptor free (as `prlimit --nofile`
// leaves a program that has used what it was given), and put back after.
#include <sys/resource.h>
#include <unistd.h>

class NoDescriptorLeft
{
public:
    NoDescriptorLeft()
    {
        getrlimit(RLIMIT_NOFILE, &m_Before);
        const int lowest = dup(0);
        if (lowest < 0)
            return;
        close(lowest);
        rlimit held = m_Before;
        held.rlim_cur = rlim_t(lowest);
        m_Held = setrlimit(RLIMIT_NOFILE, &held) == 0;
    }
    ~NoDescriptorLeft() { setrlimit(RLIMIT_NOFILE, &m_Before); }
    NoDescriptorLeft(const NoDescriptorLeft&) = delete;
    NoDescriptorLeft& operator=(const NoDescriptorLeft&) = delete;

    bool Held() const { return m_Held; }

private:
    rlimit m_Before = {};
    bool m_Held = false;
};
