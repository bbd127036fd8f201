// One program of the desktop with the vote model loaded through the core's
// loader from its installation, driven one command a line on standard input.
// With the argument "host" its core hosts the message bus (and so owns the
// manager's shared state). It prints one fact a line:
//   ready | no-manager                  after the services started
//   event G C K ID0 ID1 ID2 Y-M-D       an event on the manager's source
//   class ID | student ID | failed      answers of the commands
//   classes ID,ID,.. | members ID,..    lists
//   active ID CODE | active none
//   done | rename-time-us N
//   serializers A E report|-            after ready: the archives, the class
//                                       exports and archives, the session report
//   after-shutdown M S                  the root's services once unloaded
// Commands: create-class NAME [hidden], delete-class ID, rename ID NAME,
// activate ID|none, active, classes, create-student FIRST LAST,
// delete-student ID, add-member CLASS STUDENT, remove-member CLASS STUDENT,
// members CLASS, handset CLASS STUDENT N, attendance STUDENT CLASS Y M D V,
// quit.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "YDKGlobals.h"
#include "YVMEventRecord.h"
#include "YVMManager.h"
#include "YVMSerializer.h"

namespace
{
void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    // Output to a pipe is buffered in blocks, so without the flush a line could stay here while
    // the reading program waits for it.
    std::fflush(stdout);
}

// The event data is a pointer to YOSInterface stored as void*, so it must be cast back to that
// type before going down to T; a direct cast could give a wrong address. A null object reads as
// -1, the same as an id that is not there.
template <class T> int32_t IdOf(void* value)
{
    return value != nullptr ? static_cast<T*>(static_cast<YOSInterface*>(value))->GetID() : -1;
}

// Prints each event of the manager's source with the ids it carries, read
// through the objects themselves.
class EventPrinter final : public YOSEventListenerCallback
{
public:
    // Group and code decide how many objects the record holds and of which type. Whatever no
    // branch decodes keeps its default of -1 or "-", and the third id is never filled.
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        const uint32_t group = YOSEventGroup(record->id);
        const uint32_t code = YOSEventCode(record->id);
        int32_t ids[3] = {-1, -1, -1};
        std::string date = "-";
        void* first = YOSEventData(record);
        const YVM_EVENT_VALUES* values = reinterpret_cast<const YVM_EVENT_VALUES*>(record);
        // A shorter record ends before the second object does. The test makes sure that all fields
        // ahead of third lie inside the record before they are read.
        const bool two = record->size >= offsetof(YVM_EVENT_VALUES, third);
        if (group == YVM_GROUP_STUDENT && code == YVM_STUDENT_ATTENDANCE)
        {
            // Attendance is tested before the other student events, because the next branch takes
            // the whole student group as carrying one student and would lose the class and the
            // date.
            const YVM_ATTENDANCE_EVENT_VALUES* attendance = reinterpret_cast<const YVM_ATTENDANCE_EVENT_VALUES*>(record);
            ids[0] = IdOf<YVMStudent>(first);
            // The second object is not stored as a plain pointer: the record brings the function
            // that turns its value into one.
            ids[1] = IdOf<YVMClass>(attendance->classAccessor(attendance->classValue, 1));
            // Three 16-bit numbers with two dashes take at most 17 characters. Nothing is padded,
            // so 2 March 2026 prints as 2026-3-2.
            char text[32];
            std::snprintf(text, sizeof(text), "%d-%d-%d", attendance->date.year, attendance->date.month,
                          attendance->date.day);
            date = text;
        }
        else if ((group == YVM_GROUP_MANAGER && (code == YVM_STUDENT_CREATED || code == YVM_STUDENT_DELETED)) ||
                 group == YVM_GROUP_STUDENT)
            ids[0] = IdOf<YVMStudent>(first);
        else if (group == YVM_GROUP_MANAGER || (group == YVM_GROUP_CLASS && code <= YVM_CLASS_PASSWORD))
            ids[0] = IdOf<YVMClass>(first);
        else if (group == YVM_GROUP_CLASS && code <= YVM_CLASS_HANDSET && two)
        {
            // Class codes up to YVM_CLASS_PASSWORD were taken by the branch above and carry the
            // class alone; those after it, up to YVM_CLASS_HANDSET, add a student. Both tests rely
            // on the numeric order of the codes. A record too short for two objects prints -1 for
            // both.
            ids[0] = IdOf<YVMClass>(first);
            ids[1] = IdOf<YVMStudent>(values->secondAccessor(values->second, 1));
        }
        // A handset change for class 1 and student 5 prints "event 1 4 1 5 -1 -".
        Say("event " + std::to_string(group) + " " + std::to_string(code) + " " + std::to_string(ids[0]) + " " +
            std::to_string(ids[1]) + " " + std::to_string(ids[2]) + " " + date);
    }
};

