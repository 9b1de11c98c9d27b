#pragma once
// Gives this process (and so every program it starts meanwhile) a umask until the object goes:
// what a caller's "umask 000" passes on through pkexec or sudo.

#include <sys/stat.h>

namespace zavro::test {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_saved(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_saved); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_saved;
};

}  // namespace zavro::test
