// The signature functions linked into the same binary (tests, benchmarks).
#include "YCMSignatures.h"

const YCMSignatureFunctions* YCMGetSignatureFunctions()
{
    return YCMSignatureEntry();
}
