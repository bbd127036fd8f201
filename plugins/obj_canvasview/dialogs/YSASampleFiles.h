// The sample lessons the page dialogs offer (transitions, animation
// templates): the files of one subfolder of the per-user folder, then of the
// installation folder, and the first document of one such file. Every file
// system object keeps a current folder of its own, so listing never moves
// the process's working directory, which other threads resolve relative
// paths against. Any thread.
#pragma once

#include <string>
#include <vector>

#include "YDKPtr.h"

class YOMObject;

struct YSA_SAMPLE_FILE
{
    std::wstring name; // as listed
    std::wstring path; // full path
};

// The files of "<folder>" below the per-user folder, then below the
// installation folder, whose names contain `part`; a name both have is
// taken from the user's folder. By name within each folder (the listing's
// own order is none). A missing folder gives nothing.
std::vector<YSA_SAMPLE_FILE> YSAListSampleFiles(const wchar_t* folder, const wchar_t* part);

// The first document of the lesson file, read by the serializer of its
// extension; null, with a level-2 line naming `what` and the file, when it
// has no serializer, does not load or holds no document.
YDKPtr<YOMObject> YSALoadSampleDocument(const YSA_SAMPLE_FILE& file, const wchar_t* what);