std::string Ids(YOSList* list)
{
    std::string text;
    YDKPtr<YOSEnumeration> items;
    // A missing list gives the same empty text as an empty one, so "members " then ends in its
    // blank.
    if (list == nullptr || !list->CreateEnumeration(&items) || items.IsNull())
        return text;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr; // the list's own reference
        items->GetNext(&item);
        // Classes and students both begin with GetID.
        const int32_t id = static_cast<YVMClass*>(item)->GetID();
        // The comma goes before every id but the first: ids 3 and 7 give "3,7".
        text += (text.empty() ? "" : ",") + std::to_string(id);
    }
    return text;
}

// Answers commands until "quit" or the end of the input. Both return to main, so the shutdown and
// its report follow either way.
void Run(YVMManager* manager)
{
    // Returns an owning pointer. As a temporary it lives to the end of the full expression, so the
    // raw pointer that "activate" takes from it stays valid during the call.
    auto classOf = [manager](const std::string& id) {
        YDKPtr<YVMClass> found;
        manager->GetClass(std::stoi(id), &found);
        return found;
    };
    auto studentOf = [manager](const std::string& id) {
        YDKPtr<YVMStudent> found;
        manager->GetStudent(std::stoi(id), &found);
        return found;
    };
    std::string line;
    while (std::getline(std::cin, line))
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::vector<std::string> args;
        // Words are split at white space, so a name cannot contain a blank: "create-student Ada
        // Byron" is a first and a last name.
        for (std::string word; words >> word;)
            args.push_back(word);
        // A missing argument reads as "0", which std::stoi accepts; a missing name becomes the
        // text "0".
        auto arg = [&args](size_t i) { return i < args.size() ? args[i] : std::string("0"); };
        if (command == "quit")
            break;
        if (command == "create-class")
        {
            YDKPtr<YVMClass> made;
            // Any second word makes the class hidden, not just "hidden".
            const bool ok = manager->CreateClass(YDKFromUTF8(arg(0).c_str()).c_str(), args.size() > 1, &made);
            Say(ok ? "class " + std::to_string(made->GetID()) : "failed");
        }
        else if (command == "delete-class")
            Say(manager->DeleteClass(classOf(arg(0))) ? "done" : "failed");
        else if (command == "rename")
            Say(classOf(arg(0))->SetName(YDKFromUTF8(arg(1).c_str()).c_str()) ? "done" : "failed");
        else if (command == "activate")
            Say(manager->SetActiveClass(arg(0) == "none" ? nullptr : classOf(arg(0)).Get()) ? "done" : "failed");
        else if (command == "active")
        {
            YDKPtr<YVMClass> active;
            YDKPtr<YOSString> code;
            // The call can succeed with no active class, so the pointer is tested as well.
            if (manager->GetActiveClass(&active) && !active.IsNull())
            {
                active->GetPassword(&code);
                // Prints "active 7 12345678" for class 7 with that code, or "active 7 -" if it has
                // none.
                Say("active " + std::to_string(active->GetID()) + " " +
                    (code.IsNull() ? std::string("-") : YDKToUTF8(code->GetBuffer())));
            }
            else
                Say("active none");
        }
        else if (command == "classes")
        {
            YDKPtr<YOSList> list;
            // The result is not needed: if no list arrives, Ids prints nothing after the word.
            manager->GetClasses(&list, 1);
            Say("classes " + Ids(list));
        }
        else if (command == "create-student")
        {
            YDKPtr<YVMStudent> made;
            const bool ok =
                manager->CreateStudent(YDKFromUTF8(arg(0).c_str()).c_str(), L"", YDKFromUTF8(arg(1).c_str()).c_str(), 0, &made);
            Say(ok ? "student " + std::to_string(made->GetID()) : "failed");
        }
        else if (command == "delete-student")
            Say(manager->DeleteStudent(studentOf(arg(0))) ? "done" : "failed");
        else if (command == "add-member")
            Say(classOf(arg(0))->AddStudent(studentOf(arg(1))) ? "done" : "failed");
        else if (command == "remove-member")
            Say(classOf(arg(0))->RemoveStudent(studentOf(arg(1))) ? "done" : "failed");
        else if (command == "members")
        {
            YDKPtr<YOSList> list;
            classOf(arg(0))->GetStudents(&list);
            Say("members " + Ids(list));
        }
        else if (command == "handset")
            Say(classOf(arg(0))->SetHandsetID(studentOf(arg(1)), std::stoi(arg(2))) ? "done" : "failed");
        else if (command == "attendance")
        {
            // The time of day stays zero. Here the student comes before the class, the other way
            // round from "handset": "attendance 5 1 2026 3 2 1" sets value 1 for student 5 in
            // class 1.
            YOS_SYSTEM_TIME date{};
            date.year = static_cast<uint16_t>(std::stoi(arg(2)));
            date.month = static_cast<uint16_t>(std::stoi(arg(3)));
            date.day = static_cast<uint16_t>(std::stoi(arg(4)));
            Say(studentOf(arg(0))->SetAttendance(date, classOf(arg(1)), std::stoi(arg(5))) ? "done" : "failed");
        }
        else
            Say("unknown " + command);
    }
}
} // namespace

