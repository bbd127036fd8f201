/*
 * Declares a factory that holds no state besides its reference count, which is why several threads
 * can share one object without a lock.
 */
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSEncryption.h"

// The core's encryption factory: the engine does the work (YOSCryptoEngine.h).
// Any thread.
class YOSEncryptionFactoryImpl final : public YOSEncryptionFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetRandomBytes(uint32_t count, YOSString** out) override;
    YOSBOOL CreateEncryptor(const wchar_t* algorithm, const wchar_t* key, const wchar_t* initialVector,
                            YOSIO* stream, YOSIO** out) override;
    YOSBOOL CreateDecryptor(const wchar_t* algorithm, const wchar_t* key, const wchar_t* initialVector,
                            YOSIO* stream, YOSIO** out) override;
    YOSBOOL CreateHash(const wchar_t* algorithm, YOSIO** out) override;

private:
    // Both Create calls for ciphers end here; encrypt is true for CreateEncryptor and false for
    // CreateDecryptor, and the other arguments pass through unchanged.
    YOSBOOL _CreateCipher(const wchar_t* algorithm, const wchar_t* key, const wchar_t* initialVector,
                          YOSIO* stream, bool encrypt, YOSIO** out);
};
