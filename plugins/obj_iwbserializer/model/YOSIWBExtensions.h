// The IWB extension records: what SVG cannot say about an element
// (iwb:element), a link (iwb:link) or a text span (iwb:tspan). Each refers
// to its SVG object by `ref` and writes itself back into its own element.
#pragma once

#include "YDKPtr.h"
#include "YDKString.h"
#include "YOSIWBObject.h"
#include "YOSSVGColor.h"

class YOSIWBSvgExtension : public YOSIWBObject, public YOSIWBSerializable
{
public:
    const YDKString& GetRef() const { return m_ref; }
    void SetRef(const YDKString& ref) { m_ref = ref; }

protected:
    // Own id, then the extension family id.
    YOSBOOL QueryExtension(const YOSIID& id, void** out, const YOSIID& own, void* asOwn);

    YDKString m_ref;
};

// Three-valued flags: 1 true, 2 false, 0 unset.
class YOSIWBElementExt : public YOSIWBSvgExtension
{
public:
    YOSIWBElementExt() = default;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSIWBElementExt; }
    // Needs an element node and a ref; writes what is set and true.
    YOSBOOL Serialize(YOSXMLNode* node) override;

    // The reader's setters; an empty text changes nothing.
    void SetBackground(const YDKString& text);
    void SetBackgroundPosture(const YDKString& text);
    void SetFlip(const YDKString& text);
    void SetReplicate(const YDKString& text);
    void SetFreehand(const YDKString& text);
    void SetHighlight(const YDKString& text);
    void SetLocked(const YDKString& text);
    void SetRevealer(int32_t value) { revealer = value; }
    void SetLineShapeStart(const YDKString& text);
    void SetLineShapeEnd(const YDKString& text);
    void SetListType(const YDKString& text);
    void SetListStyle(const YDKString& text);
    // Copies of the colours.
    void SetBackgroundFill(YOSSVGColor* color);
    void SetHighlightFill(YOSSVGColor* color);
    void SetListStyleTypeFill(YOSSVGColor* color);

    // Every set value of the other (a colour present, an int other than 0,
    // a text not empty) replaces this one's.
    void MergeFrom(YOSIWBElementExt* other);

    YDKPtr<YOSSVGColor> backgroundFill;
    int32_t backgroundPosture = 0;
    int32_t flip = 0;
    YDKPtr<YOSSVGColor> highlightFill;
    YDKString listType;
    YDKString listStyleType;
    YDKPtr<YOSSVGColor> listStyleTypeFill;
    YDKString lineShapeStart;
    YDKString lineShapeEnd;
    int32_t background = 0;
    int32_t freehand = 0;
    int32_t highlight = 0;
    int32_t locked = 0;
    int32_t replicate = 0;
    int32_t revealer = 0;
};

// file: 1 internal, 2 external, 0 none.
class YOSIWBLinkExt : public YOSIWBSvgExtension
{
public:
    YOSIWBLinkExt(const wchar_t* file, const YDKString& ref);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    int32_t Compare(YOSObject*) override { return 0; }
    const YOSIID* GetTypeId() override { return &IID_YOSIWBLinkExt; }
    YOSBOOL Serialize(YOSXMLNode* node) override;

    int32_t GetFile() const { return m_file; }

private:
    int32_t m_file = 0;
};

class YOSIWBTSpanExt : public YOSIWBSvgExtension
{
public:
    YOSIWBTSpanExt() = default;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // A new extension with copies of the colours and this one's list style
    // passed through SetListStyle.
    YOSBOOL Clone(YOSObject** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSIWBTSpanExt; }
    YOSBOOL Serialize(YOSXMLNode* node) override;
    YDKString GetType() const { return m_type; }

    // "normal" (list style "none") and "list" ("circle") are stored in type.
    void SetListType(const YDKString& text);
    // "circle" bullet1, "square" bullet2, "lower-alpha" alpha2, "upper-alpha"
    // alpha1, each also setting type "list"; other texts change nothing.
    void SetListStyle(const YDKString& text);
    YDKString GetListStyleType() const { return m_listStyleType; }

    void SetBackgroundFill(YOSSVGColor* color);
    void SetHighlightFill(YOSSVGColor* color);
    void SetListStyleTypeFill(YOSSVGColor* color);
    // Copies, or null when absent.
    YDKPtr<YOSSVGColor> GetBackgroundFill() const;
    YDKPtr<YOSSVGColor> GetHighlightFill() const;
    YDKPtr<YOSSVGColor> GetListStyleTypeFill() const;

private:
    YDKString m_type;
    YDKString m_listStyleType;
    YDKPtr<YOSSVGColor> m_backgroundFill;
    YDKPtr<YOSSVGColor> m_highlightFill;
    YDKPtr<YOSSVGColor> m_listStyleTypeFill;
};

// A copy of the colour (count 1 in the holder), or null.
YDKPtr<YOSSVGColor> YOSIWBCopyColor(YOSSVGColor* color);
