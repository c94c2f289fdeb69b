#pragma once

#include <cfenv>

// Sets the floating-point rounding to nearest (halves to even) while it lives, so that std::lrint rounds
// the way the geometry and profile arithmetic expects; the caller's mode comes back on every way out.
class NearestRounding
{
public:
    NearestRounding() : m_saved(std::fegetround()) { std::fesetround(FE_TONEAREST); }
    ~NearestRounding() { std::fesetround(m_saved); }
    NearestRounding(const NearestRounding &) = delete;
    NearestRounding &operator=(const NearestRounding &) = delete;

private:
    int m_saved;
};
