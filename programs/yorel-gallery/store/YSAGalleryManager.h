// The gallery's content store: every item and folder of the user in memory,
// the folder hierarchy under the five localized top folders, which folders
// may change, adding, replacing and removing items, the folder made current
// and its contents for the windows, the index file that lets the next start
// skip the descriptors, and the load of the store from disk.
//
// One manager per process (g_pGalleryManager), made and released on the GTK
// thread. The store has no lock of its own: it is used on the GTK thread,
// and on the worker thread only while a work operation runs with the windows
// disabled (from _StartWorker to the posted _EnableWindows). The worker
// reaches the windows only through calls posted to the main window's event
// manager; its releasing stops the worker first, serving the calls the
// worker waits for meanwhile. Descriptors and the index file are replaced
// whole or not at all; what a killed run left is swept when the next
// manager is made.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "YDKPtr.h"
#include "YOMClipboardManager.h"
#include "YSAGalleryItem.h"
#include "YSAGalleryStorage.h"

class YDKEventManager;
class YGSBitmapImage;
class YGSImage;
class YOMObject;
class YOSList;
class YOSThread;
class YOSThreadSync;
class YOSXMLElement;
class YWSDataObject;
class YWSWindow;
struct YIC_IMPORT_PROGRESS;

// The longest name a folder is renamed to, in characters.
constexpr size_t YSA_FOLDER_NAME_LIMIT = 128;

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
    // The pane's window enabled or disabled (a work operation runs).
    virtual void Enable(bool enable) = 0;
    // The folder selected in the tree; empty when none.
    virtual std::wstring GetSelectedFolder() { return std::wstring(); }

protected:
    ~YSAGalleryFolderTreeView() = default;
};

class YSAGalleryContentView
{
public:
    virtual void SetFolderKey(const std::wstring& path) = 0;
    virtual void SetItems(const YSAGalleryItemList& items) = 0;
    virtual void Enable(bool enable) = 0;
    // The pane's status line (a work operation's progress).
    virtual void SetMessage(const std::wstring& text) = 0;
    virtual void SelectItems(const YSAGalleryItemList& items) = 0;
    // Appends the selected items, in selection order.
    virtual void GetSelection(YSAGalleryItemList& items) = 0;
    virtual void SetFocus() = 0;
    // The window that renders the pane's data objects; null when none.
    virtual YWSWindow* GetDataWindow() { return nullptr; }

protected:
    ~YSAGalleryContentView() = default;
};

class YSAGallerySearchView
{
public:
    virtual void ClearSearch() = 0;
    virtual void Enable(bool enable) = 0;
    // The bar's text as the search takes it.
    virtual std::wstring GetSearchText() const { return std::wstring(); }

protected:
    ~YSAGallerySearchView() = default;
};

// Work states of the main window: busy while a work operation runs (the
// window system's SetBusy (1, 0)), idle again after it (SetBusy (0, 0)).
constexpr uint32_t YSA_WORK_STATE_BUSY = 0;
constexpr uint32_t YSA_WORK_STATE_IDLE = 1;

class YSAGalleryMainView
{
public:
    virtual void UpdateCommands() = 0;
    // The status text in the content pane with the processing animation,
    // and its end.
    virtual void StartProgressAnimation(const std::wstring& text) = 0;
    virtual void StopProgressAnimation() = 0;
    virtual void SetWorkState(uint32_t state) = 0;
    // Readies the window for the focus a pane takes next.
    virtual void PrepareFocus() = 0;
    // The parent of the gallery's dialogs and message boxes; may be null.
    virtual YWSWindow* GetWindow() = 0;

protected:
    ~YSAGalleryMainView() = default;
};

struct YSA_GALLERY_VIEWS
{
    YSAGallerySearchView* search = nullptr;
    YSAGalleryContentView* content = nullptr;
    YSAGalleryFolderTreeView* tree = nullptr;
    YSAGalleryMainView* main = nullptr;
    // The main window's event manager (or, before there is one, any kit
    // event manager): the worker's calls reach the GTK thread through it;
    // without it the worker posts nothing. Retained while set.
    YDKEventManager* events = nullptr;
};

