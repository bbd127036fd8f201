// The gallery's content store: every item and folder of the user in memory,
// the folder hierarchy under the five localized top folders, which folders
// may change, adding, replacing and removing items, the folder made current
// and its contents for the windows, the index file that lets the next start
// skip the descriptors, and the load of the store from disk.
//
// One manager per process (g_pGalleryManager), made and released on the GTK
// thread. It has no lock of its own: it is used on the GTK thread, and on
// the worker thread only while a work operation runs with the windows
// disabled. Descriptors and the index file are replaced whole or not at all;
// what a killed run left is swept when the next manager is made.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "YDKPtr.h"
#include "YSAGalleryItem.h"
#include "YSAGalleryStorage.h"

class YGSBitmapImage;
class YGSImage;
class YOSThreadSync;

// Items handed out by the store, each held by the list.
typedef std::vector<YDKPtr<YSAGalleryItem>> YSAGalleryItemList;

// What the store tells the program's windows when folders come and go and
// when a folder is shown. The windows hand themselves to the manager
// (SetViews) and take themselves back before they go; any may be absent.
class YSAGalleryFolderTreeView
{
public:
    // Adds the folder (and any missing ancestors); sorted for every folder but
    // the top folders, which are appended as the store adds them.
    virtual uint32_t AddFolder(const std::wstring& path, uint32_t imageKind, bool sorted) = 0;
    virtual void RemoveFolder(const std::wstring& path) = 0;
    virtual void SelectFolder(const std::wstring& path) = 0;

protected:
    ~YSAGalleryFolderTreeView() = default;
};

class YSAGalleryContentView
{
public:
    virtual void SetFolderKey(const std::wstring& path) = 0;
    virtual void SetItems(const YSAGalleryItemList& items) = 0;

protected:
    ~YSAGalleryContentView() = default;
};

class YSAGallerySearchView
{
public:
    virtual void ClearSearch() = 0;

protected:
    ~YSAGallerySearchView() = default;
};

class YSAGalleryMainView
{
public:
    virtual void UpdateCommands() = 0;

protected:
    ~YSAGalleryMainView() = default;
};

struct YSA_GALLERY_VIEWS
{
    YSAGallerySearchView* search = nullptr;
    YSAGalleryContentView* content = nullptr;
    YSAGalleryFolderTreeView* tree = nullptr;
    YSAGalleryMainView* main = nullptr;
};

class YSAGalleryManager
{
public:
    // Finds its storage folders in the per-user folder (making them when
    // missing), the folder picture in the program's image table and, with a
    // window system, registers its data format.
    YSAGalleryManager();
    YSAGalleryManager(const YSAGalleryManager&) = delete;
    YSAGalleryManager& operator=(const YSAGalleryManager&) = delete;

    int32_t Retain();
    // At 0 the index file is written and the manager freed.
    int32_t Release();

    // ---- The store
    // The program's start adds the five top folders first, fixed, in the
    // order gallery, vote, imports, markups, group work; vote, markups and
    // group work are read-only trees.
    void AddTopFolders();
    // Always true. A content item whose signature is in the store takes over
    // the older item; a folder item replaces the folder item of its path.
    bool AddItem(YSAGalleryItem* item, bool sorted);
    void RemoveItem(YSAGalleryItem* item, bool deleteFiles, bool unregisterFolder);
    // The items filed in the folder's subtree (null or empty: the current
    // folder), in store order; folder items only with includeFolders, the
    // folder's own item only with includeSelf, the folders above it only
    // with includeAncestors.
    void GetItems(const wchar_t* folder, YSAGalleryItemList& out, bool includeFolders, bool includeSelf,
                  bool includeAncestors) const;
    // Every item in store order.
    void GetAllItems(YSAGalleryItemList& out) const;
    size_t GetItemCount() const { return m_oItems.size(); }
    // Not retained for the caller.
    bool FindItemBySignature(const YSA_ITEM_SIGNATURE& signature, YSAGalleryItem** item) const;

    // ---- Folders
    bool FolderExists(const std::wstring& path) const;
    bool IsFixedFolder(const std::wstring& path) const;
    bool IsReadOnlyTree(const std::wstring& path) const;
    bool CanModifyFolder(const std::wstring& path) const;
    bool CanChangeFolder() const;
    bool CanMoveFolder() const;
    bool CanAddContent() const;
    bool HasContent() const;
    // The path equals the folder or lies below it.
    static bool IsInFolder(const std::wstring& folder, const std::wstring& path);
    static bool ContainsFolder(const std::wstring& a, const std::wstring& b) { return IsInFolder(b, a); }

