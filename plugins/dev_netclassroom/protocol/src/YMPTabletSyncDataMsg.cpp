#include "YMPTabletSyncDataMsg.h"

#include <iomanip>
#include <ostream>

#include <boost/make_shared.hpp>

#include "YMPTabletMessages.h"

namespace
{
const char* EventTypeName(int32_t type)
{
    switch (type)
    {
    case YMP_SYNC_SHAPE_CHANGE: return "SHAPE_CHANGE";
    case YMP_SYNC_METADATA_CHANGE: return "METADATA_CHANGE";
    case YMP_SYNC_OBJECT_ADDED: return "OBJECT_ADDED";
    case YMP_SYNC_OBJECT_REMOVED: return "OBJECT_REMOVED";
    case YMP_SYNC_ANIMATION_STARTED: return "ANIMATION_STARTED";
    case YMP_SYNC_SELECTION: return "SELECTION";
    default: return "NONE";
    }
}
} // namespace

YMPTabletSyncDataMsg::YMPTabletSyncDataMsg() : YMPMessageBase(YMP_MSG_TABLET_SYNC_DATA, YMP_VERSION_1) {}

YMPTabletSyncDataMsg::YMPTabletSyncDataMsg(int32_t eventType, bool accepted, const YMPObjectTypeElementPtr& element)
    : YMPMessageBase(YMP_MSG_TABLET_SYNC_DATA, YMP_VERSION_1), m_EventType(accepted ? eventType : YMP_SYNC_NONE),
      m_element(element)
{
}

YMPTabletSyncDataMsg::YMPTabletSyncDataMsg(int32_t eventType, const YMPObjectTypeElementPtr& element)
    : YMPTabletSyncDataMsg(eventType, eventType == YMP_SYNC_SHAPE_CHANGE, element)
{
}

YMPTabletSyncDataMsg::YMPTabletSyncDataMsg(int32_t eventType, const YMPObjectTypeElementPtr& element,
                                           const std::string& metadataName, uint8_t* data, int32_t length)
    : YMPTabletSyncDataMsg(eventType, eventType == YMP_SYNC_METADATA_CHANGE, element)
{
    m_MetadataName = metadataName;
    m_metadata.pData = data;
    m_metadata.nLength = data != nullptr ? length : 0;
}

YMPTabletSyncDataMsg::YMPTabletSyncDataMsg(int32_t eventType, const YMPObjectTypeElementPtr& element,
                                           const std::string& parentUUID, int32_t parentObjectType, uint32_t index)
    : YMPTabletSyncDataMsg(eventType, eventType == YMP_SYNC_OBJECT_ADDED, element)
{
    m_ParentUUID = parentUUID;
    m_ParentObjectType = parentObjectType;
    m_Index = index;
}

YMPTabletSyncDataMsg::YMPTabletSyncDataMsg(int32_t eventType, const YMPObjectTypeElementPtr& element,
                                           const std::string& parentUUID, int32_t parentObjectType)
    : YMPTabletSyncDataMsg(eventType, eventType == YMP_SYNC_OBJECT_REMOVED, element)
{
    m_ParentUUID = parentUUID;
    m_ParentObjectType = parentObjectType;
}

YMPTabletSyncDataMsg::YMPTabletSyncDataMsg(int32_t eventType, const YMPObjectTypeElementPtr& element, uint32_t index)
    : YMPTabletSyncDataMsg(eventType,
                           eventType == YMP_SYNC_ANIMATION_STARTED || eventType == YMP_SYNC_SELECTION, element)
{
    m_Index = index;
}

YMPTabletSyncDataMsg::~YMPTabletSyncDataMsg()
{
    delete[] m_metadata.pData;
}

