#include "YMPTabletMessages.h"

#include <sys/stat.h>

#include <ctime>
#include <ostream>

#include "YMPBinaryEncoder.h"
#include "YMPLog.h"

namespace
{

const char* InteractiveModeText(int32_t mode)
{
    switch (mode)
    {
    case YMP_MODE_OFF: return "OFF";
    case YMP_MODE_DESKTOP_CONTROL: return "DesktopControl";
    case YMP_MODE_COLLABORATE: return "Collaborate";
    case YMP_MODE_TEACHER_IDLE: return "TeacherIdle";
    case YMP_MODE_COLLABORATE_NATIVE: return "CollaborateNative";
    case YMP_MODE_COLLABORATE_NATIVE_PAUSED: return "CollaborateNativePaused";
    default: return nullptr;
    }
}

// Closes the file of a message that has sent its last chunk or failed.
void CloseFile(std::FILE*& file)
{
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
}
} // namespace

YMPTabletInteractiveMsg::YMPTabletInteractiveMsg()
    : YMPMessageBase(YMP_MSG_TABLET_INTERACTIVE, YMP_VERSION_1), m_DeviceName("YOREL IPAD")
{
}

YMPTabletInteractiveMsg::YMPTabletInteractiveMsg(int16_t deviceNumber, const std::string& deviceName,
                                                 int32_t interactiveMode, bool keyboard)
    : YMPMessageBase(YMP_MSG_TABLET_INTERACTIVE, YMP_VERSION_1), m_DeviceNumber(deviceNumber), m_DeviceName(deviceName),
      m_InteractiveMode(interactiveMode), m_Keyboard(keyboard)
{
}

bool YMPTabletInteractiveMsg::Write(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Write(encoder) && encoder.WriteInt16(m_DeviceNumber) != 0 &&
           encoder.WriteString(m_DeviceName) != 0 && encoder.WriteInt16(static_cast<int16_t>(m_InteractiveMode)) != 0 &&
           encoder.WriteBool(m_Keyboard) != 0;
}

bool YMPTabletInteractiveMsg::Read(YMPBinaryEncoder& encoder)
{
    int16_t mode = 0;
    if (!YMPMessageBase::Read(encoder) || encoder.ReadInt16(m_DeviceNumber) == 0 ||
        encoder.ReadString(m_DeviceName) == 0 || encoder.ReadInt16(mode) == 0)
        return false;
    m_InteractiveMode = mode;
    return encoder.ReadBool(m_Keyboard) != 0;
}

void YMPTabletInteractiveMsg::DumpBody(std::ostream& out)
{
    out << " DeviceNumber = " << m_DeviceNumber << '\n';
    out << " DeviceName = " << m_DeviceName << '\n';
    if (const char* mode = InteractiveModeText(m_InteractiveMode))
        out << " InteractiveMode = " << mode << '\n';
    out << " Keyboard = " << (m_Keyboard ? "Enabled" : "Disabled") << '\n';
}

YMPTabletFramebufferUpdateRequestMsg::YMPTabletFramebufferUpdateRequestMsg()
    : YMPMessageBase(YMP_MSG_TABLET_FRAMEBUFFER_UPDATE_REQUEST, YMP_VERSION_1)
{
}

bool YMPTabletFramebufferUpdateRequestMsg::Write(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Write(encoder) && encoder.WriteDouble(m_Timestamp) != 0;
}

bool YMPTabletFramebufferUpdateRequestMsg::Read(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Read(encoder) && encoder.ReadDouble(m_Timestamp) != 0;
}

void YMPTabletFramebufferUpdateRequestMsg::DumpBody(std::ostream& out)
{
    out << " Timestamp = " << m_Timestamp << '\n';
}

YMPTabletFramebufferUpdateMsg::YMPTabletFramebufferUpdateMsg()
    : YMPMessageBase(YMP_MSG_TABLET_FRAMEBUFFER_UPDATE, YMP_VERSION_1), m_CreationTicks(std::clock())
{
}

