// A camera's own commands through its extension unit, the status byte of
// each model, the buttons the status poll acts on, and the message the
// processes sharing a camera exchange.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "DoccamTestSupport.h"
#include "FakeApplications.h"
#include "LogRingReader.h"
#include "YDCCameraCommands.h"
#include "YDCDocumentCameraDeviceImpl.h"
#include "YDCSimulatedVideoNode.h"
#include "YorelTestSupport.h"

namespace
{
// Checks what a camera device object writes to its extension unit, how it reads the status byte
// back, and what a changed button bit leads to. The device runs on a simulated node that records
// each word sent and lets a test plant a status or a single press. Where buttons matter, a test
// starts the stream, which takes a first status reading, and then calls PollStatus itself, so each
// change can be traced to one call. Viewer launches and terminations are read from a fake
// application manager put in the global for the length of a test. The last test needs no device
// and runs bus messages through the encoder and decoder.
YDCSimulatedCamera Camera()
{
    YDCSimulatedCamera camera = doccamtest::SmallCamera();
    camera.controls[V4L2_CID_FOCUS_ABSOLUTE] = YDCControlRange(V4L2_CID_FOCUS_ABSOLUTE, 0, 200, 0);
    return camera;
}

// Swaps the global application manager for a fake that knows one application, "bus:view", so
// pressing the view button starts no real program.
class CameraCommands : public doccamtest::GraphicsCore
{
protected:
    void SetUp() override
    {
        doccamtest::GraphicsCore::SetUp();
        // Saved before the global is overwritten below, because TearDown has no other way to get
        // the previous manager back.
        m_heldApplications = g_oApplicationManager;
        m_applications.Attach(new yoreltest::FakeApplications());
        m_viewer = m_applications->Add(L"bus:view", L"");
        g_oApplicationManager = YDKPtr<YOSApplicationManager>(m_applications.Get());
    }
    void TearDown() override
    {
        // The global goes back before the base class tears down, in the reverse order of SetUp.
        g_oApplicationManager = m_heldApplications;
        doccamtest::GraphicsCore::TearDown();
    }
    YDKPtr<YDCDocumentCameraDeviceImpl> Make(uint32_t product, YDCSimulatedVideoNode& node)
    {
        YDKPtr<YDCDocumentCameraDeviceImpl> device;
        device.Attach(new YDCDocumentCameraDeviceImpl(product, L"/dev/video5", false, node));
        return device;
    }
    // Streaming, the first frame's work done.
    static void Stream(YDCDocumentCameraDeviceImpl* device)
    {
        ASSERT_TRUE(device->Open());
        ASSERT_TRUE(yoreltest::WaitFor([&] { return device->IsStreaming() != 0; }, std::chrono::seconds(30)));
        // 255 stands until the first status reading has been taken. Without this wait a test's own
        // PollStatus could race with that first reading and its press would be swallowed.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return device->GetLastStatus() != 255; }, std::chrono::seconds(30)));
    }
    static size_t CountOf(const std::vector<uint32_t>& words, uint32_t word)
    {
        return size_t(std::count(words.begin(), words.end(), word));
    }

    YDKPtr<YOSApplicationManager> m_heldApplications;
    YDKPtr<yoreltest::FakeApplications> m_applications;
    // The application added in SetUp. Tests read its launches and terminations, and set running to
    // play a viewer that is already open.
    yoreltest::FakeApplication* m_viewer = nullptr;
};

// Makes the calls in the order of the words column and compares the whole list, so a missing,
// extra or swapped word fails. The model with no words of its own still sends six zero words.
TEST_F(CameraCommands, EachModelSendsItsOwnWords)
{
    const struct
    {
        uint32_t product;
        uint8_t selector;
        std::vector<uint32_t> words; // light on, light off, auto tune, auto focus, mode on, mode off
    } models[] = {
        {4, 1, {0x00030901, 0x00010901, 0x00020900, 0x00010900, 0x000c0900, 0x00040900}},
        {12, 5, {0x00020009, 0x00000009, 0x0001000c, 0x0001000e, 0x0001000d, 0x0002000d}},
        {7, 5, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& model : models)
    {
        // A fresh node for each model, so the recorded list starts empty.
        YDCSimulatedVideoNode node(Camera());
        YDKPtr<YDCDocumentCameraDeviceImpl> device = Make(model.product, node);
        // The focus moves while the camera focuses itself.
        const int fd = node.Open("/dev/video5");
        v4l2_control focus{V4L2_CID_FOCUS_ABSOLUTE, 100};
        // The focus is set through a descriptor of the test's own, so the device is not told. With
        // the range 0 to 200, the value 100 must later read as 50 percent.
        ASSERT_EQ(node.Ioctl(fd, VIDIOC_S_CTRL, &focus), 0);
        EXPECT_TRUE(device->SetLight(1));
        EXPECT_TRUE(device->SetLight(0));
        EXPECT_TRUE(device->AutoTune());
        EXPECT_TRUE(device->AutoFocus());
        EXPECT_EQ(device->GetFocus(), 50.0f) << model.product << ": the focus read again";
        EXPECT_TRUE(device->SendModeCommand(1));
        EXPECT_TRUE(device->SendModeCommand(0));
        // Seven calls are made but six words expected: an unknown mode succeeds and adds nothing
        // to the list.
        EXPECT_TRUE(device->SendModeCommand(7)) << "sends nothing";
        EXPECT_EQ(node.Commands(), model.words) << model.product;
        EXPECT_EQ(node.LastSelector(), model.selector) << model.product;
        node.Close(fd);
    }
}

TEST_F(CameraCommands, TheStreamStartsAndStopsWithTheModelsWordsAndTheViewerLightsTheLamp)
{
    YDCSimulatedVideoNode node(Camera());
    YDKPtr<YDCDocumentCameraDeviceImpl> device = Make(12, node);
    Stream(device);
    std::vector<uint32_t> words = node.Commands();
    // Guards the two index accesses below; an ASSERT ends the test before they could read past the
    // end.
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0], 0x00010010u) << "stream start at the first frame";
    EXPECT_EQ(words[1], 0x00020009u) << "the light on in a viewer";
    // The stop word is looked for right after this returns, so the call must not come back before
    // the stream loop has ended.
    device->UnInitializeVideo();
    words = node.Commands();
    EXPECT_EQ(words.back(), 0x00000010u) << "stream stop at the end of the loop";
    // Counted over the whole list, so a start word repeated on a later frame would show up here.
    EXPECT_EQ(CountOf(words, 0x00010010u), 1u);
}

