// The document serializer "notebook" ("SMART Diviveve Files (notebook)"):
// reads the other vendor's lesson archive (an IMS manifest, one SVG
// document per page, pictures, media and attached files) into a document.
// It only reads. Attached and media files are unpacked into the document's
// own unpack folder, only through the unpacker: nothing of the archive can
// write elsewhere, and the process's folder is never changed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOMImportSerializer.h"
#include "YOMInkFiles.h"
#include "YOMSVGAttributeReader.h"
#include "YOSLeftOutParts.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMObjectModel.h"

class YOSXMLDocument;
class YOSXMLElement;

// What one Load carries through every conversion step.
struct YOM_SMART_IMPORT_CONTEXT
{
    YDKPtr<YOSZipFileIO> archive;
    std::set<std::wstring> entries;
    std::vector<std::wstring> entryOrder;
    // Entry names by their form with "/" (references name them so).
    std::map<std::wstring, std::wstring> slashed;
    // By entry name; a picture that did not load is kept as null.
    std::map<std::wstring, YDKPtr<YGSImage>> images;
    std::map<std::wstring, YDKPtr<YMSMultimediaClip>> clips;
    std::map<std::wstring, YDKPtr<YOMObject>> defs;
    std::vector<std::wstring> pages;
    // The enclosing groups' translation, and the last group's scale and
    // rotation.
    float offsetX = 0, offsetY = 0;
    float scaleX = 0, scaleY = 0;
    float rotation = 0;
    uint32_t depth = 0;

    // The document's unpack folder and what was unpacked (entry → path).
    YDKPtr<YOSObject> keeper;
    std::unique_ptr<yomink::Unpacker> unpacker;
    std::wstring folder;
    uint64_t total = 0;
    std::set<std::string> written;
    std::map<std::wstring, std::wstring> unpacked;

    YDKPtr<YMSMultimediaFactory> multimedia;
    uint32_t soundsWithoutClip = 0;
    // What the log was told once for this file.
    std::set<std::wstring> logged;
    std::set<std::wstring> unknownTags;
    // The file's parts left out by name, for the user (YOMFacets.h).
    YOSLeftOutParts leftOut;
};

class YOMNbimporterImpl final : public YOMImportSerializer
{
public:
    YOMNbimporterImpl(YOMObjectFactory* objects, YGSGraphicsFactory* graphics);

    const wchar_t* GetExtension() override { return L"notebook"; }
    const wchar_t* GetDescription() override { return L"SMART Diviveve Files (notebook)"; }
    // 0: one document appended. 1 without a list; 2 when the file is no zip
    // archive; 4 when no page could be converted; 6 when the receiver of the
    // progress events (one a page) asked to stop. The list is unchanged but
    // for 0, and the unpacked files are gone with the document.
    uint32_t Load(YOSList* objects, const wchar_t* path, YOSInterface* value, YOMProgressReceiver* progress,
                  uint32_t flags) override;

    // One page's SVG document converted and appended to the document; false
    // when it gave no page. For the fuzz target too.
    bool ReadPageFile(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLDocument* page, YOMDocument* document);

private:
    ~YOMNbimporterImpl() override = default;

    // The stroke, fill, opacity and rotation of a shape, with their
    // defaults.
    struct ShapeStyle
    {
        float width = 1.0f;
        uint32_t color = 0xFF000000u;
        uint32_t fill = 0;
        uint32_t style = 0;
        uint32_t alpha = 255;
        float rotation = 0;
    };
    ShapeStyle _ReadShapeStyle(YOSXMLElement* element) const;

    void _ReadAttachments(YOM_SMART_IMPORT_CONTEXT& context, YOMDocument* document);
    // The entry copied to the relative path of the unpack folder; its full
    // path, or empty.
    std::wstring _Unpack(YOM_SMART_IMPORT_CONTEXT& context, const std::wstring& entry, const std::string& relative);
    YDKPtr<YOMPage> _ReadPage(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* svg);
    void _ReadDefs(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* defs);
    YDKPtr<YOMObject> _ReadChild(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element, bool fade);
    YDKPtr<YOMObject> _ReadGroup(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element, bool fade);
    YDKPtr<YOMObject> _ReadLine(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element);
    YDKPtr<YOMObject> _ReadRect(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element);
    YDKPtr<YOMObject> _ReadEllipse(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element, bool circle);
    YDKPtr<YOMObject> _ReadPointObject(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element,
                                       const std::wstring& tag);
    YDKPtr<YOMObject> _ReadImage(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element);
    YDKPtr<YOMObject> _ReadMedia(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element);
    YDKPtr<YOMObject> _ReadText(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element);
    std::wstring _ConvertText(YOSXMLElement* element, float tx, float ty, float sx, float sy, float editWidth,
                              float editHeight, YOMSVGRect& box);
    void _ReadVisibility(YOSXMLElement* element, YOMObject* object);
    void _ReadProperties(YOM_SMART_IMPORT_CONTEXT& context, YOSXMLElement* element, YOMObject* object);
    void _SetFadeAnimation(YOMObject* object, bool fadeIn);
    YDKPtr<YGSImage> _LoadImage(YOM_SMART_IMPORT_CONTEXT& context, const std::wstring& name);
    YDKPtr<YMSMultimediaClip> _LoadClip(YOM_SMART_IMPORT_CONTEXT& context, const std::wstring& reference);
    // The entry a reference names, exactly or with "/" for "\\"; empty
    // when there is none.
    static std::wstring _Entry(const YOM_SMART_IMPORT_CONTEXT& context, const std::wstring& reference);
    // A level-2 line, once per kind and file.
    void _Skipped(YOM_SMART_IMPORT_CONTEXT& context, const std::wstring& kind, const std::wstring& detail);

    YOMSVGAttributeReader m_reader;
    YDKPtr<YOMObjectFactory> m_objects;
    YDKPtr<YGSGraphicsFactory> m_graphics;
};
