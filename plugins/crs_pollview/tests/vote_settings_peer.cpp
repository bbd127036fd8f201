// A program of the desktop with the shared vote settings as a client,
// driven one command a line on standard input. Arguments: "client" (the
// settings object), "raw" (a bare client of "YVMVoteSettings" that sends
// whatever bytes it is told), "module" (the vote view plug-in loaded
// through the core's loader, as a voting program has it) or "window" (the
// same on the X server with the window system, and a manager of the vote
// view whose window callbacks it prints), then optionally the SYSNAME of
// the application whose running instance it is. It prints one fact a line
// ("module": "hidden NAME,.." once started, then nothing until quit;
// "window": "ready PID", then "window flags" for each OnStudentFlagsChanged
// until quit):
//   ready PID                       once the settings joined the bus
//   event CODE                      a settings event
//   settings MODE CAPTURE SCORE | flags ID:V,.. | owner PID TOKEN
//   acquired 0|1 | released 0|1 | done | sent | answered 0|1 | held | let go
// Commands: settings, set-mode N, set-capture 0|1, set-score 0|1, flag ID V,
// flags, clear-flags, acquire TOKEN, release TOKEN, owner, raw KIND HEX,
// answered HEX (the raw client waits for the owner's answer naming that
// claim), hold (keep the shared object's lock on the command thread), let-go, quit.
#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PeerProgram.h"
#include "PluginHost.h"
#include "YDKFacilities.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSApplicationImpl.h"
#include "YOSApplicationManagerImpl.h"
#include "YOSCore.h"
#include "YOSCoreGlobals.h"
#include "YOSMainLoop.h"
#include "YVMMessageObject.h"
#include "YVMVoteViewGlobals.h"
#include "yvm/YVMVoteViewFactory.h"
#include "yws/YWSWindowSystem.h"

namespace
{
using peertest::Say;

class Printer final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        if (YOSEventTypeNumber(event->GetCode()) == g_nVoteSettingsEventType)
            Say("event " + std::to_string(YOSEventCode(event->GetCode())));
    }
};

// A bare client: it sends the bytes it is given and takes nothing.
class RawClient final : public YOSMessageObjectCallback
{
public:
    void ApplyData(int32_t kind, const uint8_t* data, uint32_t length) override
    {
        // The owner's answers: owner, request 3, the claim answered, number.
        if (kind != 4 || data == nullptr || length != 24 || data[8] != 3)
            return;
        std::lock_guard<std::mutex> guard(m_lock);
        m_answered.emplace_back(data + 12, data + 20);
        m_changed.notify_all();
    }
    // Whether an answer naming the claim came, or comes within the limit.
    bool WaitAnswer(const std::vector<uint8_t>& claim, std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, limit, [&] {
            for (const std::vector<uint8_t>& answered : m_answered)
                if (answered == claim)
                    return true;
            return false;
        });
    }
    YOSBOOL GetData(int32_t, YOSData** out) override
    {
        return g_oObjectFactory->CreateData(m_bytes.empty() ? &m_none : m_bytes.data(),
                                            static_cast<uint32_t>(m_bytes.size()), 0, out);
    }
    void OnDisconnected() override {}
    void OnResynced() override {}
    YOSBOOL SerializeEvent(YOSEvent*, YOSData**) override { return 0; }
    YOSBOOL DeserializeEvent(const uint8_t*, uint32_t, YOSEvent**) override { return 0; }

    std::vector<uint8_t> m_bytes;
    uint8_t m_none = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::vector<uint8_t>> m_answered;
};

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