YMPTabletFramebufferUpdateMsg::YMPTabletFramebufferUpdateMsg(uint32_t width, uint32_t height, const uint8_t* frame,
                                                             int32_t frameSize, double requestedTime,
                                                             double screenCaptureTime, double encodeTime,
                                                             bool ownsFrameData)
    : YMPMessageBase(YMP_MSG_TABLET_FRAMEBUFFER_UPDATE, YMP_VERSION_1), m_Width(width), m_Height(height),
      m_pFrame(frame), m_ImageSize(frameSize), m_RequestedTime(requestedTime), m_ScreenCaptureTime(screenCaptureTime),
      m_EncodeTime(encodeTime), m_OwnsFrameData(ownsFrameData), m_CreationTicks(std::clock())
{
}

YMPTabletFramebufferUpdateMsg::~YMPTabletFramebufferUpdateMsg()
{
    _FreeFrame();
}

void YMPTabletFramebufferUpdateMsg::_FreeFrame()
{
    if (m_OwnsFrameData)
        delete[] m_pFrame;
    m_pFrame = nullptr;
    m_ImageSize = 0;
    m_OwnsFrameData = false;
}

bool YMPTabletFramebufferUpdateMsg::Write(YMPBinaryEncoder& encoder)
{
    YMPBlob frame;
    frame.pData = const_cast<uint8_t*>(m_pFrame);
    frame.nLength = m_ImageSize;
    // An empty frame is refused: WriteBlob's 0 is a failure here.
    return YMPMessageBase::Write(encoder) && encoder.WriteUInt32(m_EncodingType) != 0 &&
           encoder.WriteUInt32(m_Width) != 0 && encoder.WriteUInt32(m_Height) != 0 && m_ImageSize > 0 &&
           encoder.WriteBlob(frame) > 0 && encoder.WriteDouble(m_RequestedTime) != 0 &&
           encoder.WriteDouble(m_ScreenCaptureTime) != 0 && encoder.WriteDouble(m_EncodeTime) != 0;
}

bool YMPTabletFramebufferUpdateMsg::Read(YMPBinaryEncoder& encoder)
{
    YMPBlob frame;
    if (!YMPMessageBase::Read(encoder) || encoder.ReadUInt32(m_EncodingType) == 0 ||
        encoder.ReadUInt32(m_Width) == 0 || encoder.ReadUInt32(m_Height) == 0 || encoder.ReadBlob(frame) <= 0)
        return false;
    _FreeFrame();
    m_pFrame = frame.pData;
    m_ImageSize = frame.nLength;
    m_OwnsFrameData = true;
    return encoder.ReadDouble(m_RequestedTime) != 0 && encoder.ReadDouble(m_ScreenCaptureTime) != 0 &&
           encoder.ReadDouble(m_EncodeTime) != 0;
}

void YMPTabletFramebufferUpdateMsg::DumpBody(std::ostream& out)
{
    out << " EncodingType = " << m_EncodingType << '\n';
    out << " Width = " << m_Width << '\n';
    out << " Height = " << m_Height << '\n';
    out << " ImageSize = " << m_ImageSize << '\n';
    out << " RequestedTime = " << m_RequestedTime << '\n';
    out << " ScreenCaptureTime = " << m_ScreenCaptureTime << '\n';
    out << " EncodeTime = " << m_EncodeTime << '\n';
}

YMPTabletMouseMsg::YMPTabletMouseMsg() : YMPMessageBase(YMP_MSG_TABLET_MOUSE, YMP_VERSION_1) {}

YMPTabletMouseMsg::YMPTabletMouseMsg(uint32_t type, uint32_t key, int32_t x, int32_t y)
    : YMPMessageBase(YMP_MSG_TABLET_MOUSE, YMP_VERSION_1), m_Type(type), m_Key(key), m_X(x), m_Y(y)
{
}

bool YMPTabletMouseMsg::Write(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Write(encoder) && encoder.WriteUInt32(m_Type) != 0 && encoder.WriteUInt32(m_Key) != 0 &&
           encoder.WriteUInt32(static_cast<uint32_t>(m_X)) != 0 && encoder.WriteUInt32(static_cast<uint32_t>(m_Y)) != 0;
}

bool YMPTabletMouseMsg::Read(YMPBinaryEncoder& encoder)
{
    uint32_t x = 0, y = 0;
    if (!YMPMessageBase::Read(encoder) || encoder.ReadUInt32(m_Type) == 0 || encoder.ReadUInt32(m_Key) == 0 ||
        encoder.ReadUInt32(x) == 0)
        return false;
    m_X = static_cast<int32_t>(x);
    if (encoder.ReadUInt32(y) == 0)
        return false;
    m_Y = static_cast<int32_t>(y);
    return true;
}

