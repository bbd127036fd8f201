// Circles, ellipses and lines, and the media elements that name a file
// inside the archive: video, audio and Flash clips ("svg:video") and
// pictures ("svg:image").
#pragma once

#include "YOSSVGShape.h"

class YOSSVGCircle : public YOSSVGShape
{
public:
    // The centre is the element's x and y; id "circle<n>".
    YOSSVGCircle(YOSIWBCounters& counters, float cx, float cy, float radius);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGCircle; }
    // "id" when set, "cx", "cy", "r".
    YOSBOOL WritePosition(YOSXMLNode* node) override;
    YOSIWBRect GetBounds() override;
    // Position, stroke, fill, rotation.
    YOSBOOL Serialize(YOSXMLNode* node) override;

    float GetRadius() const { return m_radius; }

private:
    float m_radius;
};

class YOSSVGEllipse : public YOSSVGShape
{
public:
    // Id "ellipse<n>".
    YOSSVGEllipse(YOSIWBCounters& counters, float cx, float cy, float rx, float ry);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGEllipse; }
    // "id" when set, "cx", "cy", "rx", "ry".
    YOSBOOL WritePosition(YOSXMLNode* node) override;
    YOSIWBRect GetBounds() override;
    YOSBOOL Serialize(YOSXMLNode* node) override;

    float GetRadiusX() const { return m_rx; }
    float GetRadiusY() const { return m_ry; }

private:
    float m_rx;
    float m_ry;
};

class YOSSVGLine : public YOSSVGShape
{
public:
    // Id "line<n>"; the element box stays 0.
    YOSSVGLine(YOSIWBCounters& counters, float x1, float y1, float x2, float y2);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGLine; }
    YOSIWBRect GetBounds() override;
    // "id" when set, "x1", "y1", "x2", "y2", stroke, rotation; no fill.
    YOSBOOL Serialize(YOSXMLNode* node) override;

    YOSIWBPoint GetStart() const { return {m_x1, m_y1}; }
    YOSIWBPoint GetEnd() const { return {m_x2, m_y2}; }

private:
    float m_x1, m_y1, m_x2, m_y2;
};

class YOSSVGMedia : public YOSSVGElement
{
public:
    // Media kinds.
    static constexpr int32_t kImage = 0;
    static constexpr int32_t kAudio = 1;
    static constexpr int32_t kVideo = 2;
    static constexpr int32_t kFlash = 3;

    // An audio clip (or any kind) without a box; the path is copied when
    // given.
    YOSSVGMedia(YOSIWBCounters& counters, int32_t kind, const wchar_t* path);
    // Id and path are generated for the kind when not given (null).
    YOSSVGMedia(YOSIWBCounters& counters, float x, float y, float width, float height, int32_t kind,
                const wchar_t* id, const wchar_t* path, bool writeRequiredExtensions);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGMedia; }
    // Position, size, rotation, "xlink:href", and "requiredExtensions" when
    // the flag is set.
    YOSBOOL Serialize(YOSXMLNode* node) override;

    // The kind's id ("image<n>", "audio<n>", "video<n>", "flash<n>") and
    // entry path ("images/image" ...) for what was not given; the kind's
    // counter moves either way. Other kinds make nothing.
    void AssignNames(YOSIWBCounters& counters, bool idGiven, bool pathGiven);
    // The clip's number, in decimal, after the entry path.
    void AppendEntryNumber(int32_t number);
    // "." and the extension after the path, the extension after the
    // required-extensions text; "swf" moves a video entry to "flash/flash".
    void SetFileExtension(const wchar_t* extension);

    int32_t GetKind() const { return m_kind; }
    const YDKString& GetPath() const { return m_path; }
    const YDKString& GetRequiredExtensions() const { return m_requiredExtensions; }
    bool WritesRequiredExtensions() const { return m_writeRequired; }
    // A file's own text, written back as it came.
    void SetRequiredExtensions(const wchar_t* text)
    {
        m_requiredExtensions = YDKString(text != nullptr ? text : L"");
        m_writeRequired = true;
    }

protected:
    YOSBOOL WriteReferences(YOSXMLNode* node);

    YDKString m_path;
    YDKString m_requiredExtensions;
    bool m_writeRequired = false;
    int32_t m_kind = kImage;
};

class YOSSVGImage : public YOSSVGMedia
{
public:
    // Opaque white fill.
    YOSSVGImage(YOSIWBCounters& counters, float x, float y, float width, float height, const wchar_t* id,
                const wchar_t* path, bool writeRequiredExtensions);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGImage; }
    // Position, size, "fill-opacity" below alpha 255, rotation, references.
    YOSBOOL Serialize(YOSXMLNode* node) override;

    // The extension's posture as stored; 4 without an extension.
    int32_t GetBackgroundPosture() const;
    // Empty: opaque white; otherwise white with the text's alpha.
    void SetOpacity(const wchar_t* opacity);
};
