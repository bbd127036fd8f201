// Ed25519 signatures and SHA-256 digests over Botan, kept in a library of
// their own ("signatures.so" in the plug-in's folder) that the plug-in opens
// at its first check: Botan's relocations cost more than the rest of the
// plug-in at every start of a program that loads it, and most starts check
// nothing. The tests link the functions in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "YOSTypes.h"

// Plain functions, so that no exception or C++ object crosses the library.
struct YCMSignatureFunctions
{
    // The Ed25519 public keys of a PEM text, each block read on its own;
    // null when none is one.
    void* (*loadKeys)(const char* pem, size_t size);
    void (*freeKeys)(void* keys);
    // True when one of the keys verifies the signature of the message.
    bool (*verify)(const void* keys, const uint8_t* message, size_t size, const uint8_t* signature,
                   size_t signatureSize);
    bool (*sha256)(const uint8_t* data, size_t size, uint8_t digest[32]);
};

// The library's one entry, "YCMSignatureEntry".
typedef const YCMSignatureFunctions* (*YCMSignatureEntryFn)();
YOS_EXPORT const YCMSignatureFunctions* YCMSignatureEntry();

// The functions, linked in or from the library opened once; null (said once
// in the log) when it cannot be opened. Any thread.
const YCMSignatureFunctions* YCMGetSignatureFunctions();

// Where the library of the plug-in at pluginPath lies: in the folder named as
// the plug-in without ".so".
std::string YCMSignatureLibraryPath(const std::string& pluginPath);
// Opens the library at path; null, with a log line, when it cannot.
const YCMSignatureFunctions* YCMOpenSignatureLibrary(const std::string& path);