int main(int argc, char** argv)
{
    const bool host = argc > 1 && std::string(argv[1]) == "host";
    void* library = YDKLoadLibrary(L"yorelsys.so");
    YOSCreateCoreFn create = reinterpret_cast<YOSCreateCoreFn>(YDKGetAddress(library, "CreateCore"));
    // Nothing has been created yet, so there is nothing to take down.
    if (create == nullptr)
        return 2;
    YOSCore* core = create(host ? 1 : 2);
    YOSRoot* root = core->GetRoot();
    {
        // The inner block ends the life of this module object before root and core are released
        // below.
        YDKModule program(root, nullptr);
        // The modules have to be loaded before the services start, and the manager is asked for
        // only after that.
        yoreltest::LoadModulesProviding(IID_YVMManager);
        core->StartServices();
        YDKPtr<YVMManager> manager;
        root->GetInterface(IID_YVMManager, manager.Receive());
        YDKPtr<YOSEventSource> source;
        if (manager.IsNull() || !manager->GetEventSource(&source))
            Say("no-manager");
        else
        {
            // Declared before the listener and the host, so it is destroyed after them; the
            // listener holds its address.
            EventPrinter printer;
            YDKPtr<YOSEventListener> listener;
            YDKPtr<YOSEventHost> eventHost;
            g_oEventFactory->CreateEventListener(&printer, 0, &listener);
            g_oEventFactory->CreateEventHost(&eventHost);
            // The source is attached before "ready" is printed, so whoever waits for that line can
            // count on later events being heard.
            eventHost->AddSource(source, listener);
            Say("ready");
            YDKPtr<YVMSerializerManager> serializers;
            root->GetInterface(IID_YVMSerializerManager, serializers.Receive());
            YDKPtr<YOSList> archives;
            YDKPtr<YOSList> exports;
            YDKPtr<YVMSerializer> report;
            // The counts are read only if both lists were delivered. The line comes before the
            // first command is taken.
            Say(!serializers.IsNull() && serializers->GetSerializers(0x11, 3, &archives) &&
                        serializers->GetSerializers(0x11, 2, &exports)
                    ? "serializers " + std::to_string(archives->GetCount()) + " " +
                          std::to_string(exports->GetCount()) + " " +
                          (serializers->GetSerializer(L"yorel/vote-report-session", &report) ? "report" : "-")
                    : std::string("serializers none"));
            Run(manager);
            // Detaches the listener while source, listener and printer all still exist.
            eventHost->RemoveSource(source, listener);
        }
        // The last references into the modules must go before they are unloaded; releasing them
        // later would run code that is no longer there.
        manager = nullptr;
        source = nullptr;
        core->StopServices();
        core->UnloadAllModules();
        YDKPtr<YOSInterface> left;
        // Asks the root again after the unloading: "after-shutdown - -" means that neither service
        // is offered any more.
        const bool keptManager = root->GetInterface(IID_YVMManager, left.Receive());
        // Drops whatever the first query returned, so that the pointer can receive the second.
        left = nullptr;
        const bool keptSerializers = root->GetInterface(IID_YVMSerializerManager, left.Receive());
        Say(std::string("after-shutdown ") + (keptManager ? "manager" : "-") + " " +
            (keptSerializers ? "serializers" : "-"));
    }
    root->Release();
    core->Release();
    // A run that found no manager ends here with 0 too; the line "no-manager" tells it apart.
    return 0;
}
