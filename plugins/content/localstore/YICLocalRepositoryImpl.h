// The local content repository: an SQLite file through YICDatabase, its
// asset files in the machine-wide asset folder. One object answers as
// repository, asset base and knowledge base.
//
// Threads: a recursive lock serializes Open, Close, every query and every
// import, so the gallery may import on a worker thread while its window
// thread queries the same repository.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YICContentModel.h"
#include "YICDatabase.h"

class YOMSerializerManager;

class YICLocalRepositoryFactoryImpl final : public YDKCounted<YICRepositoryFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    int32_t GetType() override { return YIC_LOCAL_REPOSITORY_TYPE; }
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL OpenRepository(const wchar_t* databasePath, YICRepository** out) override;
};

class YICLocalRepositoryImpl final : public YICRepository, public YICAssetBase, public YICKnowledgeBase
{
public:
    explicit YICLocalRepositoryImpl(const wchar_t* databasePath);
    ~YICLocalRepositoryImpl() override;
    YICLocalRepositoryImpl(const YICLocalRepositoryImpl&) = delete;
    YICLocalRepositoryImpl& operator=(const YICLocalRepositoryImpl&) = delete;

    int32_t Retain() override;
    int32_t Release() override;
    // The three views; YOSInterface and anything else are refused.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // ---- YICRepository
    int32_t Open() override;
    int32_t Close() override;
    YOSBOOL IsOpen() override;
    YOSBOOL GetName(YOSString** out) override;
    int32_t GetType() override { return 0; }
    YOSBOOL GetAssetBase(YICAssetBase** out) override;
    YOSBOOL GetKnowledgeBase(YICKnowledgeBase** out) override;
    YOSBOOL ImportContentPack(const wchar_t* packPath, YICImportProgressCallback callback) override;
    YOSBOOL ExportContentPack(int32_t a, int32_t b, int32_t c) override;

    // ---- YICAssetBase and YICKnowledgeBase
    YOSBOOL GetRepository(YICRepository** out) override;
    YOSBOOL LoadAssetObject(YICAssetData* asset, YOMObject** out) override;
    YOSBOOL GetAssets(const wchar_t* tag, uint32_t assetType, int32_t unused, const wchar_t* locale,
                      YOSList** out) override;
    YOSBOOL GetSubjects(const wchar_t* locale, int32_t minAge, int32_t maxAge, YOSList** out) override;
    YOSBOOL GetAges(const wchar_t* subject, YOSArray** out) override;
    int32_t GetAttributes(const wchar_t* locale, const wchar_t* subject, int32_t minAge, int32_t maxAge,
                          int32_t minValues, YOSList** out) override;
    YOSBOOL GetAttributeValues(const wchar_t* locale, const wchar_t* subject, int32_t minAge, int32_t maxAge,
                               YICItem* attribute, YOSList** out) override;
    YOSBOOL GetFacts(const wchar_t* locale, YICItem* entity, YICItem* attribute, YICItem* value,
                     const wchar_t* subject, int32_t minAge, int32_t maxAge, YOSList** out) override;
    YOSBOOL GetEntities(const wchar_t* locale, YICItem* attribute, YICItem* value, const wchar_t* subject,
                        int32_t minAge, int32_t maxAge, YOSList** out) override;

    const YDKString& GetAssetFolder() const { return m_sAssetFolder; }

private:
    YOSInterface* Owner() { return static_cast<YICRepository*>(this); }
    bool GetItemFactory(YDKPtr<YICItemFactory>& factory);
    bool CreateList(YDKPtr<YOSList>& list);
    // A query's new result list, handed to the caller at once (kept in
    // `held` without an out-parameter); null when none was made.
    YOSList* StartResult(YOSList** out, YDKPtr<YOSList>& held);
    // Logs the message unless the item is there and of the type.
    bool IsItemOfType(YICItem* item, int32_t type, const wchar_t* message);
    // Refuses, logged, while the content folders or the database file
    // failed their check.
    bool CheckFolders();
    bool OpenDatabase();
    void CloseDatabase();
    // A query's bracket: the database open and one read transaction, so
    // that its many statements take the file's lock once.
    bool OpenForQuery();
    void CloseAfterQuery();
    bool ResolveLocale(YDKString& locale);
    bool SetNames(YICItem* item, const wchar_t* locale, const YDKString& name);
    bool FilterSubjectsByLocale(const wchar_t* locale, YOSList* subjects, YDKPtr<YOSList>& out);
    bool CreateAssetItem(YICContentPackDTO::YICAssetDataDTO* row, const wchar_t* locale, YICItemFactory* factory,
                         YDKPtr<YICAssetData>& item);
    bool SetAssetNames(YICItem* item, const wchar_t* locale, YICContentPackDTO::YICAssetDataDTO* row);
    // The PNG bytes of a thumbnail as an image; false for bytes that do not
    // load, and for thumbnails over 1 MiB or over 1024 pixels a side.
    bool CreateThumbnailImage(YDKPtr<YGSImage>& image, YOSData* bytes);
    // The asset's thumbnail, read once while its bytes stay the same: a
    // gallery asks for the same assets again and again, and items keep
    // clones of what they are given. Under m_lock.
    bool CachedThumbnail(int32_t asset, YOSData* bytes, YDKPtr<YGSImage>& image);
    // Items of the rows (YICEAVDTO) made by `create` and named; false when
    // one was left out for want of a name.
    template <class Create> bool AddNamedItems(YOSArray* rows, const wchar_t* locale, Create create, YOSList* out);

    std::atomic<int32_t> m_nRefCount{1};
    std::recursive_mutex m_lock;
    struct Thumbnail
    {
        std::string bytes;
        YDKPtr<YGSImage> image;
    };
    std::map<int32_t, Thumbnail> m_thumbnails;
    YDKString m_sName;
    YICDatabase m_database;
    bool m_bOpen = false;
    bool m_bReading = false;
    YDKPtr<YICItemFactory> m_oItemFactory;
    YDKString m_sAssetFolder;
    // The first content path that failed its check; empty when sound.
    YDKString m_sUnsafe;
    YDKPtr<YOSInterface> m_oSerializerManager;
};

// The default repository's file below the machine-wide folder, after
// creating (and checking) yorel/content; false when the chain is unsound.
bool YICDefaultRepositoryPath(YDKString& path);

// A thumbnail's stored PNG bytes as an image; false for bytes that do not
// load, and (with a level-2 line naming `owner`) for thumbnails over 1 MiB
// or over 1024 pixels a side. Binds the kit's graphics factory when unbound.
bool YICCreateThumbnailImage(YOSData* bytes, YDKPtr<YGSImage>& image, YOSInterface* owner = nullptr);
