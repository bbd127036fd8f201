// The largest array the codec test program has asked for since the last
// reset: array new and delete of this program go through malloc and free, so
// that a test can tell that a decoder allocated nothing it should not.
#pragma once

#include <cstddef>

namespace codectest
{
void ResetLargestArray();
size_t LargestArray();
} // namespace codectest
