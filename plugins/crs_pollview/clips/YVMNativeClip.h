// The vote view's own clips, drawn natively where the multimedia plug-in
// would play a movie. A clip is found by its id: the multimedia factory's
// library clip first, when a player of the factory opens it; else the
// plug-in's own clip of that id. A second clip kind only adds a row to the
// table in YVMNativeClip.cpp and a player derived from YVMClipPlayer.
#pragma once

#include <map>
#include <string>

#include "YOSEvents.h"
#include "yms/YMSMultimedia.h"

// A native player: named text properties, a natural size, and the
// property-change events on its source. Derived players draw and take input.
class YVMClipPlayer : public YMSMultimediaPlayer
{
public:
    YVMClipPlayer(float naturalWidth, float naturalHeight);
    ~YVMClipPlayer() override;
    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetSize(float* width, float* height) override;
    YOSBOOL SetSize(float width, float height) override;
    uint32_t Open(YMSMultimediaClip*, const wchar_t*) override { return YMS_OPEN_OK; }
    YOSBOOL Play() override { return 1; }
    YOSBOOL Pause() override { return 1; }
    YOSBOOL Stop() override { return 1; }
    uint32_t GetState() override { return YMS_PLAYER_STOPPED; }
    void OnMouseMove(uint32_t, float, float) override {}
    void OnMouseDown(uint32_t, float, float) override {}
    void OnMouseUp(uint32_t, float, float) override {}
    void OnDoubleClick(uint32_t, float, float) override {}
    void OnCharacter(uint32_t) override {}
    void SetFocus(YOSBOOL) override {}
    YOSBOOL SetProperty(const wchar_t* name, const wchar_t* text) override;
    YOSBOOL GetProperty(const wchar_t* name, YOSString** out) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

protected:
    // A property set from outside; the derived player reads what it shows.
    virtual void OnPropertySet(const std::wstring& name) { (void)name; }
    // A change the clip made itself: stored and announced on the source
    // (group 2 code 1, "YMS_PROPERTY_CHANGED" and the name).
    void ChangeProperty(const std::wstring& name, const std::wstring& text);
    std::wstring Property(const std::wstring& name) const;
    float Width() const { return m_fWidth; }
    float Height() const { return m_fHeight; }

private:
    std::atomic<int32_t> m_nCount{1};
    const float m_fNaturalWidth, m_fNaturalHeight;
    float m_fWidth, m_fHeight;
    std::map<std::wstring, std::wstring> m_properties;
    YOSEventSource* m_pSource = nullptr;
};

// The clip of an id: the factory's when its player opens it, else the
// plug-in's own; false and null for an id of neither.
bool YVMCreateClip(const YOSGUID& id, YMSMultimediaClip** out);
// The plug-in's own clip of the id alone.
bool YVMCreateNativeClip(const YOSGUID& id, YMSMultimediaClip** out);

// Whether the event is a player's event (true also for one that is not a
// property change); *changed gets the property a "YMS_PROPERTY_CHANGED"
// notification names, else stays empty.
bool YVMReadPlayerEvent(const YOS_EVENT_RECORD* record, std::wstring* changed);
