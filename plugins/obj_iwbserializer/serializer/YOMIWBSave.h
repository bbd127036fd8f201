// The save road of interchange files: native pages walked layer by layer
// and group by group, each object converted into the interchange document
// with its media written as it comes, and content.xml written last.
#pragma once

#include <cstdint>
#include <vector>

class YOMObject;
class YOMProgressReceiver;
class YOSBECTABectaConversionFactory;
class YOSIWBObjectFactory;
class YOSZipFileIO;

// Writes the native pages (YOM_OBJECT_PAGE each, in order) into the
// archive, which is open for writing and left open. One progress event
// (YOM_PROGRESS_SAVE) before each page. YOM_SERIALIZER_OK, _FAILED, or
// _CANCELLED when the receiver asked for it; after a failure the archive
// holds a part of the file and is of no use.
uint32_t YOMIWBWritePackage(const std::vector<YOMObject*>& pages, YOSZipFileIO* archive,
                            YOSIWBObjectFactory& factory, YOSBECTABectaConversionFactory& conversion,
                            YOMProgressReceiver* progress);