void YMPTabletMouseMsg::DumpBody(std::ostream& out)
{
    const char* key = m_Key == YMP_MOUSE_LEFT ? "LEFT" : m_Key == YMP_MOUSE_CENTER ? "CENTER" : "RIGHT";
    const char* type = m_Type == YMP_MOUSE_DOWN ? "DOWN" : m_Type == YMP_MOUSE_MOVE ? "MOVE" : "UP";
    out << " Key = " << key << '\n';
    out << " Type = " << type << '\n';
    out << " X = " << m_X << '\n';
    out << " Y = " << m_Y << '\n';
}

YMPTabletKeyMsg::YMPTabletKeyMsg() : YMPMessageBase(YMP_MSG_TABLET_KEY, YMP_VERSION_1) {}

YMPTabletKeyMsg::YMPTabletKeyMsg(const std::string& text)
    : YMPMessageBase(YMP_MSG_TABLET_KEY, YMP_VERSION_1), m_KeyCharacter(text)
{
}

bool YMPTabletKeyMsg::Write(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Write(encoder) && encoder.WriteString(m_KeyCharacter) != 0;
}

bool YMPTabletKeyMsg::Read(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Read(encoder) && encoder.ReadString(m_KeyCharacter) != 0;
}

void YMPTabletKeyMsg::DumpBody(std::ostream& out)
{
    out << " KeyCharacter = " << m_KeyCharacter << '\n';
}

YMPTabletCommandMsg::YMPTabletCommandMsg() : YMPMessageBase(YMP_MSG_TABLET_COMMAND, YMP_VERSION_1) {}

YMPTabletCommandMsg::YMPTabletCommandMsg(char command)
    : YMPMessageBase(YMP_MSG_TABLET_COMMAND, YMP_VERSION_1), m_Command(command)
{
}

bool YMPTabletCommandMsg::Write(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Write(encoder) && encoder.WriteInt8(m_Command) != 0;
}

bool YMPTabletCommandMsg::Read(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Read(encoder) && encoder.ReadInt8(m_Command) != 0;
}

void YMPTabletCommandMsg::DumpBody(std::ostream& out)
{
    out << " Command = " << static_cast<int>(m_Command) << '\n';
}

YMPTabletPropertyMsg::YMPTabletPropertyMsg() : YMPMessageBase(YMP_MSG_TABLET_PROPERTY, YMP_VERSION_1) {}

YMPTabletPropertyMsg::YMPTabletPropertyMsg(float lineWidth, uint32_t lineColor, uint32_t lineStyle,
                                           uint32_t lineCaps, uint32_t fillColor, char lineTransparency)
    : YMPMessageBase(YMP_MSG_TABLET_PROPERTY, YMP_VERSION_1), m_LineWidth(lineWidth), m_LineColor(lineColor),
      m_LineStyle(lineStyle), m_LineCaps(lineCaps), m_FillColor(fillColor), m_LineTransparency(lineTransparency)
{
}

bool YMPTabletPropertyMsg::Write(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Write(encoder) && encoder.WriteFloat(m_LineWidth) != 0 &&
           encoder.WriteUInt32(m_LineColor) != 0 && encoder.WriteUInt32(m_LineStyle) != 0 &&
           encoder.WriteUInt32(m_LineCaps) != 0 && encoder.WriteUInt32(m_FillColor) != 0 &&
           encoder.WriteInt8(m_LineTransparency) != 0;
}

bool YMPTabletPropertyMsg::Read(YMPBinaryEncoder& encoder)
{
    return YMPMessageBase::Read(encoder) && encoder.ReadFloat(m_LineWidth) != 0 &&
           encoder.ReadUInt32(m_LineColor) != 0 && encoder.ReadUInt32(m_LineStyle) != 0 &&
           encoder.ReadUInt32(m_LineCaps) != 0 && encoder.ReadUInt32(m_FillColor) != 0 &&
           encoder.ReadInt8(m_LineTransparency) != 0;
}

