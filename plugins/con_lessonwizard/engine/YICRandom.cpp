// The run's generator.
#include "YICRandom.h"

namespace
{
uint32_t EntropySeed()
{
    std::random_device device;
    return device();
}
} // namespace

YICRandom::YICRandom() : m_generator(EntropySeed()) {}

YICRandom::YICRandom(uint32_t seed) : m_generator(seed) {}

uint32_t YICRandom::Draw(uint32_t bound)
{
    // A bound of 0 returns before the modulo, which would divide by zero, and leaves the draw
    // count unchanged.
    if (bound == 0)
        return 0;
    ++m_nDraws;
    return static_cast<uint32_t>(m_generator()) % bound;
}
