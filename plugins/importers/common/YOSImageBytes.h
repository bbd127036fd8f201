// Bytes read out of an archive's entry, and a picture decoded from them
// through the graphics factory, which refuses pictures too large before
// decoding.
#pragma once

#include <cstdint>
#include <string>

#include "YDKPtr.h"
#include "ygs/YGSGraphics.h"

class YOSIO;

// Exactly `size` bytes of the open stream, read in pieces: the size is only
// what the file claims, so room grows with the bytes that came and never
// ahead of them. False (with what came) when fewer come.
bool YOSReadExactly(YOSIO* stream, uint64_t size, std::string* bytes);

// False (out null) for no bytes, more than 4 GiB, an unknown type or bytes
// that do not decode as it.
bool YOSDecodeImage(YGSGraphicsFactory* graphics, const std::string& bytes, const wchar_t* mimeType,
                    YDKPtr<YGSBitmapImage>& out);
