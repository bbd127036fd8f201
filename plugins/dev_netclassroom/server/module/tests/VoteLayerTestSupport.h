// The vote layer as the classroom's host tests see it: what the class's
// handsets post (a recorder of response events), services of the root,
// questions made with the vote device factory, and the count of student
// devices the server holds.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "ClassTestSupport.h"
#include "VoteDeviceTestSupport.h"
#include "YDKGlobals.h"
#include "YVDDevices.h"
#include "YVDEventPosters.h"

namespace ndtest
{
struct Heard
{
    int32_t student;
    int32_t question;
    int32_t response;
    std::vector<std::wstring> texts;
    std::chrono::steady_clock::time_point at{}; // when the event was heard
};

class ResponseRecorder final : public votetest::HostedListener
{
public:
    ResponseRecorder() : m_type(g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_VOTE)) {}
    ~ResponseRecorder() override { StopAll(); }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) != m_type || YOSEventGroup(id) != YVD_GROUP_ASSESSMENT ||
            YOSEventCode(id) != YVD_CODE_RESPONSE)
            return;
        YVDResponse* response = YVDEventResponse(event->GetData());
        if (response == nullptr)
            return;
        Heard heard{response->GetStudentID(), response->GetQuestionID(), response->GetResponse(), {},
                    std::chrono::steady_clock::now()};
        YDKPtr<YOSArray> texts;
        if (response->GetTexts(&texts) && !texts.IsNull())
            for (uint32_t i = 0; i < texts->GetCount(); ++i)
            {
                YOSInterface* item = nullptr; // borrowed
                YDKPtr<YOSString> text;
                if (texts->GetAt(i, &item) && item != nullptr &&
                    item->QueryInterface(IID_YOSString, reinterpret_cast<void**>(text.Receive())))
                    heard.texts.push_back(text->GetBuffer());
            }
        std::lock_guard<std::mutex> guard(m_lock);
        m_heard.push_back(heard);
    }
    std::vector<Heard> All()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_heard;
    }
    size_t CountOf(int32_t student)
    {
        size_t n = 0;
        for (const Heard& heard : All())
            n += heard.student == student;
        return n;
    }

private:
    uint32_t m_type;
    std::mutex m_lock;
    std::vector<Heard> m_heard;
};

template <class T> YDKPtr<T> Service(const YOSIID& id)
{
    YDKPtr<T> service;
    g_oRoot->GetInterface(id, reinterpret_cast<void**>(service.Receive()));
    return service;
}

YDKPtr<YVDQuestion> Question(YVDDeviceFactory* factory, uint32_t type, uint32_t id,
                             const std::vector<const wchar_t*>& answers)
{
    YDKPtr<YVDQuestion> question;
    EXPECT_TRUE(factory->CreateQuestion(&question));
    question->SetType(type);
    question->SetID(id);
    question->SetExtraValue(1);
    if (!answers.empty())
    {
        YDKPtr<YOSArray> texts;
        g_oObjectFactory->CreateArray(&texts);
        for (const wchar_t* answer : answers)
        {
            YDKPtr<YOSString> text;
            g_oObjectFactory->CreateString(answer, &text);
            texts->Add(text.Get());
        }
        question->SetAnswers(texts);
    }
    return question;
}

uint32_t StudentDevices()
{
    YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
    return probe->GetDeviceCount(0, false) + probe->GetDeviceCount(1, false);
}
} // namespace ndtest