void FollowCommands(YVMMessageObject* settings, YOSMessageObject* raw, RawClient* rawClient)
{
    for (std::string line; std::getline(std::cin, line);)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::vector<std::string> args;
        for (std::string word; words >> word;)
            args.push_back(word);
        auto number = [&args](size_t i) { return i < args.size() ? std::stol(args[i]) : 0L; };
        if (command == "quit")
            break;
        if (command == "raw" && raw != nullptr)
        {
            rawClient->m_bytes = FromHex(args.size() > 1 ? args[1] : std::string());
            raw->Lock();
            raw->SetChanged(static_cast<int32_t>(number(0)));
            raw->Unlock();
            Say("sent");
        }
        else if (command == "answered" && raw != nullptr)
            Say(rawClient->WaitAnswer(FromHex(args.empty() ? std::string() : args[0]), std::chrono::seconds(60))
                    ? "answered 1"
                    : "answered 0");
        else if (settings == nullptr)
            Say("unknown " + command);
        else if (command == "settings")
            Say("settings " + std::to_string(settings->GetButtonsMode()) + " " +
                std::to_string(settings->GetCaptureImage() ? 1 : 0) + " " +
                std::to_string(settings->GetSelfPacedShowScore() ? 1 : 0));
        else if (command == "set-mode")
        {
            settings->SetButtonsMode(static_cast<int32_t>(number(0)));
            Say("done");
        }
        else if (command == "set-capture")
        {
            settings->SetCaptureImage(number(0) != 0);
            Say("done");
        }
        else if (command == "set-score")
        {
            settings->SetSelfPacedShowScore(number(0) != 0);
            Say("done");
        }
        else if (command == "flag")
        {
            settings->SetStudentFlag(static_cast<int32_t>(number(0)), static_cast<uint8_t>(number(1)));
            Say("done");
        }
        else if (command == "clear-flags")
        {
            settings->ClearStudentFlags();
            Say("done");
        }
        else if (command == "flags")
        {
            std::string text;
            for (const auto& entry : settings->GetStudentFlags())
                text += (text.empty() ? "" : ",") + std::to_string(entry.first) + ":" + std::to_string(entry.second);
            Say("flags " + text);
        }
        else if (command == "acquire")
            Say(std::string("acquired ") + (settings->AcquireActivity(static_cast<uint32_t>(number(0))) ? "1" : "0"));
        else if (command == "release")
            Say(std::string("released ") + (settings->ReleaseActivity(static_cast<uint32_t>(number(0))) ? "1" : "0"));
        else if (command == "hold")
        {
            // This thread keeps the shared object's lock: the bus thread
            // applies nothing, and what is published waits for let-go.
            settings->GetMessageObject()->Lock();
            Say("held");
        }
        else if (command == "let-go")
        {
            settings->GetMessageObject()->Unlock();
            Say("let go");
        }
        else if (command == "owner")
        {
            const YVMOwner owner = settings->GetActivityOwner();
            Say("owner " + std::to_string(owner.process) + " " + std::to_string(owner.token));
        }
        else
            Say("unknown " + command);
    }
}
} // namespace

// The plug-in as a program that votes loads it; what it made of the vote
// model is printed, then the program waits for "quit".
int RunModule()
{
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    {
        YDKModule program(root, nullptr);
        yoreltest::LoadModulesProviding(IID_YVMVoteViewFactory);
        core->StartServices();
        YDKPtr<YVMManager> model;
        root->GetInterface(IID_YVMManager, model.Receive());
        YDKPtr<YOSList> classes;
        std::string hidden;
        if (!model.IsNull() && model->GetClasses(&classes, 1))
        {
            YOSInterface* item = nullptr;
            while (classes->PopHead(&item))
            {
                YVMClass* classObject = static_cast<YVMClass*>(item);
                YDKPtr<YOSString> name;
                if (classObject->IsHidden() && classObject->GetName(&name))
                    hidden += (hidden.empty() ? "" : ",") + YDKToUTF8(name->GetBuffer());
                item->Release();
            }
        }
        Say("hidden " + hidden);
        for (std::string line; std::getline(std::cin, line) && line != "quit";)
            Say("unknown " + line);
        model = nullptr;
        core->StopServices();
        core->UnloadAllModules();
    }
    root->Release();
    core->Release();
    Say("bye");
    return 0;
}