// The request of a search job: the text (blanks at its end already
// dropped by the search bar) and the folder whose subtree it searches.
struct YSA_GALLERY_SEARCH
{
    std::wstring query;
    std::wstring folder;
};

// A work operation: runs on the worker thread with the argument the
// starter gave it, which it owns and frees.
typedef std::function<uint32_t(void*)> YSAGalleryWork;

// The request of a content-pack import job: the pack files and whether
// they are shipped content being installed (items keep the folders their
// descriptors name) or a user's import (below a new pack folder of the
// imports folder).
struct YSA_GALLERY_IMPORT
{
    bool install = false;
    std::vector<std::wstring> files;
};

// The request of a content-pack export job: the pack to write, the gallery
// path the export started from (only the folders below it go into the
// pack) and the items in order; folders and top folders may be among them.
struct YSA_GALLERY_EXPORT
{
    std::wstring pack;
    std::wstring base;
    YSAGalleryItemList items;
};

// Kinds of ImportInkFolder: the markups folder (a page of each file, a
// markup item) and the group-work folder (the whole document).
constexpr uint32_t YSA_INK_MARKUPS = 0x1;
constexpr uint32_t YSA_INK_GROUP_WORK = 0x2;

class YSAGalleryManager final : public YOSThreadCallback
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

    // ---- Deleting and adding content
    // Removes the folder's subtree: its folder items and the items filed
    // only there (an item also filed elsewhere stays, saved without the
    // folder's paths), files included; then shows the parent.
    void DeleteFolder(const std::wstring& path);
    // Each folder of the set that holds nothing (no item, no sub-folder).
    void DeleteEmptyFolders(const YSAStringSet& folders);
    // The name, or the name with " (n)" from 1, that no item of the current
    // folder's subtree has.
    std::wstring MakeUniqueName(const std::wstring& name) const;
    static bool ContainsItemName(const YSAGalleryItemList& items, const std::wstring& name);
    // New items in the folder from a list of objects (kind 8: of file names,
    // read by LoadObjectsFromFiles first), with the item flags (bit 0 a page
    // a markup, bit 1 a document group work); then the folder is shown with
    // them selected.
    void AddObjects(const std::wstring& folder, YOSList* list, uint32_t kind, uint32_t flags);
    // The first object of each file a serializer reads, its "SOURCE_FILE"
    // the file; a file none reads is passed over with a level-1 line.
    void LoadObjectsFromFiles(YOSList* files, YOSList* objects);
    // After the teacher's yes: the current folder's subtree (DeleteFolder),
    // or the selection taken out of the current folder's subtree (an item
    // filed elsewhere stays there), then the search bar's text searched
    // again. Nothing without the main window or when the enabler says no.
    void DeleteCurrentFolder();
    void DeleteSelection();
    // A read-only tree allows it only at the markups and group-work top
    // folders; then a selection without fixed items.
    bool CanDeleteSelection();
    // A file chosen in the open dialog becomes a new item of the current
    // folder; a file that gives no object shows "STR_INVALID_FILE_MESSAGE".
    void InsertFile();
    // Without leading and trailing blanks (U+0020 only).
    static std::wstring TrimBlanks(const std::wstring& text);
    static std::wstring RemoveBackslashes(const std::wstring& text);
    // The imports folder's sub-folder of a pack: its file's title, with the
    // word of "STR_PACK" after a blank unless it ends with it already.
    void AppendPackFolderName(const wchar_t* packFile, std::wstring& path) const;

    // ---- Content packs (GTK thread; the jobs run on the worker)
    // The open dialog for one pack; OK imports it (ImportFiles). Always true.
    bool ImportContentPack();
    // The save dialog named after the current folder; OK starts the export
    // of the items unless a job runs. Always true.
    bool ExportPack(const YSAGalleryItemList& items, const std::wstring& basePath);
    // Whether the current folder lies in the imports folder and holds
    // something below it; and that with a selection.
    bool CanMoveImportsToGallery() const;
    bool CanMoveSelectionToGallery();
    // The content of the current folder's subtree (of the selection) moves
    // from its pack folder of the imports folder into the gallery folder;
    // the pack folders left empty go.
    void InstallImports();
    void InstallSelection();
    // Moves one item; every pack folder it left joins the set.
    bool _InstallImportedItem(YSAGalleryItem* item, YSAStringSet& packFolders);

    // ---- Drop folders: lesson files other programs leave for the gallery
    // Every "*.ink" of the folder becomes an item of the kind in its top
    // folder; a file is deleted once its item is in the store and saved.
    // Any thread that owns the store. Always true.
    bool ImportInkFolder(const std::wstring& folder, uint32_t kind);

    // ---- Installation: the packs shipped in the system folder's
    // "app_gallery/install" are copied once per user into the gallery's
    // "install" folder; the older gallery of a previous generation and the
    // packs waiting there are installed, and the store loaded when anything
    // waited. On the set-up run's thread or the worker. True when every
    // waiting pack or folder was installed (what fails stays for the next run).
    bool InstallGalleryContent();
    // Whether something waits for InstallGalleryContent.
    bool HasContentToInstall() const;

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
    // On the GTK thread; the windows take themselves back (empty views)
    // before they go.
    void SetViews(const YSA_GALLERY_VIEWS& views);
    // Makes the folder current and shows it; nothing until the folder tree
    // is there (the search bar and the content pane are served when there).
    void ShowFolder(const std::wstring& path);

    // The items of the last copy or drag and the folder they came from. The
    // list holds its items; removing an item from the store takes it out.
    void SetCutItems(const YSAGalleryItemList& items, const std::wstring& folder);
    const YSAGalleryItemList& GetCutItems() const { return m_oCutItems; }
    const std::wstring& GetCutFolder() const { return m_strCutFolder; }

    // ---- Clipboard and drag data (GTK thread; YSAGalleryTransfer.cpp)
    // The object view's clipboard manager, when the program has one:
    // without it no objects go on data objects and none are pasted.
    void SetClipboardManager(YOMClipboardManager* clipboard);
    YOMClipboardManager* GetClipboardManager() const { return m_pClipboard.Get(); }
    // The selection's formats, cut items and objects (or lesson paths) on
    // the data object; the effects a drop may have: 0 none (a folder among
    // the items, no content pane), 1 copy only (an item filed in a
    // read-only tree), 3 copy or move.
    uint32_t PutSelectionOnDataObject(YWSDataObject* data);
    // The selection on a new clipboard data object.
    void Copy();
    // The path under the folder format. Always 3.
    uint32_t SetFolderDragData(YWSDataObject* data, const std::wstring& path);
    // The current folder on a new clipboard data object, when it may move.
    void CopyFolder();
    // Whether the data may be pasted into the folder selected in the tree,
    // or dropped on the target folder (a drag over the tree: the folder
    // under the pointer). A folder never goes into its own subtree.
    bool CanPasteData(YWSDataObject* data);
    bool CanPasteData(YWSDataObject* data, const std::wstring& target);
    bool CanPaste();
    // Forgets the cut items and the clipboard manager's drag objects.
    void ClearCutItems();
    // Set by a drop that moved the cut items; read by the drag's source.
    bool AreItemsMoved() const { return m_bItemsMoved; }
    void SetItemsMoved(bool moved) { m_bItemsMoved = moved; }

    // ---- Editing folders and items (GTK thread; YSAGalleryEditing.cpp).
    // Names are cleaned (blanks trimmed, backslashes removed) and a renamed
    // folder's cut to YSA_FOLDER_NAME_LIMIT characters; every descriptor
    // changed is saved whole or not at all.
    // A folder below the current one, named in the properties dialog.
    void NewFolder();
    // Renames the current folder and files every item below it under the
    // new path; a sibling's name or an empty name is refused with its
    // message. When a descriptor cannot be saved every item keeps its old
    // paths (false).
    bool RenameFolder(const std::wstring& name);
    // The current folder's name and keywords in the properties dialog.
    void EditFolderProperties();
    // The selected items' names (one item), keywords and a background's
    // picture and layout in the properties dialog.
    void EditSelectionProperties();
    // The clipboard's data into the folder selected in the tree.
    void Paste();
    // The data pasted or dropped into the folder selected in the tree (or
    // the target): a gallery folder with its subtree, the cut items, or
    // objects the clipboard manager makes of foreign data. Answers the
    // effect, 0 when a folder or item was refused or failed.
    uint32_t PasteData(YWSDataObject* data, uint32_t effect);
    uint32_t PasteData(YWSDataObject* data, uint32_t effect, const std::wstring& target);
    // After a move by drag and drop: the cut items leave the cut folder for
    // the destination.
    void FinishMove(const std::wstring& destination);
    // The path with its folder `from` replaced by `to`; a path outside
    // `from` stays as it is.
    static std::wstring ReplacePathPrefix(const std::wstring& path, const std::wstring& from, const std::wstring& to);

    // ---- The selection's commands and their enablers (GTK thread;
    // YSAGalleryCommands.cpp). The selection is the content pane's; without
    // the pane the enablers are false and the commands do nothing.
    // The selected items, their common type (-1 when they differ, 0 only
    // folders) and whether a folder is among them.
    void GetSelection(YSAGalleryItemList& items, int32_t* type, bool* hasFolder);
    bool HasSelection();
    bool IsSelectionNonEmpty();
    bool IsPageSelection();
    bool CanSelectAll() const { return true; }
    bool CanImportPack() const { return true; }
    bool HasCommonFolders();
    bool CanEditProperties();
    bool CanOpenMarkup();
    // The folders every selected item is filed in (equal folder sets only).
    void GetCommonFolders(YSAStringSet& folders);
    void SelectAll();
    // The selected pages as a new lesson file, chosen in the save dialog.
    void SaveSelectionAsLesson();
    // The selected pages through the print dialog.
    void PrintSelection();
    // The markup's copy in the markups storage folder ("<32 hex>.ink"),
    // which exists while the markup program edits it.
    std::wstring GetMarkupCopyPath(const YSAGalleryItem* item) const;
    // Copies a markup's content to its copy and starts the markup program on
    // it, then the toolbox.
    void OpenMarkup(YSAGalleryItem* item);
    void OpenSelectedMarkup();
    void ExportCurrentFolder();
    void ExportSelection();
    // Folders of the list expanded into their items; only non-folder items
    // come out, an item filed in two listed folders twice.
    void _CollectItemsRecursive(const YSAGalleryItemList& items, YSAGalleryItemList& out) const;
    // The selected items' pages in a new document (the first page of each
    // document); null without an object factory.
    bool _MakeSelectionDocument(YOMObject** out);

    // ---- The worker: one work operation at a time on the thread "yorel
    // Gallery Worker Thread", the panes disabled meanwhile. Starting,
    // stopping and the posted calls are the GTK thread's; a work operation
    // reads IsWorkCancelled between its steps, reports progress, and ends
    // by posting the end of the job (PostJobEnd) last.
    // Stops the worker and starts the load of the store (_LoadGalleryItems)
    // with the panes disabled. Always true.
    bool LoadGallery();
    // Imports content packs as one job; while a job runs they wait and are
    // imported together (not as an installation) when it has ended. False
    // when they wait.
    bool ImportFiles(const std::vector<std::wstring>& files, bool install);
    // Whether a job is under way for the user: from its start until its
    // posted _EnableWindows has run.
    bool IsWorking() const { return m_bWorking; }
    // The files waiting for the running job's end.
    const std::vector<std::wstring>& GetPendingPacks() const { return m_oPendingPacks; }
    // The work operation the next _StartWorker runs, and its argument.
    void _SetWork(YSAGalleryWork work, void* argument);
    // Starts the worker with the status text (the busy display and the
    // main window's busy state on), after the last job's thread has ended
    // (served meanwhile); false, the windows enabled again, when the thread
    // does not start: the starter then frees the argument.
    bool _StartWorker(const std::wstring& status);
    // Cancels the running operation and waits for its end, serving the
    // calls it posted meanwhile; then the busy display ends.
    void _StopWorker();
    // Set by _StopWorker and the manager's release: a work operation stops
    // at its next step.
    bool IsWorkCancelled() const { return m_bCancelled.load(std::memory_order_acquire); }
    // The string key of the progress text (one integer conversion, the
    // percentage), kept for the process.
    static void SetProgressFormat(const wchar_t* key);
    // The steps of the running operation, before its first AddProgress.
    void _BeginProgress(uint32_t total);
    // Worker: adds steps; a new percentage (0 to 100) is posted to the
    // content pane's status line.
    void AddProgress(uint32_t steps);
    // Worker: an error message box (1 an invalid version, 2 an invalid
    // file), posted without waiting.
    void _PostError(uint32_t kind);
    // Worker: a message box of the text, posted without waiting.
    void _PostMessage(const std::wstring& text);
    // Worker, last: the windows enabled again (and waiting packs started)
    // and, with refresh, the current folder shown anew.
    void PostJobEnd(bool refresh);
    // The content repository's progress during a pack's import, on the
    // worker thread (whose job it finds through the thread: the callback
    // carries no context): shown on the GTK thread before it returns.
    static void _UpdateOperationProgressCB(YIC_IMPORT_PROGRESS* progress);

    // Calls posted to the GTK thread, each with the worker's record (below):
    // a percentage shown once per change (the last shown kept for the
    // process), a repository's progress (0 for a kind other than 1 to 5),
    // an error message box, the end of the job, the current folder shown
    // anew. Calls of a job stopped since, or of a manager going, change
    // nothing; all answer 1 otherwise.
    static uint32_t _UpdateProgress(void* record);
    static uint32_t _UpdateOperationProgress(void* record);
    static uint32_t _ReportError(void* record);
    static uint32_t _ShowMessage(void* record);
    static uint32_t _EnableWindows(void* record);
    static uint32_t _Refresh(void* record);

    // ---- Search: the items of the current folder's subtree (sub-folders
    // too, not the folder itself) whose name or a keyword holds the text,
    // without regard to case, found by a job on the worker while the tree
    // and the content pane are disabled; the search bar stays usable.
    // Stops a running search first; an empty text (or null) shows the
    // current folder. A load or import that runs keeps its job: the text
    // is then not searched.
    void Search(const wchar_t* query);
    // Whether a search job runs (from Search to its results shown).
    bool IsSearching() const { return m_bSearchJob; }
    // The search job (YSA_GALLERY_SEARCH, freed here); posts nothing once
    // stopped.
    uint32_t _Search(void* request);
    // GTK thread: the results into the content pane and the windows enabled
    // again; results of a folder that is no longer current are dropped.
    static uint32_t _SearchCompleted(void* record);

    // YOSThreadCallback: the worker runs the work operation.
    void Run() override;

    // ---- For the items and the work operations
    // Writes "gallery.dat" in the per-user "app_gallery" folder.
    bool _SaveIndex();
    // Removes it, at most once a run (the store's life).
    bool _RemoveIndexFile();
    // Fills the store from the index file when it is this locale's and lists
    // `expected` items; otherwise removes it and adds nothing.
    bool _LoadIndex(uint32_t expected);
    // The load job: what waits to be installed (InstallGalleryContent),
    // then the store from the index file or, failing that, from the
    // descriptors of the gallery storage folder (a descriptor that does not
    // read is passed over with a level-2 line and stays on disk), the drop
    // folders, and with REPAIR every item made again. Reads the cancel flag
    // between descriptors; posts the end of the job when the main window is
    // there.
    uint32_t _LoadGalleryItems(void* argument);
    // The load without the install and without posting the job's end; the
    // store fills once a manager, the drop folders are read every time.
    void _LoadGalleryContent();
    // Takes every item but the top folders out and adds it again made anew
    // from its content file.
    void _RepairItems();
    // The import job (YSA_GALLERY_IMPORT): frees its argument, posts the
    // end of the job; false when a pack did not open or a gallery pack
    // failed.
    uint32_t _ImportContentFiles(void* argument);
    // The import itself, posting progress and errors but not the end.
    bool _ImportPacks(const YSA_GALLERY_IMPORT& request);
    // Every "*.xml" of the disk folder read as a pack document under the
    // gallery path; with install false below the pack folder of packPath.
    // A folder that cannot be entered reads as nothing (true).
    bool _ImportPackFolder(const std::wstring& folder, const std::wstring& galleryPath, const wchar_t* packPath,
                           bool install);
    // One pack document: catalog entries (their locations inside the
    // document's folder) or item descriptors, whose top-folder placeholders
    // the pack folder replaces (null: the top folders themselves).
    bool _ImportPackFile(const std::wstring& document, const std::wstring& galleryPath, const wchar_t* packFolder,
                         bool install);
    // The export job (YSA_GALLERY_EXPORT): frees its argument; true when
    // every item was written.
    uint32_t _ExportContentFiles(void* argument);
    // Copies the shipped packs this user has not had yet into the gallery's
    // "install" folder, and lists them as had.
    void _CopyShippedPacks();
    // A folder item for the path and each missing parent, added and saved.
    void _EnsureFolderPath(const std::wstring& path);
    void _EnsureItemFolders();
    // Takes the item out of the list and inserts it again where its sort key
    // goes; an item not in the store is left alone.
    void _ResortItem(YSAGalleryItem* item);
    void _AddSignature(const YSA_ITEM_SIGNATURE& signature, YSAGalleryItem* item);
    void _RemoveSignature(const YSA_ITEM_SIGNATURE& signature);

    // A call posted by the worker, owned by the manager until it runs or
    // the manager goes (YSAGalleryWorker.cpp).
    struct PostedCall;

