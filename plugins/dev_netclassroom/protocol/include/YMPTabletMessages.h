// The tablet protocol's messages 512 to 519 (protocol 3): the server tells a
// device its interactive mode, streams the teacher's screen to it as VP8
// frames on request and sends it files; the device sends pointer events,
// typed keys, tool commands and tool properties. Message 520, the document
// changes, is YMPTabletSyncDataMsg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "YMPBinaryEncoder.h"
#include "YMPMessageElement.h"

// Message types of the tablet protocol.
constexpr int16_t YMP_MSG_TABLET_INTERACTIVE = 512;
constexpr int16_t YMP_MSG_TABLET_FRAMEBUFFER_UPDATE_REQUEST = 513;
constexpr int16_t YMP_MSG_TABLET_FRAMEBUFFER_UPDATE = 514;
constexpr int16_t YMP_MSG_TABLET_MOUSE = 515;
constexpr int16_t YMP_MSG_TABLET_KEY = 516;
constexpr int16_t YMP_MSG_TABLET_COMMAND = 517;
constexpr int16_t YMP_MSG_TABLET_PROPERTY = 518;
constexpr int16_t YMP_MSG_FILE_TRANSFER = 519;
constexpr int16_t YMP_MSG_TABLET_SYNC_DATA = 520;

// Interactive modes; other values travel unchanged.
constexpr int32_t YMP_MODE_OFF = 0;
constexpr int32_t YMP_MODE_DESKTOP_CONTROL = 1;
constexpr int32_t YMP_MODE_COLLABORATE = 2;
constexpr int32_t YMP_MODE_TEACHER_IDLE = 3;
constexpr int32_t YMP_MODE_COLLABORATE_NATIVE = 4;
constexpr int32_t YMP_MODE_COLLABORATE_NATIVE_PAUSED = 5;

// Pointer event types and keys; any other type is UP, any other key RIGHT.
constexpr uint32_t YMP_MOUSE_DOWN = 1;
constexpr uint32_t YMP_MOUSE_MOVE = 2;
constexpr uint32_t YMP_MOUSE_UP = 3;
constexpr uint32_t YMP_MOUSE_LEFT = 1;
constexpr uint32_t YMP_MOUSE_CENTER = 2;
constexpr uint32_t YMP_MOUSE_RIGHT = 3;

// The frame encoding of a framebuffer update: VP8, the only one.
constexpr uint32_t YMP_ENCODING_VP8 = 1;

// Type 512, from the server: the device's number and name, the interactive
// mode (16 bits on the wire) and whether its keyboard is on.
class YMPTabletInteractiveMsg : public YMPMessageBase
{
public:
    YMPTabletInteractiveMsg();
    YMPTabletInteractiveMsg(int16_t deviceNumber, const std::string& deviceName, int32_t interactiveMode,
                            bool keyboard);

    int16_t GetDeviceNumber() const { return m_DeviceNumber; }
    std::string GetDeviceName() const { return m_DeviceName; }
    int32_t GetInteractiveMode() const { return m_InteractiveMode; }
    bool GetKeyboard() const { return m_Keyboard; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    int16_t m_DeviceNumber = 0;
    std::string m_DeviceName;
    int32_t m_InteractiveMode = YMP_MODE_OFF;
    bool m_Keyboard = false;
};

// Type 513, from the device: asks for the next screen frame; the server
// echoes the device's clock reading in the frame.
class YMPTabletFramebufferUpdateRequestMsg : public YMPMessageBase
{
public:
    YMPTabletFramebufferUpdateRequestMsg();

    void SetTimestamp(double timestamp) { m_Timestamp = timestamp; }
    double GetTimestamp() const { return m_Timestamp; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    double m_Timestamp = 0;
};

// Type 514, from the server: one VP8 frame, never empty. A sender builds it
// over the codec's output without owning it, and the buffer must stay valid
// until the message has been written; a received frame belongs to the
// message.
class YMPTabletFramebufferUpdateMsg : public YMPMessageBase
{
public:
    YMPTabletFramebufferUpdateMsg();
    YMPTabletFramebufferUpdateMsg(uint32_t width, uint32_t height, const uint8_t* frame, int32_t frameSize,
                                  double requestedTime, double screenCaptureTime, double encodeTime,
                                  bool ownsFrameData);
    ~YMPTabletFramebufferUpdateMsg() override;
    YMPTabletFramebufferUpdateMsg(const YMPTabletFramebufferUpdateMsg&) = delete;
    YMPTabletFramebufferUpdateMsg& operator=(const YMPTabletFramebufferUpdateMsg&) = delete;

