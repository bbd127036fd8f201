// One gallery item or folder: its name, folder and keyword sets and
// signature, and everything it keeps on disk: its descriptor, preview and
// content files in its storage folder and its record in the index file.
//
// Items are counted (atomically) and shared by the store, the windows and
// the work operations; every other operation expects one thread at a time,
// the GTK thread or the store's worker while the windows are disabled.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "YDKCounted.h"
#include "YSAGalleryStorage.h"

class YGSImage;
class YOMObject;
class YOSIO;
class YOSXMLElement;
class YOSZipFileIO;

// What an item holds; 2, 5, 6 and 7 are the page items, 1, 3 and 4 the
// object items.
enum YSA_GALLERY_ITEM_TYPE : int32_t
{
    YSA_ITEM_UNKNOWN = -1,
    YSA_ITEM_FOLDER = 0,
    YSA_ITEM_IMAGE = 1,
    YSA_ITEM_BACKGROUND = 2,
    YSA_ITEM_MULTIMEDIA = 3,
    YSA_ITEM_VOTE = 4,
    YSA_ITEM_LESSON = 5,
    YSA_ITEM_MARKUP = 6,
    YSA_ITEM_GROUP_WORK = 7,
};

// The MD5 digest of an item's content file followed by the four
// little-endian bytes of its type: equal signatures mean equal content.
struct YSA_ITEM_SIGNATURE
{
    uint8_t bytes[16];
};
inline bool operator<(const YSA_ITEM_SIGNATURE& a, const YSA_ITEM_SIGNATURE& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof(a.bytes)) < 0;
}
inline bool operator==(const YSA_ITEM_SIGNATURE& a, const YSA_ITEM_SIGNATURE& b)
{
    return std::memcmp(a.bytes, b.bytes, sizeof(a.bytes)) == 0;
}
// The 32 lower-case hex digits, first byte first.
std::wstring YSASignatureText(const YSA_ITEM_SIGNATURE& signature);
// Exactly 32 hex digits of either case; false, leaving the signature alone,
// for any other text.
bool YSAParseSignatureText(const std::wstring& text, YSA_ITEM_SIGNATURE& signature);

class YSAGalleryItem final : public YDKCounted<YOSInterface>
{
public:
    // Empty name, category -1, zero signature; a null storage folder is the
    // store's gallery storage folder.
    YSAGalleryItem(int32_t type, const wchar_t* descriptorFile, const wchar_t* storageFolder, bool fixed,
                   bool readOnly);

    // Answers only the YOSInterface id.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    int32_t GetType() const { return m_nType; }
    bool IsFolder() const { return m_nType == YSA_ITEM_FOLDER; }
    int32_t GetCategory() const { return m_nCategory; }
    uint32_t GetAttributes() const { return m_nAttributes; }
    void SetAttributes(uint32_t attributes) { m_nAttributes = attributes; }
    bool IsFixed() const { return m_bFixed; }
    bool IsReadOnly() const { return m_bReadOnly; }
    bool IsFromDescriptor() const { return m_bFromDescriptor; }

    // A folder's name is the last component of its path.
    std::wstring GetName() const;
    const std::wstring& GetLowerName() const { return m_strLowerName; }
    const std::wstring& GetSortKey() const { return m_strSortKey; }
    const std::wstring& GetStorageFolder() const { return m_strStorageFolder; }
    const std::wstring& GetDescriptorFile() const { return m_strDescriptorFile; }
    const std::wstring& GetPreviewFile() const { return m_strPreviewFile; }
    const std::wstring& GetContentFile() const { return m_strContentFile; }
    std::wstring GetDescriptorPath() const { return m_strStorageFolder + m_strDescriptorFile; }
    std::wstring GetContentPath() const { return m_strStorageFolder + m_strContentFile; }
    const YSA_ITEM_SIGNATURE& GetSignature() const { return m_aSignature; }
    std::wstring GetSignatureText() const { return YSASignatureText(m_aSignature); }

    // The gallery paths the item is shown in (a folder: its own path) and
    // its keywords.
    const YSAStringSet& GetFolders() const { return m_oFolders; }
    const YSAStringSet& GetKeywords() const { return m_oKeywords; }
    // A folder's files follow its new path.
    void SetFolders(const YSAStringSet& folders);
    void SetKeywords(const YSAStringSet& keywords);
    // Content items only; renames the files when the name changes.
    void SetName(const std::wstring& name);
    // Name or a keyword contains the text, without regard to case.
    bool Matches(const std::wstring& text) const;
    // Takes the other's name (when asked, or when the other came from a
    // descriptor) and the union of both items' folders and keywords.
    bool Merge(YSAGalleryItem* other, bool takeName);

    // Folder operations; a path lies in a folder when it equals it or starts
    // with it and a backslash.
    // Files the item under the copy of `from` made below `to` (with `from`
    // null: under `to`), creating the folders it needs.
    bool CopyToFolder(const wchar_t* from, const std::wstring& to);
    // Content items leave every folder in `folder`.
    void RemoveFromFolder(const std::wstring& folder);
    // Paths in `from` move below `to`; with `to` null they are dropped.
    void ReplaceFolderPrefix(const std::wstring& from, const wchar_t* to);

    // Names the files after the item's name, " (n)" when the plain names are
    // taken by other files, and moves the files to the new names (and to a
    // new storage folder when one is given). Failed moves are ignored.
    bool RenameFiles(const wchar_t* storageFolder);
    bool MoveToStorageFolder(const std::wstring& storageFolder);
    // Hashes the content file; false (with the digest of nothing) when it
    // does not open.
    bool ComputeSignature();
    // Rebuilds the sort key and re-sorts the item in the store.
    void UpdateSortKey();