bool YMPTabletSyncDataMsg::Write(YMPBinaryEncoder& encoder)
{
    if (!YMPMessageBase::Write(encoder) || encoder.WriteInt16(static_cast<int16_t>(m_EventType)) == 0 ||
        encoder.WriteString(m_ParentUUID) == 0 || encoder.WriteInt16(static_cast<int16_t>(m_ParentObjectType)) == 0 ||
        encoder.WriteUInt32(m_Index) == 0 || encoder.WriteString(m_MetadataName) == 0 ||
        encoder.WriteBlob(m_metadata) < 0)
        return false;
    if (!m_element || m_element->GetObjectType() == YMP_OBJECT_UNKNOWN)
        return encoder.WriteInt16(0) != 0;
    return m_element->Write(encoder);
}

bool YMPTabletSyncDataMsg::Read(YMPBinaryEncoder& encoder)
{
    int16_t eventType = 0, parentType = 0;
    if (!YMPMessageBase::Read(encoder) || encoder.ReadInt16(eventType) == 0)
        return false;
    m_EventType = eventType;
    if (encoder.ReadString(m_ParentUUID) == 0 || encoder.ReadInt16(parentType) == 0)
        return false;
    m_ParentObjectType = parentType;
    YMPBlob metadata;
    if (encoder.ReadUInt32(m_Index) == 0 || encoder.ReadString(m_MetadataName) == 0 ||
        encoder.ReadBlob(metadata) < 0)
        return false;
    delete[] m_metadata.pData;
    m_metadata = metadata;

    YMPObjectTypeElement code;
    if (!code.Read(encoder))
        return false;
    m_element = _MakeElement(code.GetObjectType());
    if (!m_element)
        return true;
    m_element->SetObjectType(code.GetObjectType());
    return m_element->Read(encoder);
}

YMPObjectTypeElementPtr YMPTabletSyncDataMsg::_MakeElement(int32_t type) const
{
    if (type == YMP_OBJECT_UNKNOWN)
        return YMPObjectTypeElementPtr();
    if (m_EventType == YMP_SYNC_OBJECT_ADDED)
    {
        switch (type)
        {
        case YMP_OBJECT_LINE: return boost::make_shared<YMPLineObjectElement>();
        case YMP_OBJECT_RECTANGLE:
        case YMP_OBJECT_ELLIPSE:
        case YMP_OBJECT_POLYGON: return boost::make_shared<YMPShapesObjectElement>();
        case YMP_OBJECT_IMAGE: return boost::make_shared<YMPImageObjectElement>();
        case YMP_OBJECT_STROKE: return boost::make_shared<YMPStrokeObjectElement>();
        case YMP_OBJECT_GROUP: return boost::make_shared<YMPGroupObjectElement>();
        default: break;
        }
    }
    else if (m_EventType == YMP_SYNC_SELECTION)
    {
        if (type == YMP_OBJECT_SELECTION)
            return boost::make_shared<YMPSelectionObjectElement>();
        if (type == YMP_OBJECT_SELECTION_GROUP)
            return boost::make_shared<YMPSelectionGroupObjectElement>();
    }
    return boost::make_shared<YMPObjectElement>();
}

void YMPTabletSyncDataMsg::DumpBody(std::ostream& out)
{
    out << " EventType = " << EventTypeName(m_EventType) << '\n';
    if (!m_ParentUUID.empty())
    {
        out << " ParentUUID = " << m_ParentUUID << '\n';
        out << " ParentObjectType = " << GetObjectTypeName(m_ParentObjectType) << '\n';
    }
    if (m_EventType == YMP_SYNC_OBJECT_ADDED || m_EventType == YMP_SYNC_ANIMATION_STARTED ||
        m_EventType == YMP_SYNC_SELECTION)
        out << " Index = " << m_Index << '\n';
    if (!m_MetadataName.empty())
    {
        out << " MetadataName = " << m_MetadataName << '\n';
        if (m_metadata.nLength > 0)
        {
            out << " MetadataObject = \"" << std::hex << std::uppercase << std::setfill('0');
            for (int32_t i = 0; i < m_metadata.nLength; ++i)
                out << (i > 0 ? " " : "") << std::setw(2) << static_cast<int>(m_metadata.pData[i]);
            out << std::dec << std::nouppercase << "\"\n";
        }
    }
    if (m_element)
        m_element->Dump(out);
}