private:
    ~YSAGalleryManager() override;

    // Posts the call through the views' event manager; with wait, waits for
    // it to run. False when it did not run: no event manager, a refused
    // post, a window gone.
    bool _Post(PostedCall* call, bool wait);
    // The posted calls of this manager left over: freed, never run.
    void _DropPostedCalls();
    bool _IsCurrent(const PostedCall* call) const;
    // A message box over the main window, captioned with the gallery's name.
    void _ShowMessageBox(const std::wstring& text);
    // A message box of the key's text over the main window (a message box's
    // own parent when null), captioned; answers the button pressed.
    uint32_t _AskUser(const wchar_t* key, const std::wstring& text, uint32_t flags, const wchar_t* caption);
    // The folder items of the old path's subtree filed under the new path,
    // each saved; on a failure every changed item gets its old paths back.
    bool _MoveFolderItems(const std::wstring& from, const std::wstring& to, YSAGalleryItem* folderItem,
                          YSAGalleryItemList& moved);
    // The end of a job for the user: the panes enabled, the busy display
    // and state ended, the waiting packs started.
    void _EndJob();
    // Enables or disables the three panes.
    void _EnablePanes(bool enable);
    // Steps 1-3 of the load: the index, else the descriptors, and the
    // folder items the items name.
    void _LoadStore();

    // What one pack import reads: the folder the pack was extracted to (no
    // document reads outside it), the folders read so far and how deep.
    struct PackReading;
    bool _ReadPackFolder(PackReading& reading, const std::vector<std::wstring>& folder,
                         const std::wstring& galleryPath, const wchar_t* packPath, bool install);
    bool _ReadPackFile(PackReading& reading, const std::vector<std::wstring>& document,
                       const std::wstring& galleryPath, const wchar_t* packFolder, bool install);
    bool _ReadCatalogEntry(PackReading& reading, YOSXMLElement* entry, const std::vector<std::wstring>& document,
                           const std::wstring& galleryPath, bool install);
    bool _ReadDescriptorEntry(YOSXMLElement* entry, const std::wstring& document, const wchar_t* packFolder);
    bool _ImportRepositoryPack(const std::wstring& pack);
    // Moves the older generation's gallery into the "upgrade" folder.
    void _MigrateOlderGallery();
    // InstallGalleryContent; `loaded` tells whether it loaded the store.
    bool _InstallGalleryContent(bool* loaded);

    void _InsertItem(YSAGalleryItem* item, bool sorted);
    // Whether this thread runs the manager's work operation, and whether
    // one runs at all.
    bool _OnWorkerThread() const;
    bool _IsWorkerRunning() const;
    // The folder tree is the GTK thread's: what the worker adds and removes
    // waits here until the job has ended (or the GTK thread shows a folder
    // with no job running).
    void _QueueTreeChange(bool add, const std::wstring& path, bool sorted);
    void _ApplyTreeChanges();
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
    bool m_bItemsMoved = false;
    YDKPtr<YOMClipboardManager> m_pClipboard;
    YSA_GALLERY_VIEWS m_views;
    // Set by the first removal of the index file in this run (one store is
    // one run): later changes leave the file system alone.
    std::atomic<bool> m_bIndexRemoved{false};

    // The worker: the job set for the next start, and the running thread's.
    YSAGalleryWork m_pfnWork;
    void* m_pWorkArgument = nullptr;
    YSAGalleryWork m_runWork;
    void* m_pRunArgument = nullptr;
    YDKPtr<YOSThread> m_oWorkerThread;
    std::atomic<bool> m_bCancelled{false};
    bool m_bWorking = false;
    // Counts the jobs started.
    uint32_t m_nJob = 0;
    // Set while the manager goes: posted calls then change nothing.
    bool m_bClosing = false;
    uint32_t m_nProgressTotal = 0;
    uint32_t m_nProgressDone = 0;
    // The percentage last posted by the running operation.
    int32_t m_nProgressPosted = -1;
    std::vector<std::wstring> m_oPendingPacks;
    // Set by the first load: a store is filled from disk once.
    bool m_bStoreLoaded = false;
    struct TreeChange
    {
        bool add = false;
        std::wstring path;
        bool sorted = false;
    };
    std::mutex m_treeLock;
    std::vector<TreeChange> m_oTreeChanges;
    // Read by the search job before each item; cleared to stop it.
    std::atomic<bool> m_bSearching{false};
    bool m_bSearchJob = false;
    // The last search's results and the folder it searched (under m_oLock).
    YSAGalleryItemList m_oSearchResults;
    std::wstring m_strSearchFolder;
    // The views' event manager, for the worker (under m_oLock).
    YDKPtr<YDKEventManager> m_oEvents;
};

// The process's store, from the program's start to its exit.
extern YSAGalleryManager* g_pGalleryManager;
// Set by the start word "GENERATE_GALLERY": packs then carry every folder of
// an item.
extern bool g_bGenerateGallery;
// Set by the start word "REPAIR": the load makes every item again.
extern bool g_bRepair;
// Set by the start word "MULTI_KEYWORD": properties of several items.
extern bool g_bMultiKeyword;
// The gallery's folder and item data formats, registered at the program's
// start; 0 without a window system.
extern uint32_t g_nGalleryFolderFormat;
extern uint32_t g_nGalleryItemFormat;
// The gallery path a folder data object holds: wide characters up to the
// first 0 within the data, so that data from elsewhere never reads past it.
bool YSAReadFolderDataPath(YWSDataObject* data, std::wstring& path);
