// The current page handed to the collaboration windows of the system
// program: written twice as lessons, once as it is and once flattened for
// machines and devices that lack this view's object kinds (texts, media and
// groups as pictures, large pictures reduced, links and sounds dropped).
// GTK thread: the conversions draw the page's objects.
#pragma once

#include <cstdint>
#include <string>

#include "YDKPtr.h"
#include "YOSSystem.h"

class YOMObject;
class YOMSerializer;

// The target takes the source's transparency, metadata and animations; with
// geometry also its corners (the size brought up to whole units), angle and
// line and fill style.
void CopyObjectAttributes(YOMObject* source, YOMObject* target, bool withGeometry);

// A picture object of the object drawn upright at the size of its corners,
// carrying its place and angle; null when no bitmap or object can be made.
YDKPtr<YOMObject> RenderTextObjectAsImage(YOMObject* object);
YDKPtr<YOMObject> RenderMultimediaObjectAsImage(YOMObject* object);
// The picture reduced to the size it is shown at; null when it is not shown
// smaller than it is.
YDKPtr<YOMObject> DownsampleImageObject(YOMObject* object);
// Removes hyperlinks and sounds, and click or drag actions that run them.
void StripLinkAndSoundActions(YOMObject* object);
// A new container of the children converted (or copied); the original stays.
YDKPtr<YOMObject> FlattenContainerForExport(YOMObject* container);
// A copy of the page whose objects are converted in place, in their order.
bool FlattenDocumentForCollaboration(YOMObject* page, YOMObject** out);
// Every container on the page becomes one opaque picture.
bool RasterizeContainersForCollaboration(YOMObject* page);

// The digits of a launch at that time: millisecond, second, minute, hour,
// day, month and year without separators.
std::wstring YOMCollaborationStem(const YOS_SYSTEM_TIME& time);

struct YOMCollaborationFiles
{
    std::wstring full; // the page as it is
    std::wstring flat; // the flattened page
};

// Writes the page into two new files of the folder named after the time
// ("<digits>.ink" and "<digits>m.ink"; "-1", "-2" ... after the digits when
// that pair is taken). Each name is taken exclusively and written through
// the serializer's own temporary file. Only the full file when the page
// cannot be flattened; false unless both were written.
bool YOMWriteCollaborationFiles(YOMObject* page, YOMSerializer* serializer, const std::wstring& folder,
                                const YOS_SYSTEM_TIME& time, YOMCollaborationFiles* out);

// The command word for the system program: the COMMAND element, its file
// attributes escaped by the XML writer, in double quotes.
std::wstring YOMCollaborationCommand(const YOMCollaborationFiles& files);
