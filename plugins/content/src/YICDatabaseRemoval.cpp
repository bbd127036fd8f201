// Removing one content pack: the rows only that pack maps go, together with
// what the schema's ON DELETE actions take along; shared rows stay.
#include "YICDatabase.h"

#include <cwchar>

#include "YDKObject.h"
#include "YICDatabaseStatements.h"

namespace
{
// Letters are limited to ASCII. Dots and slashes are refused, so a part can neither be ".." nor
// add another folder level.
bool YICIsDataFileNamePart(const wchar_t* text, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const wchar_t c = text[i];
        const bool allowed =
            (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'-';
        if (!allowed)
            return false;
    }
    return true;
}
} // namespace

// Accepts two folders of two characters, a base name of 8 to 64 characters and ".ink", 18 to 78
// characters in total. "89/ab/0123456789ab.ink" passes with 6 + 12 + 4 = 22.
bool YICIsDataFileName(const YDKString& name)
{
    const uint32_t length = name.GetLength();
    const uint32_t extension = 4;
    const uint32_t folders = 6;
    // Must come before the comparisons, which read at fixed offsets and subtract from the length.
    if (length < folders + 8 + extension || length > folders + 64 + extension)
        return false;
    const wchar_t* text = name.GetBuffer();
    return YICIsDataFileNamePart(text, 2) && text[2] == L'/' && YICIsDataFileNamePart(text + 3, 2) && text[5] == L'/' &&
           YICIsDataFileNamePart(text + folders, length - folders - extension) &&
           std::wcscmp(text + length - extension, L".ink") == 0;
}

// Lists the files of assets that no other pack maps. It has to run before DeletePackAssets, which
// removes the rows it reads. The list is created at the first name, so without files it is not
// created; one refused name fails the whole call.
bool YICDatabase::GetPackAssetFiles(const YICPackRecord& pack, YDKPtr<YOSList>& files)
{
    Scope query(*this, Statement::GetPackAssetFiles);
    if (!query.BindAndRun(pack.ID))
        return false;
    while (query->Step())
    {
        YDKString name;
        if (!yicdb::ReadText(query.Get(), 0, name))
            return false;
        // Another program's import wrote the name, and the caller moves the
        // file it names.
        if (!YICIsDataFileName(name))
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Refused the asset data file name '%ls'", name.GetBuffer());
            return false;
        }
        if (files.IsNull() && (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&files)))
            return false;
        YDKPtr<YDKObject<YDKString>> element;
        element.Attach(new YDKObject<YDKString>(name));
        files->AddTail(element);
    }
    return query.Finish();
}

template <class... Statements> bool YICDatabase::_DeleteForPack(const YICPackRecord& pack, Statements... statements)
{
    if (!_IsWritable())
        return false;
    auto run = [&](Statement statement) {
        Scope query(*this, statement);
        // The orphan deletes take no pack.
        return std::wcschr(GetStatementText(statement), L'?') != nullptr ? query.BindAndRun(pack.ID)
                                                                         : query.BindAndRun();
    };
    // The fold runs the statements from left to right and stops at the first failure. Earlier
    // deletions are not undone here; that takes a surrounding transaction.
    return (run(statements) && ...);
}

bool YICDatabase::DeletePackGroups(const YICPackRecord& pack)
{
    return _DeleteForPack(pack, Statement::DeletePackGroups);
}

bool YICDatabase::DeletePackAssets(const YICPackRecord& pack)
{
    return _DeleteForPack(pack, Statement::DeletePackAssets);
}

// The order matters: texts and languages count as orphans only once the translations pointing to
// them are gone.
bool YICDatabase::DeletePackTranslations(const YICPackRecord& pack)
{
    return _DeleteForPack(pack, Statement::DeletePackTranslations, Statement::DeleteOrphanTexts,
                          Statement::DeleteOrphanLanguages);
}

// An entity, attribute, value or fact that two packs map has a distinct pack count of 2 and stays.
bool YICDatabase::DeletePackFacts(const YICPackRecord& pack)
{
    return _DeleteForPack(pack, Statement::DeletePackEntities, Statement::DeletePackAttributes,
                          Statement::DeletePackValues, Statement::DeletePackFacts);
}

// Deletes by ID alone, with no test for sharing.
bool YICDatabase::DeleteContentPack(const YICPackRecord& pack)
{
    return _DeleteForPack(pack, Statement::DeleteContentPack);
}