// A press toggles bit 0 of the status, and the change counts, not the value. The first press gives
// 0x81, the second 0x80, and the viewer starts on the second although the bit has gone to 0.
TEST_F(CameraCommands, TheViewButtonOfModel12StartsTheViewerAndEndsIt)
{
    YDCSimulatedVideoNode node(Camera());
    node.SetStatus(YDC_STATUS_CODE_VALID, 0x01);
    YDKPtr<YDCDocumentCameraDeviceImpl> device = Make(12, node);
    // Not streaming: nothing is read.
    device->PollStatus();
    // The models here use selectors 1 or 5, so 0 shows that no request has reached the unit yet.
    EXPECT_EQ(node.LastSelector(), 0) << "the unit was asked";
    // A press before the stream started is taken with the first reading.
    node.PressOnce(YDC_STATUS_CODE_VIEW, 0x01);
    Stream(device);
    EXPECT_EQ(device->GetLastStatus(), 0x81);
    device->PollStatus();
    EXPECT_TRUE(m_viewer->launches.empty()) << "a press before the stream fired";

    node.PressOnce(YDC_STATUS_CODE_VIEW, 0x01);
    device->PollStatus();
    // One answer belongs to the press taken by the first reading, the other to this poll. The
    // early press is answered although it launches nothing.
    EXPECT_EQ(CountOf(node.Commands(), 17), 2u) << "each press is answered with word 17";
    EXPECT_EQ(device->GetLastStatus(), 0x80) << "bit 0 toggled back";
    ASSERT_EQ(m_viewer->launches.size(), 1u) << "no viewer ran: it starts";
    EXPECT_EQ(m_viewer->terminations, 0);

    // The fake is told by hand that the viewer runs; the same button now has to end it instead of
    // starting a second one.
    m_viewer->running = true;
    node.PressOnce(YDC_STATUS_CODE_VIEW, 0x01);
    device->PollStatus();
    EXPECT_EQ(m_viewer->terminations, 1) << "a viewer ran: it ends";
    EXPECT_EQ(m_viewer->launches.size(), 1u);
    device->PollStatus();
    EXPECT_EQ(m_viewer->terminations, 1) << "no press, no change";
}

