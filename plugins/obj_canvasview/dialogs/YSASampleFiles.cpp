/*
 * Finds lesson files in two places and turns one of them into a document object. The listing hands
 * out name and path pairs, and the loader takes such a pair, picking the reader by the path's
 * extension and using the name only for its log lines. Both ask the global system object for a new
 * file system object on each use, so no state is kept between calls.
 */
#include "YSASampleFiles.h"

#include <algorithm>

#include "YDKGlobals.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMPageObjects.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "yom/YOMObjectModel.h"

std::vector<YSA_SAMPLE_FILE> YSAListSampleFiles(const wchar_t* folder, const wchar_t* part)
{
    std::vector<YSA_SAMPLE_FILE> found;
    if (g_oSystem.IsNull() || folder == nullptr || part == nullptr)
        return found;
    // The order matters: names found in the first folder hide equal ones in the second. A folder
    // that cannot be opened is skipped without ending the search.
    for (uint32_t standard : {YOS_FOLDER_USER, YOS_FOLDER_APPLICATION})
    {
        // A fresh object each time: its current folder is its own.
        YDKPtr<YOSFileSystem> files;
        YDKPtr<YOSList> names;
        YDKPtr<YOSString> base;
        if (!g_oSystem->GetFileSystem(&files) || files.IsNull() || !files->ChangeDirectory(standard) ||
            !files->GetCurrentDirectory(&base) || base.IsNull() || base->GetBuffer() == nullptr)
            continue;
        const std::wstring folderPath = std::wstring(base->GetBuffer()) + L"/" + folder;
        if (!files->SetCurrentDirectory(folderPath.c_str()) || !files->FindFiles(L"*", &names, 0) || names.IsNull())
            continue;
        std::vector<YSA_SAMPLE_FILE> listed;
        for (const YDKPtr<YOSInterface>& item : YOMItemsOf(names))
        {
            YDKPtr<YOSString> name = YOMAs<YOSString>(item);
            if (name.IsNull() || name->GetBuffer() == nullptr)
                continue;
            const std::wstring text = name->GetBuffer();
            // Names are compared exactly, so two that differ only in case both stay.
            if (text.find(part) == std::wstring::npos ||
                std::any_of(found.begin(), found.end(), [&](const YSA_SAMPLE_FILE& f) { return f.name == text; }))
                continue;
            listed.push_back(YSA_SAMPLE_FILE{text, folderPath + L"/" + text});
        }
        std::sort(listed.begin(), listed.end(),
                  [](const YSA_SAMPLE_FILE& a, const YSA_SAMPLE_FILE& b) { return a.name < b.name; });
        // Sorting is per folder, not overall: user files b and d with installed a and b give b, d,
        // a.
        found.insert(found.end(), listed.begin(), listed.end());
    }
    return found;
}

YDKPtr<YOMObject> YSALoadSampleDocument(const YSA_SAMPLE_FILE& file, const wchar_t* what)
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> extension;
    YDKPtr<YOMSerializer> serializer;
    YDKPtr<YOMSerializerManager> serializers = YOMGlobals().serializerManager;
    YDKPtr<YOSList> loaded = YOMNewList();
    // Each test relies on the ones before it, so the order must stay.
    if (serializers.IsNull() || loaded.IsNull() || g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) ||
        files.IsNull() || !files->GetExtension(file.path.c_str(), &extension) || extension.IsNull() ||
        !serializers->FindSerializer(extension->GetBuffer(), &serializer) || serializer.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"%ls \"%ls\" has no reader", what, file.name.c_str());
        return YDKPtr<YOMObject>();
    }
    const uint32_t code = serializer->Load(loaded, file.path.c_str(), nullptr, nullptr, 1);
    std::vector<YDKPtr<YOMObject>> documents = YOMObjectsOf(loaded);
    // A logged code of 0 means the load succeeded but gave no objects.
    if (code != 0 || documents.empty())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"%ls \"%ls\" does not load (%u)", what, file.name.c_str(), code);
        return YDKPtr<YOMObject>();
    }
    return documents.front();
}