    // ---- Paths
    std::wstring GetCurrentPath() const { return m_strCurrentPath; }
    // "\" and the localized name of each top folder.
    std::wstring GetGalleryFolderPath() const;
    std::wstring GetVoteFolderPath() const;
    std::wstring GetImportsFolderPath() const;
    std::wstring GetMarkupsFolderPath() const;
    std::wstring GetGroupWorkFolderPath() const;
    // Whether the path is one of those five.
    bool IsTopFolderPath(const std::wstring& path) const;
    // Full paths ending with the separator; empty when the folder could not
    // be entered.
    const std::wstring& GetGalleryStorageFolder() const { return m_strGalleryStorageFolder; }
    const std::wstring& GetMarkupsStorageFolder() const { return m_strMarkupsStorageFolder; }
    const std::wstring& GetGroupWorkStorageFolder() const { return m_strGroupWorkStorageFolder; }
    // Not retained; null without a graphics service.
    YGSImage* GetFolderImage() const;
    // 0 without a window system.
    uint32_t GetItemFormat() const { return m_nItemFormat; }
    // The "_" that each of the fourteen file-name characters (blank, \ / * ?
    // < > " . : line feed, carriage return, tab, $) becomes; false for others.
    static bool GetFileNameReplacement(wchar_t character, wchar_t* replacement);

    // ---- Windows
    void SetViews(const YSA_GALLERY_VIEWS& views) { m_views = views; }
    // Makes the folder current and shows it; nothing until the search bar,
    // the content pane and the folder tree are there.
    void ShowFolder(const std::wstring& path);

    // The items of the last copy or drag and the folder they came from. The
    // list holds its items; removing an item from the store takes it out.
    void SetCutItems(const YSAGalleryItemList& items, const std::wstring& folder);
    const YSAGalleryItemList& GetCutItems() const { return m_oCutItems; }
    const std::wstring& GetCutFolder() const { return m_strCutFolder; }

    // ---- For the items and the work operations
    // Writes "gallery.dat" in the per-user "app_gallery" folder.
    bool _SaveIndex();
    // Removes it, at most once a run (the store's life).
    bool _RemoveIndexFile();
    // Fills the store from the index file when it is this locale's and lists
    // `expected` items; otherwise removes it and adds nothing.
    bool _LoadIndex(uint32_t expected);
    // Fills the store from the index file or, failing that, from the
    // descriptors of the gallery storage folder; a descriptor that does not
    // read is passed over with a level-2 line and stays on disk.
    bool _LoadGalleryItems(void* argument);
    // A folder item for the path and each missing parent, added and saved.
    void _EnsureFolderPath(const std::wstring& path);
    void _EnsureItemFolders();
    // Takes the item out of the list and inserts it again where its sort key
    // goes; an item not in the store is left alone.
    void _ResortItem(YSAGalleryItem* item);
    void _AddSignature(const YSA_ITEM_SIGNATURE& signature, YSAGalleryItem* item);
    void _RemoveSignature(const YSA_ITEM_SIGNATURE& signature);

private:
    ~YSAGalleryManager();

    void _InsertItem(YSAGalleryItem* item, bool sorted);
    // RemoveItem for an item that a new one replaces: the files both name
    // stay, so that replacing an item by itself loses nothing.
    void _ReplaceItem(YSAGalleryItem* old, YSAGalleryItem* replacement, bool unregisterFolder);
    std::wstring _TopFolderPath(const wchar_t* key) const;
    YSAGalleryItem* _FolderItem(const std::wstring& path) const;
    // Whether an item read from the index or a descriptor may join the store
    // (a known type, plain file names, no top folder, no signature or folder
    // path the store has already); names the item in a level-2 line when it
    // may not.
    bool _AcceptLoadedItem(YSAGalleryItem* item, const std::wstring& source) const;

    std::atomic<int32_t> m_nRefCount{1};
    std::wstring m_strCurrentPath;
    YSAGalleryItemList m_oItems;
    // The items of m_oItems, for the re-sort of items not yet added.
    std::unordered_set<const YSAGalleryItem*> m_members;
    std::map<std::wstring, YDKPtr<YSAGalleryItem>> m_oFolders;
    std::map<YSA_ITEM_SIGNATURE, YDKPtr<YSAGalleryItem>> m_oSignatures;
    std::wstring m_strGalleryStorageFolder;
    std::wstring m_strMarkupsStorageFolder;
    std::wstring m_strGroupWorkStorageFolder;
    uint32_t m_nItemFormat = 0;
    YDKPtr<YOSThreadSync> m_oLock;
    YDKPtr<YGSBitmapImage> m_oFolderImage;
    YSAGalleryItemList m_oCutItems;
    std::wstring m_strCutFolder;
    YSA_GALLERY_VIEWS m_views;
    // Set by the first removal of the index file in this run (one store is
    // one run): later changes leave the file system alone.
    std::atomic<bool> m_bIndexRemoved{false};
};

// The process's store, from the program's start to its exit.
extern YSAGalleryManager* g_pGalleryManager;
// Set by the start word "GENERATE_GALLERY": packs then carry every folder of
// an item.
extern bool g_bGenerateGallery;