// A window of a voting program: what its manager tells it.
class FlagsWindow final : public YVMVoteViewManagerCallback
{
public:
    void OnStudentFlagsChanged() override { Say("window flags"); }
};

// The plug-in as a voting program with windows has it: the window system
// started on this (the GTK) thread, a manager of the vote view made there.
int RunWindow()
{
    YOSInstallGdkLock();
    if (!gtk_init_check(nullptr, nullptr))
    {
        Say("failed no X server");
        return 1;
    }
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    const YOSIID wanted[] = {IID_YWSWindowSystem, IID_YVMVoteViewFactory};
    YDKPtr<YVMVoteViewFactory> factory;
    if (!YDKBindCoreServices(root, nullptr) ||
        !core->RunWithArguments(YOS_CORE_RUN_SERVICES, [](void*, uint32_t, void*) -> uint32_t { return 0; }, nullptr,
                                wanted, 2) ||
        !LoadWindowSystemFacility() || !root->GetInterface(IID_YVMVoteViewFactory, factory.Receive()) ||
        factory.IsNull())
    {
        Say("failed");
        return 1;
    }
    YOSSetMainLoopRunning(true);
    {
        FlagsWindow window;
        YDKPtr<YVMVoteViewManager> manager;
        if (!factory->CreateManager(nullptr, &manager) || manager.IsNull())
        {
            Say("failed no manager");
            return 1;
        }
        manager->AddCallback(&window);
        Say("ready " + std::to_string(::getpid()));
        peertest::FollowBesideMainLoop([] {
            for (std::string line; std::getline(std::cin, line) && line != "quit";)
                Say("unknown " + line);
        });
        manager->RemoveCallback(&window);
        manager.Release();
    }
    factory.Release();
    YOSSetMainLoopRunning(false);
    UnloadWindowSystemFacility();
    core->Quit();
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    Say("bye");
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "module")
        return RunModule();
    if (argc > 1 && std::string(argv[1]) == "window")
        return RunWindow();
    const bool raw = argc > 1 && std::string(argv[1]) == "raw";
    const std::wstring sysName = argc > 2 ? YDKFromUTF8(argv[2]) : std::wstring();
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    if (!YDKBindCoreServices(root, nullptr))
    {
        Say("failed");
        return 1;
    }
    core->StartServices();
    YOSApplicationInstance* self = nullptr;
    if (!sysName.empty())
    {
        YDKPtr<YOSApplication> application;
        if (g_pYOSApplicationManager->FindApplication(sysName.c_str(), &application))
            static_cast<YOSApplicationImpl*>(application.Get())->CreateSelfInstance(&self);
    }
    YVMRegisterEventTypes();
    {
        Printer printer;
        YDKPtr<YOSEventListener> listener;
        YDKPtr<YOSEventHost> host;
        g_oEventFactory->CreateEventListener(&printer, 0, &listener);
        g_oEventFactory->CreateEventHost(&host);
        YDKPtr<YVMMessageObject> settings;
        RawClient rawClient;
        YDKPtr<YOSMessageObject> rawObject;
        YDKPtr<YOSEventSource> source;
        if (raw)
        {
            const int32_t kinds[] = {0, 1, 2, 3, 4};
            g_oMessageFactory->CreateMessageObject(L"YVMVoteSettings", YOS_MSGOBJ_CLIENT, &rawClient, kinds, 5,
                                                   &rawObject);
        }
        else
        {
            settings.Attach(new YVMMessageObject(false));
            if (settings->GetEventSource(&source))
                host->AddSource(source, listener);
        }
        Say("ready " + std::to_string(::getpid()));
        peertest::FollowBesideMainLoop([&] { FollowCommands(settings.Get(), rawObject.Get(), &rawClient); });
        if (!source.IsNull())
            host->RemoveSource(source, listener);
        settings.Release();
        rawObject.Release();
    }
    if (self != nullptr)
        self->Release();
    core->StopServices();
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    Say("bye");
    return 0;
}
