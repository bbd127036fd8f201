// The joints of the SVG tree: "svg:g" groups, which keep the presentation
// values their members inherit while a file is read, and "svg:a" links,
// which classify their target and wrap elements in a hyperlink.
#pragma once

#include "YOSSVGElement.h"

class YOSSVGGroup : public YOSSVGContainer
{
public:
    YOSSVGGroup() = default;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGGroup; }
    // Children in order: groups as "svg:g", links as "svg:a", switches as
    // "svg:switch", elements in the element of their type; the first that
    // fails ends the writing with 0. The group's own values are not written.
    YOSBOOL Serialize(YOSXMLNode* node) override;

    // Null values are left as they are.
    void SetFillValues(const wchar_t* fill, const wchar_t* opacity);
    void SetStrokeValues(const float* width, const wchar_t* stroke, const wchar_t* opacity, const wchar_t* linecap,
                         const wchar_t* linejoin, const wchar_t* dasharray);
    void SetTransformText(const wchar_t* text);
    const YDKString& GetFill() const { return m_fill; }
    const YDKString& GetFillOpacity() const { return m_fillOpacity; }
    float GetStrokeWidth() const { return m_strokeWidth; }
    const YDKString& GetStroke() const { return m_stroke; }
    const YDKString& GetStrokeOpacity() const { return m_strokeOpacity; }
    const YDKString& GetStrokeLinecap() const { return m_strokeLinecap; }
    const YDKString& GetStrokeLinejoin() const { return m_strokeLinejoin; }
    const YDKString& GetStrokeDasharray() const { return m_strokeDasharray; }
    // False, and *out unchanged, when the group has no transform.
    bool GetTransformText(YDKString* out) const;

private:
    YDKString m_fill;
    YDKString m_fillOpacity;
    float m_strokeWidth = 0.0f;
    YDKString m_stroke;
    YDKString m_strokeOpacity;
    YDKString m_strokeLinecap;
    YDKString m_strokeLinejoin;
    YDKString m_strokeDasharray;
    YDKString m_transform;
};

class YOSSVGLink : public YOSSVGContainer
{
public:
    // Link kinds.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kVideo = 2;
    static constexpr int32_t kAudio = 3;
    static constexpr int32_t kPage = 5;
    static constexpr int32_t kWeb = 6;
    static constexpr int32_t kOther = 7;

    // The target is classified and stored (a file path with "\" for "/");
    // without an id the link is "Link<n>" from the document's counter.
    YOSSVGLink(YOSIWBCounters& counters, const wchar_t* target, const wchar_t* id);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGLink; }
    // "id", "xlink:href", then the children, which must be elements.
    YOSBOOL Serialize(YOSXMLNode* node) override;

    const YDKString& GetTarget() const { return m_target; }
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    // Null: false. An internal file classifies the target again, an external
    // one makes a web target kind 6, anything else kind 0.
    bool SetLinkExtension(YOSIWBLinkExt* extension);
    YOSIWBLinkExt* GetLinkExtension() const { return m_extension.Get(); }

private:
    void Classify();

    YDKString m_target;
    int32_t m_kind = kNone;
    bool m_hasTarget = false;
    YDKPtr<YOSIWBLinkExt> m_extension;
};
