// Message 520 of the tablet protocol: one change of a shared lesson document
// between the teacher's computer and a device that mirrors it. The changed
// object travels as an object element; which class a receiver reads it into
// depends on the event type, so full details arrive only with OBJECT_ADDED
// and a selection only with SELECTION.
#pragma once

#include <cstdint>
#include <string>

#include "YMPBinaryEncoder.h"
#include "YMPMessageElement.h"
#include "YMPObjectElements.h"

// Event types; any other is NONE.
constexpr int32_t YMP_SYNC_NONE = 0;
constexpr int32_t YMP_SYNC_SHAPE_CHANGE = 1;
constexpr int32_t YMP_SYNC_METADATA_CHANGE = 2;
constexpr int32_t YMP_SYNC_OBJECT_ADDED = 3;
constexpr int32_t YMP_SYNC_OBJECT_REMOVED = 4;
constexpr int32_t YMP_SYNC_ANIMATION_STARTED = 5;
constexpr int32_t YMP_SYNC_SELECTION = 6;

class YMPTabletSyncDataMsg : public YMPMessageBase
{
public:
    // For reading: event NONE, no element.
    YMPTabletSyncDataMsg();
    // Each of the others sets event NONE when given an event type it is not
    // made for, keeping the other arguments.
    // SHAPE_CHANGE.
    YMPTabletSyncDataMsg(int32_t eventType, const YMPObjectTypeElementPtr& element);
    // METADATA_CHANGE; takes over `data`, allocated with new[].
    YMPTabletSyncDataMsg(int32_t eventType, const YMPObjectTypeElementPtr& element, const std::string& metadataName,
                         uint8_t* data, int32_t length);
    // OBJECT_ADDED.
    YMPTabletSyncDataMsg(int32_t eventType, const YMPObjectTypeElementPtr& element, const std::string& parentUUID,
                         int32_t parentObjectType, uint32_t index);
    // OBJECT_REMOVED.
    YMPTabletSyncDataMsg(int32_t eventType, const YMPObjectTypeElementPtr& element, const std::string& parentUUID,
                         int32_t parentObjectType);
    // ANIMATION_STARTED and SELECTION.
    YMPTabletSyncDataMsg(int32_t eventType, const YMPObjectTypeElementPtr& element, uint32_t index);
    ~YMPTabletSyncDataMsg() override;
    YMPTabletSyncDataMsg(const YMPTabletSyncDataMsg&) = delete;
    YMPTabletSyncDataMsg& operator=(const YMPTabletSyncDataMsg&) = delete;

    int32_t GetEventType() const { return m_EventType; }
    YMPObjectTypeElementPtr GetElement() const { return m_element; }
    std::string GetParentUUID() const { return m_ParentUUID; }
    int32_t GetParentObjectType() const { return m_ParentObjectType; }
    uint32_t GetIndex() const { return m_Index; }
    std::string GetMetadataName() const { return m_MetadataName; }
    // Still owned by the message.
    const uint8_t* GetMetadataObject(int32_t& length) const
    {
        length = m_metadata.nLength;
        return m_metadata.pData;
    }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    YMPTabletSyncDataMsg(int32_t eventType, bool accepted, const YMPObjectTypeElementPtr& element);
    YMPObjectTypeElementPtr _MakeElement(int32_t type) const;

    int32_t m_EventType = YMP_SYNC_NONE;
    std::string m_ParentUUID;
    int32_t m_ParentObjectType = YMP_OBJECT_UNKNOWN;
    uint32_t m_Index = 0;
    std::string m_MetadataName;
    YMPBlob m_metadata;
    YMPObjectTypeElementPtr m_element;
};
