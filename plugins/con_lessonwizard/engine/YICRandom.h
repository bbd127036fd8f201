// The random numbers of one wizard run: one generator, seeded once, which
// every bucket of the run draws from (and the choice pool's shuffle), so
// that no draw touches the process's own generator and a seeded run repeats.
// Used on the wizard's thread only.
#pragma once

#include <cstdint>
#include <random>

#include "YDKCounted.h"

class YICRandom final : public YDKCounted<YOSInterface>
{
public:
    // Seeded from the system's entropy source.
    YICRandom();
    explicit YICRandom(uint32_t seed);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    // A number below `bound` (the next number of the generator modulo the
    // bound); 0 without drawing for a bound of 0.
    uint32_t Draw(uint32_t bound);
    // How many numbers were drawn so far.
    uint64_t GetDrawCount() const { return m_nDraws; }

private:
    std::mt19937 m_generator;
    uint64_t m_nDraws = 0;
};