    // Writes the descriptor whole or not at all; the first save of a run in
    // the gallery storage folder drops the store's index file.
    bool Save();
    // Removes the descriptor, preview and content files, but those that
    // `keeping` names too (an item taking this one's place); failures are
    // ignored.
    void DeleteFiles(const YSAGalleryItem* keeping = nullptr);
    // Each file the item names is a plain name (IsPlainFileName).
    bool HasPlainFileNames() const;

    // The index file's record; a fixed item writes nothing (false).
    bool WriteRecord(YOSIO* stream) const;
    bool ReadRecord(YOSIO* stream);
    // A fixed item writes nothing (true). With a pack folder, only the paths
    // in it (all, for a generated gallery).
    bool WriteDescriptor(YOSIO* stream, const wchar_t* packFolder) const;
    // Reads the type element; false, taking nothing, when it describes no
    // item the store may hold: a content item needs a name, a signature of
    // 32 hex digits, a folder and a plain content file name (and a plain
    // preview name, if any); a folder needs a path that is no top folder
    // (it takes no file names).
    bool ReadDescriptor(YOSXMLElement* element, const wchar_t* packFolder);
    // The descriptor, preview and content as entries "N.xml", "N.png" and
    // "N.ink" of a pack being written; the item's own names stay.
    bool WriteToPack(YOSZipFileIO* zip, const wchar_t* packFolder, int32_t number);

    void SetFromDescriptor(bool fromDescriptor) { m_bFromDescriptor = fromDescriptor; }

    // ---- Content: the content file, the preview and the import
    // The content as an object of the document model: an object item's one
    // object (several become one group), a page item's document; false for
    // a folder, a content file that does not load or a page without objects.
    bool LoadContent(YOMObject** out);
    // The object as the content file: a document as it is, a page in a
    // document of its own, any other object moved to the origin of a page
    // of its size (an object inside a document is copied first).
    bool WriteContentFile(YOMObject* object);
    // Draws the object (a document: its first page) fitted into the 250 x 250
    // picture, scales that to the 50 x 50 preview and writes the preview
    // file; hands the preview out when asked. False without an object or a
    // page to draw.
    bool MakePreview(YOMObject* object, YGSImage** out);
    // The preview file's picture (a folder: the folder picture); a preview
    // file that does not read is made again from the content.
    bool GetPreviewImage(YGSImage** out);
    // A content item's files made again from its content: content file,
    // signature, preview and descriptor, each step run whatever the one
    // before gave.
    void Regenerate();
    // Fills a new item from a copy of the object: its type and name, its
    // folder (none for an empty path), its content file, signature, preview
    // and descriptor. False at the first step that fails, the files written
    // removed again; an empty lesson or a page without objects makes none.
    bool ImportObject(YOMObject* object, uint32_t flags, const std::wstring& folder);

    // The file base name of a name: the store's file-name characters become
    // "_", every other character its lower case. Cut so that every file
    // name made from it stays a plain name.
    static std::wstring MakeFileBaseName(const std::wstring& name);

private:
    ~YSAGalleryItem() override = default;

    bool m_bFromDescriptor = false;
    int32_t m_nType;
    int32_t m_nCategory = -1;
    std::wstring m_strName;
    std::wstring m_strLowerName;
    std::wstring m_strStorageFolder;
    std::wstring m_strDescriptorFile;
    std::wstring m_strPreviewFile;
    std::wstring m_strContentFile;
    uint32_t m_nAttributes = 0;
    YSAStringSet m_oFolders;
    YSAStringSet m_oKeywords;
    YSA_ITEM_SIGNATURE m_aSignature{};
    bool m_bFixed;
    bool m_bReadOnly;
    std::wstring m_strSortKey;
    // Where RenameFiles just moved the descriptor; read by the next Save.
    std::wstring m_strPendingDescriptorPath;
};

// Each hands one reference to the caller; null when nothing was made.
// A folder item for a gallery path, its descriptor named after it.
bool CreateFolderItem(const wchar_t* path, bool fixed, bool readOnly, YSAGalleryItem** out);
// An item from a descriptor's type element (from a file or a pack).
bool CreateItemFromDescriptor(YOSXMLElement* element, const wchar_t* descriptorFile, const wchar_t* storageFolder,
                              const wchar_t* packFolder, YSAGalleryItem** out);
// An item from a descriptor file in the storage folder; false for a file
// that does not open or parse, or holds no valid item.
bool LoadItemDescriptor(const wchar_t* descriptorFile, const wchar_t* storageFolder, YSAGalleryItem** out);
// An item from the index file's next record, in the gallery storage folder;
// false when the record does not read whole.
bool CreateFromRecord(YOSIO* stream, YSAGalleryItem** out);
// A new item made and saved from the object (ImportObject) in the storage
// folder (null: the gallery storage folder). Flags: bit 0 makes a page a
// markup, bit 1 a document group work.
constexpr uint32_t YSA_IMPORT_MARKUP = 0x1;
constexpr uint32_t YSA_IMPORT_GROUP_WORK = 0x2;
bool CreateItemFromObject(YOMObject* object, uint32_t flags, const std::wstring& folder, const wchar_t* storageFolder,
                          YSAGalleryItem** out);

// Where the 250 x 250 picture of a preview draws an object of these bounds:
// untransformed when it fills the picture from the origin, else scaled by
// `scale` and moved by (dx, dy), centred.
constexpr uint32_t YSA_PREVIEW_DRAW_SIZE = 250;
constexpr uint32_t YSA_PREVIEW_SIZE = 50;
struct YSA_PREVIEW_PLACEMENT
{
    bool transformed;
    double scale;
    double dx;
    double dy;
};
YSA_PREVIEW_PLACEMENT YSAPreviewPlacement(float left, float top, float right, float bottom);
