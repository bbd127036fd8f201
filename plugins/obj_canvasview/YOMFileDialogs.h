// The open and save dialogs of the notebook, started in the folder the user
// chose last ("Last Path" of the user registry's notebook folder), the kind
// of file an extension names, and the dialogs' type filters.
#pragma once

#include <cstdint>
#include <string>

#include "YDKString.h"

class YOSList;
class YWSFileDialog;
class YWSWindow;

// Stores the folder; null removes the value.
void SetLastPath(const wchar_t* folder);
// The remembered folder when it can still be entered; a folder that cannot
// is forgotten.
bool GetLastPath(YDKString* out);

bool CreateFileDialogAtLastPath(YWSWindow* parent, YWSFileDialog** out);
bool CreateSaveDialogAtLastPath(YWSWindow* parent, YWSFileDialog** out);
// Runs the dialog; a confirmed one has its folder remembered.
uint32_t RunFileDialogAndRememberPath(YWSFileDialog* dialog, YWSWindow* parent);

bool IsPictureFileType(const wchar_t* extension);
bool IsMediaFileType(const wchar_t* extension);
bool IsDocumentFileType(const wchar_t* extension);
// Whether the multimedia system lists the extension (without the dot, any
// case) among the file patterns of the media kind (YMS_MEDIA_*); false
// without a multimedia system.
bool IsSupportedMultimediaExtension(const wchar_t* extension, uint32_t kind);

// Adds the title as a new filter when index is -1, then every pattern of
// the list to that filter; the filter's index.
int32_t AddFileFilter(YWSFileDialog* dialog, uint32_t flags, const wchar_t* title, YOSList* patterns,
                      int32_t index);
// A new list of the patterns of every readable image type.
bool GetImageFilePatterns(YOSList** out);
void GetPictureFileFilter(YWSFileDialog* dialog);
void GetAudioFileFilter(YWSFileDialog* dialog);
// All files, documents, pictures, video, audio and Flash, in that order.
void AddInsertFileFilters(YWSFileDialog* dialog);

// The string table's text of the key (the key itself without one), and the
// same with its one %ls filled with the argument.
const wchar_t* YOMModuleText(const wchar_t* key);
std::wstring YOMFormatModuleText(const wchar_t* key, const std::wstring& argument);