    uint32_t GetEncodingType() const { return m_EncodingType; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    const uint8_t* GetImageData() const { return m_pFrame; }
    int32_t GetImageSize() const { return m_ImageSize; }
    double GetRequestedTime() const { return m_RequestedTime; }
    double GetScreenCaptureTime() const { return m_ScreenCaptureTime; }
    double GetEncodeTime() const { return m_EncodeTime; }
    bool OwnsFrameData() const { return m_OwnsFrameData; }
    // The processor clock when the message was made.
    long GetCreationTicks() const { return m_CreationTicks; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    void _FreeFrame();

    uint32_t m_EncodingType = YMP_ENCODING_VP8;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    const uint8_t* m_pFrame = nullptr;
    int32_t m_ImageSize = 0;
    double m_RequestedTime = 0;
    double m_ScreenCaptureTime = 0;
    double m_EncodeTime = 0;
    bool m_OwnsFrameData = false;
    long m_CreationTicks = 0;
};

// Type 515, both ways: a pointer event at a position in the receiver's frame
// of reference.
class YMPTabletMouseMsg : public YMPMessageBase
{
public:
    YMPTabletMouseMsg();
    YMPTabletMouseMsg(uint32_t type, uint32_t key, int32_t x, int32_t y);

    uint32_t GetType() const { return m_Type; }
    uint32_t GetKey() const { return m_Key; }
    void GetPosition(int32_t& x, int32_t& y) const
    {
        x = m_X;
        y = m_Y;
    }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    uint32_t m_Type = YMP_MOUSE_DOWN;
    uint32_t m_Key = YMP_MOUSE_LEFT;
    int32_t m_X = 0;
    int32_t m_Y = 0;
};

// Type 516, from the device: typed text, as a rule one UTF-8 character.
class YMPTabletKeyMsg : public YMPMessageBase
{
public:
    YMPTabletKeyMsg();
    explicit YMPTabletKeyMsg(const std::string& text);

    std::string GetKeyCharacter() const { return m_KeyCharacter; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    std::string m_KeyCharacter;
};

// Type 517, both ways: a command code the receiving device interprets.
class YMPTabletCommandMsg : public YMPMessageBase
{
public:
    YMPTabletCommandMsg();
    explicit YMPTabletCommandMsg(char command);

    char GetCommand() const { return m_Command; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    char m_Command = 0;
};

// Type 518, both ways: line and fill properties of the current tool.
class YMPTabletPropertyMsg : public YMPMessageBase
{
public:
    YMPTabletPropertyMsg();
    YMPTabletPropertyMsg(float lineWidth, uint32_t lineColor, uint32_t lineStyle, uint32_t lineCaps,
                         uint32_t fillColor, char lineTransparency);

    float GetLineWidth() const { return m_LineWidth; }
    uint32_t GetLineColor() const { return m_LineColor; }
    uint32_t GetLineStyle() const { return m_LineStyle; }
    uint32_t GetLineCaps() const { return m_LineCaps; }
    uint32_t GetFillColor() const { return m_FillColor; }
    char GetLineTransparency() const { return m_LineTransparency; }

    bool Write(YMPBinaryEncoder& encoder) override;
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    float m_LineWidth = 0;
    uint32_t m_LineColor = 0;
    uint32_t m_LineStyle = 0;
    uint32_t m_LineCaps = 0;
    uint32_t m_FillColor = 0;
    char m_LineTransparency = 0;
};

// The largest chunk of a file transfer.
constexpr uint32_t YMP_FILE_CHUNK_BYTES = 65536;

// Type 519, from the server: one chunk of a file. A sender builds the message
// over a file and writes it again and again, each write sending the next
// chunk, until IsLastChunk or a failed write; after the last chunk the next
// write fails. A file that cannot be opened, an empty one, or one of 4 GiB or
// more, whose size the 32-bit fields cannot carry, sends nothing. A received
// chunk belongs to the message.
class YMPFileTransferMsg : public YMPMessageBase
{
public:
    YMPFileTransferMsg();
    explicit YMPFileTransferMsg(const std::string& path);
    ~YMPFileTransferMsg() override;
    YMPFileTransferMsg(const YMPFileTransferMsg&) = delete;
    YMPFileTransferMsg& operator=(const YMPFileTransferMsg&) = delete;

    uint32_t GetOffset() const { return m_Offset; }
    uint32_t GetChunkSize() const { return m_ChunkSize; }
    uint32_t GetFileSize() const { return m_FileSize; }
    // The received chunk (null on the sending side after a write).
    const uint8_t* GetData(int32_t& length) const
    {
        length = m_data.nLength;
        return m_data.pData;
    }
    bool IsLastChunk() const { return m_LastChunk; }

    bool Write(YMPBinaryEncoder& encoder) override;
    // Fails for a chunk whose size differs from ChunkSize, is 0 or more than
    // YMP_FILE_CHUNK_BYTES, or that reaches beyond FileSize: the receiving
    // device writes the chunk by these counts.
    bool Read(YMPBinaryEncoder& encoder) override;
    void DumpBody(std::ostream& out) override;

private:
    void _FreeData();

    uint32_t m_Offset = 0;
    uint32_t m_ChunkSize = 0;
    uint32_t m_FileSize = 0;
    YMPBlob m_data;
    bool m_LastChunk = false;
    bool m_bOwnsData = false;
    std::string m_path;
    std::FILE* m_pFile = nullptr;
};
