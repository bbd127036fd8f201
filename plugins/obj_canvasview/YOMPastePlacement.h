// Where pasted and dropped objects go: the clipboard data pasted onto one or
// more pages, an offset that keeps a copy off the object it was copied from,
// at most one vote question per layer, and pasted objects stripped of their
// animation settings. GTK thread.
#pragma once

#include <cstdint>

#include "YOSGeometry.h"

class YOMDocument;
class YOMObject;
class YOSCollection;
class YOSList;
class YOSString;
class YOSTransform;

// Paste results.
constexpr uint32_t YOM_PASTED_NOTHING = 0;
constexpr uint32_t YOM_PASTED_OBJECTS = 1;
constexpr uint32_t YOM_PASTED_PAGES = 2;
constexpr uint32_t YOM_PASTED_PAGE_PROPERTIES = 4;
constexpr uint32_t YOM_PASTED_DATA = 8;

// The paste flag that lets page properties without a target page arrive as
// pages.
constexpr uint32_t YOM_PASTE_AS_PAGES = 2;
// The placement search gives up after this many passes.
constexpr uint32_t YOM_PLACEMENT_MAX_PASSES = 1000;

// Pastes the clipboard onto the pages of `targets` (objects), into the
// document at `index` (pages) or as page properties; `out` (may be null)
// receives the pasted pages, or the objects for one target, or the data
// handed back. transform: page to view units (null: identity). fromFiles
// and fileType pass to YOMClipboardManager::Paste.
uint32_t InsertObjectsAtPoint(YOMDocument* document, YOSList* targets, uint32_t index, uint32_t flags,
                              YOSTransform* transform, YOSList** out, YOSBOOL* fromFiles, YOSString** fileType);
// The offset that moves the objects (centred on the page when asked) off
// every equal object of the layer, in steps of 5 view units; the objects
// themselves are left where they are.
YOSPOINT ComputeInsertPosition(YOMObject* layer, bool centre, YOSCollection* objects, float width, float height,
                               YOSTransform* transform);
// Stroke collections contribute their strokes (recursively), other objects
// themselves; out is made on first use.
bool FlattenGroups(YOSCollection* objects, YOSList** out);
bool HasVoteQuestion(YOMObject* object);
void RemoveVoteQuestion(YOMObject* layerOrPage);
// Adds the objects to the layer keeping at most one vote question there:
// the last of the list, in place of the layer's own. Stroke collections add
// their strokes.
void FilterVoteQuestionObjects(YOMObject* layer, YOSList* objects);
void FilterVoteQuestionObject(YOMObject* layer, YOMObject* object);
void ClearObjectAnimation(YOMObject* object, YOMObject* page, bool removeTrigger);
