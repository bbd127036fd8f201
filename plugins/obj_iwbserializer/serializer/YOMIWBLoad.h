// The load road of interchange files: the package opened and content.xml
// parsed, read element by element into the interchange model, and each
// element made a native object of its page as it is finished (pages with
// their backgrounds, groups, link actions, page links, revealer shades).
#pragma once

#include <cstdint>

class YOMDocument;
class YOMObjectFactory;
class YOMProgressReceiver;
class YOSBECTAYorelConversionFactory;

// Reads the file into a new native document (built, not yet prepared for
// use). YOM_SERIALIZER_OK with *out set; _FAILED when the file cannot be
// opened; _INVALID_FORMAT for a file that is no interchange file (one
// level-2 line says why); _CANCELLED when the receiver asked for it before
// a page. Whatever the result, nothing is written outside the document's
// unpack folder, and a failed load leaves nothing in it.
uint32_t YOMIWBReadPackage(const wchar_t* path, YOMObjectFactory* objects,
                           YOSBECTAYorelConversionFactory& conversion, YOMProgressReceiver* progress,
                           YOMDocument** out);
