// A picture decoded from bytes read out of an archive, through the
// graphics factory, which refuses pictures too large before decoding.
#pragma once

#include <string>

#include "YDKPtr.h"
#include "ygs/YGSGraphics.h"

// False (out null) for no bytes, more than 4 GiB, an unknown type or bytes
// that do not decode as it.
bool YOSDecodeImage(YGSGraphicsFactory* graphics, const std::string& bytes, const wchar_t* mimeType,
                    YDKPtr<YGSBitmapImage>& out);