void YMPTabletPropertyMsg::DumpBody(std::ostream& out)
{
    out << " LineWidth = " << m_LineWidth << '\n';
    out << " LineColor = " << m_LineColor << '\n';
    out << " LineStyle = " << m_LineStyle << '\n';
    out << " LineCaps = " << m_LineCaps << '\n';
    out << " FillColor = " << m_FillColor << '\n';
    out << " LineTransparency = " << static_cast<int>(m_LineTransparency) << '\n';
}

YMPFileTransferMsg::YMPFileTransferMsg() : YMPMessageBase(YMP_MSG_FILE_TRANSFER, YMP_VERSION_1) {}

YMPFileTransferMsg::YMPFileTransferMsg(const std::string& path)
    : YMPMessageBase(YMP_MSG_FILE_TRANSFER, YMP_VERSION_1), m_path(path)
{
    m_pFile = std::fopen(path.c_str(), "rb");
    if (m_pFile == nullptr)
        return;
    struct stat info;
    if (::fstat(::fileno(m_pFile), &info) != 0 || !S_ISREG(info.st_mode))
    {
        CloseFile(m_pFile);
        return;
    }
    // A file the 32-bit fields cannot describe sends nothing.
    if (static_cast<unsigned long long>(info.st_size) > 0xFFFFFFFFull)
    {
        YMPLog("YMPFileTransferMsg", "File too large");
        CloseFile(m_pFile);
        return;
    }
    m_FileSize = static_cast<uint32_t>(info.st_size);
}

YMPFileTransferMsg::~YMPFileTransferMsg()
{
    CloseFile(m_pFile);
    _FreeData();
}

void YMPFileTransferMsg::_FreeData()
{
    if (m_bOwnsData)
        delete[] m_data.pData;
    m_data = YMPBlob();
    m_bOwnsData = false;
}

bool YMPFileTransferMsg::Write(YMPBinaryEncoder& encoder)
{
    if (m_pFile == nullptr || std::ferror(m_pFile) != 0 || std::feof(m_pFile) != 0)
        return false;
    const off_t position = ::ftello(m_pFile);
    if (position < 0)
        return false;
    uint8_t chunk[YMP_FILE_CHUNK_BYTES];
    const size_t count = std::fread(chunk, 1, sizeof(chunk), m_pFile);
    if (std::ferror(m_pFile) != 0 || count == 0)
        return false;
    m_Offset = static_cast<uint32_t>(position);
    m_ChunkSize = static_cast<uint32_t>(count);
    m_LastChunk = std::feof(m_pFile) != 0 || uint64_t(m_Offset) + m_ChunkSize == m_FileSize;
    _FreeData();
    m_data.pData = chunk;
    m_data.nLength = static_cast<int32_t>(count);
    const bool written = YMPMessageBase::Write(encoder) && encoder.WriteUInt32(m_Offset) != 0 &&
                         encoder.WriteUInt32(m_ChunkSize) != 0 && encoder.WriteUInt32(m_FileSize) != 0 &&
                         encoder.WriteBlob(m_data) > 0 && encoder.WriteBool(m_LastChunk) != 0;
    m_data = YMPBlob();
    return written;
}

bool YMPFileTransferMsg::Read(YMPBinaryEncoder& encoder)
{
    if (!YMPMessageBase::Read(encoder) || encoder.ReadUInt32(m_Offset) == 0 || encoder.ReadUInt32(m_ChunkSize) == 0 ||
        encoder.ReadUInt32(m_FileSize) == 0)
        return false;
    if (m_ChunkSize == 0 || m_ChunkSize > YMP_FILE_CHUNK_BYTES || uint64_t(m_Offset) + m_ChunkSize > m_FileSize)
    {
        YMPLog("Read", "Invalid file chunk");
        return false;
    }
    YMPBlob data;
    if (encoder.ReadBlob(data) <= 0)
        return false;
    _FreeData();
    m_data = data;
    m_bOwnsData = true;
    if (static_cast<uint32_t>(data.nLength) != m_ChunkSize)
    {
        YMPLog("Read", "Invalid file chunk");
        return false;
    }
    return encoder.ReadBool(m_LastChunk) != 0;
}

void YMPFileTransferMsg::DumpBody(std::ostream&) {}