TEST_F(CameraCommands, FreezeAndRotateButtonsArePostedAndAnInvalidStatusIsIgnored)
{
    YDCSimulatedVideoNode node(Camera());
    node.SetStatus(YDC_STATUS_CODE_A, 0x80);
    YDKPtr<YDCDocumentCameraDeviceImpl> device = Make(4, node);
    doccamtest::EventRecorder events;
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(device->GetEventSource(&source));
    // Listening begins before the stream does, so no button event can slip by uncounted.
    events.Listen(source);
    Stream(device);
    EXPECT_EQ(device->GetLastStatus(), 0x80);

    // Against the stored 0x80 only the freeze bit is new, so one event is due.
    node.SetStatus(YDC_STATUS_CODE_A, 0x80 | YDC_STATUS_FREEZE);
    device->PollStatus();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return events.Count(0x0103, YDC_BUTTON_FREEZE) == 1; }));
    // Without bit 7 the byte is not a status.
    node.SetStatus(YDC_STATUS_CODE_A, YDC_STATUS_FREEZE | YDC_STATUS_ROTATE | YDC_STATUS_VIEW);
    device->PollStatus();
    // The stored status must stay as it was. Had the invalid byte been stored, its rotate bit
    // would already be set and the valid status below would show no change to post.
    EXPECT_EQ(device->GetLastStatus(), 0x80 | YDC_STATUS_FREEZE);
    node.SetStatus(YDC_STATUS_CODE_A, 0x80 | YDC_STATUS_FREEZE | YDC_STATUS_ROTATE);
    device->PollStatus();
    EXPECT_TRUE(yoreltest::WaitFor([&] { return events.Count(0x0103, YDC_BUTTON_ROTATE) == 1; }));
    // The freeze bit was still set in the last poll, but a bit that stays set is not a new press.
    EXPECT_EQ(events.Count(0x0103, YDC_BUTTON_FREEZE), 1u);
    EXPECT_TRUE(m_viewer->launches.empty());

    // A unit that fails reads as status 0: ignored; a busy one is not logged.
    node.FailExtensionUnit(EIO);
    EXPECT_EQ(device->ReadStatus(), 0);
    // Checked before the next failure is planted, since that one does write this text to the log.
    EXPECT_TRUE(yoreltest::ErrorsHolding("trying to set extension control property").empty());
    node.FailExtensionUnit(ENODEV);
    EXPECT_EQ(device->ReadStatus(), 0);
    device->PollStatus();
    // A failed read gives 0, which lacks bit 7, so the poll treats it like any other invalid byte
    // and keeps the last good status.
    EXPECT_EQ(device->GetLastStatus(), 0x80 | YDC_STATUS_FREEZE | YDC_STATUS_ROTATE);
    EXPECT_FALSE(yoreltest::ErrorsHolding("Error 19 trying to set extension control property").empty());
    node.FailExtensionUnit(0);
}

using CameraBusMessage = doccamtest::GraphicsCore;

TEST_F(CameraBusMessage, OnlyWholeMessagesOfTheOtherSidesCodesAreTaken)
{
    uint8_t message[YDC_BUS_MESSAGE_SIZE];
    YDCEncodeBusMessage(1, 5, message);
    const std::vector<uint8_t> request(message, message + YDC_BUS_MESSAGE_SIZE);
    // The size, 16, fills the first four bytes with the lowest first; the code 5 is at offset 4
    // and the group 1 at offset 5.
    EXPECT_EQ(request, (std::vector<uint8_t>{16, 0, 0, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const auto with = [](uint32_t group, uint32_t code) {
        std::vector<uint8_t> bytes(YDC_BUS_MESSAGE_SIZE);
        YDCEncodeBusMessage(group, code, bytes.data());
        return bytes;
    };
    std::vector<uint8_t> otherType = with(1, 6);
    otherType[6] = 0x2A; // the sender's type number is not read
    std::vector<uint8_t> wrongSize = with(1, 1);
    wrongSize[0] = 12;
    // Codes 1 and 5 are taken at the bus host and code 6 at a client; the same code at the wrong
    // side is refused, as is any size other than 16.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool busHost;
        bool taken;
    } cases[] = {
        {"open request at the bus host", with(1, 5), true, true},
        {"closed at the bus host", with(1, 1), true, true},
        {"released at the bus host", with(1, 6), true, false},
        {"released at a client", otherType, false, true},
        {"open request at a client", with(1, 5), false, false},
        {"another group", with(0, 5), true, false},
        {"a frame code", with(1, 2), false, false},
        {"short", std::vector<uint8_t>(request.begin(), request.begin() + 6), true, false},
        {"long", std::vector<uint8_t>(20, 0), true, false},
        {"empty", {}, true, false},
        {"size field not 16", wrongSize, true, false},
    };
    for (const auto& test : cases)
    {
        // A value none of the cases uses, so a decoder that accepts a message without writing the
        // code is noticed.
        uint32_t code = 0xFF;
        // The empty case may pass a null pointer with size 0, so the decoder has to test the size
        // before it reads a byte.
        EXPECT_EQ(YDCDecodeBusMessage(test.bytes.data(), test.bytes.size(), test.busHost, &code), test.taken)
            << test.what;
        if (test.taken)
        {
            EXPECT_EQ(code, uint32_t(test.bytes[4])) << test.what;
        }
    }
    EXPECT_FALSE(yoreltest::ErrorsHolding("Camera message of 6 bytes dropped").empty());
    // One name per camera, the same in every process.
    EXPECT_EQ(YDCMessageBusName(L"/dev/video0"), YDCMessageBusName(L"/dev/video0"));
    EXPECT_NE(YDCMessageBusName(L"/dev/video0"), YDCMessageBusName(L"/dev/video1"));
    // This value belongs to the nine digits as single bytes, so the path is not hashed as wide
    // characters. The name ends in the sum as eight upper-case hex digits.
    EXPECT_EQ(YDCMessageBusName(L"123456789"), L"YDCMessageBus_CBF43926") << "the check value of CRC-32";
}
} // namespace
