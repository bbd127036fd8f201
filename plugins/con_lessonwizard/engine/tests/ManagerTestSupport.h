// The wizard manager's tests: a dialog that records what the manager asks
// of it, the module's texts and pictures from tables, a repository that
// hands out given bases, and the entries of a choice list read back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "FakeGraphicsFactory.h"
#include "YDKFacilities.h"
#include "YICCatalogServices.h"
#include "YICLessonWizardMgr.h"

namespace wizardtest
{
// Records the manager's calls; its count is the test's to watch.
class RecordingHost final : public YDKCounted<YICLessonWizardHost>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    void EnableNextButton() override { calls.push_back("enable"); }
    void DisableNextButton() override { calls.push_back("disable"); }
    YWSWindow* GetDialogWindow() override
    {
        calls.push_back("window");
        return nullptr;
    }
    YWSWindow* GetWizardPane() override
    {
        calls.push_back("pane");
        return nullptr;
    }
    void RedrawDialog() override { calls.push_back("redraw"); }
    int32_t Count()
    {
        Retain();
        return Release();
    }

    std::vector<std::string> calls;
};

// The module's texts, and its pictures by name (a new picture each time,
// as an archive's table loads them).
class TableStrings final : public YDKCounted<YOSStringTable>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSStringTable, YOSResourceProperty>(this, id, out);
    }
    YOSBOOL GetPropertyName(YOSString** out) override { return g_oObjectFactory->CreateString(L"STRINGTABLE", out); }
    const wchar_t* GetString(const wchar_t* key) override
    {
        const auto found = texts.find(key);
        return found == texts.end() ? nullptr : found->second.c_str();
    }
    std::map<std::wstring, std::wstring> texts;
};

class TableImages final : public YDKCounted<YGSImageTable>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YGSImageTable, YOSResourceProperty>(this, id, out);
    }
    YOSBOOL GetPropertyName(YOSString** out) override { return g_oObjectFactory->CreateString(L"IMAGETABLE", out); }
    YOSBOOL GetImage(const wchar_t* name, YGSBitmapImage** out) override
    {
        *out = nullptr;
        if (names.count(name) == 0)
            return 0;
        *out = new ydktest::FakeBitmap();
        return 1;
    }
    std::map<std::wstring, int> names;
};

// A repository that hands out the bases it is given.
class ServingRepository final : public YDKCounted<YICRepository>
{
public:
    ServingRepository(YICKnowledgeBase* knowledge, YICAssetBase* assets) : m_knowledge(knowledge), m_assets(assets) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YICRepository>(this, id, out);
    }
    int32_t Open() override { return 0; }
    int32_t Close() override { return 0; }
    YOSBOOL IsOpen() override { return 1; }
    YOSBOOL GetName(YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }
    int32_t GetType() override { return YIC_LOCAL_REPOSITORY_TYPE; }
    YOSBOOL GetAssetBase(YICAssetBase** out) override { return YDKHandOut(m_assets.Get(), out); }
    YOSBOOL GetKnowledgeBase(YICKnowledgeBase** out) override { return YDKHandOut(m_knowledge.Get(), out); }
    YOSBOOL ImportContentPack(const wchar_t*, YICImportProgressCallback) override { return 0; }
    YOSBOOL ExportContentPack(int32_t, int32_t, int32_t) override { return 0; }

private:
    YDKPtr<YICKnowledgeBase> m_knowledge;
    YDKPtr<YICAssetBase> m_assets;
};

// The entries of a choice list, in order (not retained).
inline std::vector<YIC_DEFINE_ACTIVITY_DATA*> EntriesOf(YOSArray* array)
{
    std::vector<YIC_DEFINE_ACTIVITY_DATA*> entries;
    for (YOSInterface* element : ElementsOf<YOSInterface>(array))
        entries.push_back(YICDefineEntryOf(element));
    return entries;
}

// The display texts of a list, joined by "|".
inline std::wstring TextsOf(YOSArray* array)
{
    std::wstring texts;
    for (YIC_DEFINE_ACTIVITY_DATA* entry : EntriesOf(array))
        texts += (texts.empty() ? L"" : L"|") + std::wstring(entry->displayText.GetBuffer());
    return texts;
}

// The enabled flags of a list, as "1010".
inline std::string EnabledOf(YOSArray* array)
{
    std::string flags;
    for (YIC_DEFINE_ACTIVITY_DATA* entry : EntriesOf(array))
        flags += entry->enabled != 0 ? '1' : '0';
    return flags;
}

// The module's texts and pictures from tables while the object lives.
class ModuleTables
{
public:
    ModuleTables()
    {
        m_strings.Attach(new TableStrings());
        m_images.Attach(new TableImages());
        m_savedStrings = g_oStringTable;
        m_savedImages = g_oImageTable;
        g_oStringTable.Assign(m_strings.Get());
        g_oImageTable.Assign(m_images.Get());
        Text(L"STR_WIZARD_DIALOG_TITLE", L"Activity Wizard");
        for (int n = 0; n < 4; ++n)
        {
            Text(L"STR_AGE_RANGE_" + std::to_wstring(n), L"range " + std::to_wstring(n));
            Image(L"IMAGE_AGE_RANGE_" + std::to_wstring(n));
            Image(L"IMAGE_DISABLED_AGE_RANGE_" + std::to_wstring(n));
        }
    }
    ~ModuleTables()
    {
        g_oStringTable = m_savedStrings;
        g_oImageTable = m_savedImages;
    }
    ModuleTables(const ModuleTables&) = delete;
    ModuleTables& operator=(const ModuleTables&) = delete;

    void Text(const std::wstring& key, const std::wstring& text) { m_strings->texts[key] = text; }
    void Image(const std::wstring& name) { m_images->names[name] = 1; }

private:
    YDKPtr<TableStrings> m_strings;
    YDKPtr<TableImages> m_images;
    YDKPtr<YOSStringTable> m_savedStrings;
    YDKPtr<YGSImageTable> m_savedImages;
};
} // namespace wizardtest
