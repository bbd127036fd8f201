// The root of the interchange model: the SVG document behind "svg:svg"
// (size, view-box origin, page set), the "iwb:group" member lists, and the
// interchange document that keeps both with the extension records by the id
// they refer to and writes the whole content.xml tree under its root.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "YOSIWBCounters.h"
#include "YOSIWBRichText.h"
#include "YOSSVGPage.h"

class YOSSVGDocument : public YOSIWBObject, public YOSIWBSerializable
{
public:
    // With a new empty page set when `withPageSet`.
    explicit YOSSVGDocument(bool withPageSet);

    // Each dimension grows to the given one when larger or not yet set.
    void GrowSize(float width, float height);
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    void SetPageSet(YOSSVGPageSet* pageSet) { m_pageSet.Assign(pageSet); }
    YOSSVGPageSet* GetPageSet() const { return m_pageSet.Get(); }
    // "x y width height": a size not yet set takes the box's, the origin
    // becomes (-x, -y); fewer than four numbers change nothing.
    void SetViewBox(const wchar_t* text);
    float GetOriginX() const { return m_originX; }
    float GetOriginY() const { return m_originY; }

    bool AddPage(YOSSVGPage* page);
    YDKString GetLastPageId() const;
    int32_t GetPageNumber(const wchar_t* reference) const;

    // "viewbox" = "0 0 w h" (truncated; negative sizes as 800 and 600), then
    // "svg:pageset" with the pages.
    YOSBOOL Serialize(YOSXMLNode* node) override;

private:
    YDKPtr<YOSSVGPageSet> m_pageSet;
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_originX = 0.0f;
    float m_originY = 0.0f;
};

class YOSIWBGroup : public YOSIWBObject, public YOSIWBSerializable
{
public:
    const YOSIID* GetTypeId() override { return &IID_YOSIWBGroup; }

    void AddMember(const YDKString& id) { m_members.push_back(id); }
    bool HasMember(const YDKString& id) const;
    size_t GetMemberCount() const { return m_members.size(); }
    const YDKString& GetMemberAt(size_t index) const { return m_members.at(index); }
    // One "iwb:element ref" per member id that is not empty.
    YOSBOOL Serialize(YOSXMLNode* node) override;

private:
    std::vector<YDKString> m_members;
};

class YOSIWBDocument : public YOSIWBObject, public YOSIWBSerializable, public YOSIWBExtensionRegistrar
{
public:
    // Extension kinds.
    static constexpr int32_t kElement = YOS_IWB_EXTENSION_ELEMENT;
    static constexpr int32_t kLink = 1;
    static constexpr int32_t kTSpan = YOS_IWB_EXTENSION_TSPAN;

    // Its own id counters, all from 0, and a new SVG document with a page
    // set.
    YOSIWBDocument();

    const YOSIID* GetTypeId() override { return &IID_YOSIWBDocument; }
    // A new empty document.
    YOSBOOL Clone(YOSObject** out) override;

    YOSIWBCounters& Counters() { return m_counters; }
    void SetSVGDocument(YOSSVGDocument* document) { m_svg.Assign(document); }
    YOSSVGDocument* GetSVGDocument() const { return m_svg.Get(); }
    void GrowSize(float width, float height);
    bool AddPage(YOSSVGPage* page);
    YDKString GetLastPageId() const;
    int32_t GetPageNumber(const wchar_t* reference) const;

    // Kind 0: a second extension for an id is merged into the first and the
    // result is false; kinds 1 and 3: the first stays, false; other kinds
    // false. True when stored.
    bool AddExtension(int32_t kind, const YDKString& id, YOSIWBSvgExtension* extension);
    bool RegisterExtension(int32_t kind, const YDKString& id, YOSIWBSvgExtension* extension) override
    {
        return AddExtension(kind, id, extension);
    }
    YDKPtr<YOSIWBSvgExtension> FindExtension(int32_t kind, const YDKString& id) override;

    bool AddGroup(YOSIWBGroup* group);
    bool HasGroups() const { return !m_groups.empty(); }
    const std::vector<YDKPtr<YOSIWBGroup>>& GetGroups() const { return m_groups; }
    bool IsInGroup(const YDKString& id) const;

    // The root's namespaces and version, "svg:svg", the groups, then the
    // element, link and span extensions in the order they came; after a
    // failure the rest are appended empty and the result is 0.
    YOSBOOL Serialize(YOSXMLNode* root) override;

private:
    struct Registry
    {
        std::vector<YDKPtr<YOSIWBSvgExtension>> items;
        std::unordered_map<std::wstring, size_t> index;
    };
    Registry* RegistryOf(int32_t kind);

    YOSIWBCounters m_counters;
    YDKPtr<YOSSVGDocument> m_svg;
    Registry m_elements;
    Registry m_links;
    Registry m_spans;
    std::vector<YDKPtr<YOSIWBGroup>> m_groups;
};

// The format's namespaces.
extern const wchar_t kYOSIWBNamespace[];
extern const wchar_t kYOSSVGNamespace[];
extern const wchar_t kYOSXLinkNamespace[];

// content.xml of the document: a new XML document whose root "iwb" the
// document writes itself under, with texts written unindented so that no
// white space comes between their runs. False, with *out null, when the
// document could not be written.
bool YOSIWBWriteContent(YOSIWBDocument& document, YOSXMLDocument** out);
