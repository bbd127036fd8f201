// The encryption factory's engine: random bytes, cipher and hash streams over
// Botan. Programs get it from "yorelcrypto.so" beside the core library,
// opened on first use: Botan's relocations cost a start more than the rest of
// the core together, and most starts never hash or encrypt. The core's
// archive for tests links the engine in. The engine reaches the core only
// through the host table, so the library needs no symbol of the core.
#pragma once

#include <cstddef>

#include "YOSEncryption.h"

class YOSDebug;
class YOSObjectFactory;

// Functions of the core, read anew on every use: a later core of the same
// process brings new services.
struct YOSCryptoHost
{
    YOSDebug* (*logger)();
    YOSObjectFactory* (*objects)();
    // UTF-8 length of the text without terminator; 0 for none.
    size_t (*measureUTF8)(const wchar_t* text);
    // Writes the length bytes and a terminator.
    bool (*convertUTF8)(const wchar_t* text, char* destination, size_t length);
};

class YOSCryptoEngine
{
public:
    // Hexadecimal text (upper case) of count random bytes; `object` is the
    // caller for the log.
    virtual YOSBOOL GetRandomBytes(const void* object, uint32_t count, YOSString** out) = 0;
    // A new stream with one reference; its errors show when it is used.
    virtual YOSIO* CreateCipher(const wchar_t* algorithm, const wchar_t* key, const wchar_t* initialVector,
                                YOSIO* stream, bool encrypt) = 0;
    virtual YOSIO* CreateHash(const wchar_t* algorithm) = 0;

protected:
    ~YOSCryptoEngine() = default;
};

// The library's one entry, "YOSCryptoEngineEntry": the process's engine over
// the host given (the latest call's host counts); the same engine every call.
typedef YOSCryptoEngine* (*YOSCryptoEngineEntryFn)(const YOSCryptoHost* host);
YOS_EXPORT YOSCryptoEngine* YOSCryptoEngineEntry(const YOSCryptoHost* host);

// The core's side: the engine, the library opened on the first call; null
// (said once in the log) when it cannot be opened. Any thread.
YOSCryptoEngine* YOSGetCryptoEngine(const YOSCryptoHost* host);
