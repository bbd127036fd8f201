// The management protocol's messages: bytes, reading rules, text forms, the
// pass code kept out of every log line, and the order of students.
#include <cstdlib>
#include <locale>

#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "YMPManagementMessages.h"

using namespace codectest;

namespace
{
// Checks the management messages as bytes, as objects read back and as text. Most tests build a
// message, write it and read it into a new object; the damaged cases are put together from a
// header and hex fields. One authentication message is the base for several tests, which cut it or
// change single bytes at computed offsets, so its field values must keep their lengths. The
// sorting test swaps the process's locale variables for a limited scope. The pass code is a
// made-up value distinctive enough to be searched for in captured log lines.
const char* const PASSCODE = "S3cr3t-4711";

// The protocol id has to be set before writing, as it is the first byte of the header that the
// tests compare.
Bytes AuthenticationBytes()
{
    YMPAuthenticationMsg message("dev-1", "Tablet 7", "OS 12", "App 3.2", false, "7A", PASSCODE);
    message.SetProtocolID(YMP_PROTOCOL_MANAGEMENT);
    return Written(message);
}

// Restores the environment's locale names when it goes.
class LocaleEnvironment
{
public:
    // Sets the collation for code that asks for the environment's locale. LC_ALL outranks the
    // other two variables, so it alone would decide; they are changed as well so nothing
    // contradicts it. This affects the whole process, so no other thread should be using the
    // environment meanwhile.
    explicit LocaleEnvironment(const char* name)
    {
        for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"})
        {
            // The text is copied at once, because the pointer from getenv may become invalid when
            // the variable is changed below.
            const char* value = std::getenv(variable);
            m_saved.emplace_back(variable, value != nullptr ? value : "");
            // Keeps an unset variable apart from one set to an empty text, which are stored alike
            // in m_saved.
            m_had.push_back(value != nullptr);
        }
        ::unsetenv("LC_COLLATE");
        ::setenv("LC_ALL", name, 1);
        ::setenv("LANG", name, 1);
    }
    // Puts each variable back, and removes those that did not exist before, so later tests see the
    // environment they started with.
    ~LocaleEnvironment()
    {
        for (size_t i = 0; i < m_saved.size(); ++i)
        {
            if (m_had[i])
                ::setenv(m_saved[i].first.c_str(), m_saved[i].second.c_str(), 1);
            else
                ::unsetenv(m_saved[i].first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> m_saved;
    // Runs parallel to m_saved: entry i tells whether variable i existed.
    std::vector<bool> m_had;
};

// Every student gets the same id, so the resulting order can only come from the names.
std::vector<std::string> SortedNames(const std::vector<std::string>& names)
{
    YMPClassroomMessage message("7A", 2, 1, 0);
    for (const std::string& name : names)
        message.AddStudent(name, "1");
    message.SortStudents();
    std::vector<std::string> sorted;
    for (const YMPStudentElementPtr& student : message.GetStudents())
        sorted.push_back(student->GetStudentName());
    return sorted;
}
} // namespace

TEST(ManagementMessagesTest, GoldenBytes)
{
    YMPAppStateMsg background(YMP_APP_BACKGROUND);
    background.SetProtocolID(1);
    // The header takes nine bytes: protocol 01, type 00 04 and the version "1.0" as a text. The
    // state follows as a two-byte number, here 00 01 for background.
    EXPECT_EQ("01 00 04 00 04 31 2E 30 00 00 01", HexOf(Written(background)));

    YMPClassroomMessage empty("7A", 2, -1, 0);
    empty.SetProtocolID(1);
    const Bytes classroom = Written(empty);
    // After the header come the name "7A", the class value -1 as FF FF FF FF, a flag byte and a
    // student count of 0. The constructor's second argument, 2, does not appear in the bytes.
    EXPECT_EQ("01 00 05 00 04 31 2E 30 00 00 03 37 41 00 FF FF FF FF 00 00", HexOf(classroom));
    const auto read = ReadMessage<YMPClassroomMessage>(classroom);
    ASSERT_TRUE(read);
    EXPECT_EQ("7A", read->GetClassName());
    EXPECT_EQ(-1, read->GetClassValue());
    EXPECT_TRUE(read->GetStudents().empty());

    const Bytes authentication = AuthenticationBytes();
    // Looks at the first 17 bytes only: nine of header and eight for "dev-1", which is a two-byte
    // length, five characters and the NUL.
    EXPECT_EQ(Header(1, 1) + Hex("00 06 64 65 76 2D 31 00"), Bytes(authentication.begin(), authentication.begin() + 17));
}

TEST(ManagementMessagesTest, EveryMessageReadsBackWhatItWrote)
{
    YMPRoleIdentityMsg student(YMP_ROLE_STUDENT, YMPErrorCode::FromCategory(512));
    // Accepted because the role is student; with the teacher role the same call is refused.
    ASSERT_TRUE(student.SetStudent("anna", "17"));
    const auto role = ReadMessage<YMPRoleIdentityMsg>(Written(student));
    ASSERT_TRUE(role);
    EXPECT_EQ(YMP_ROLE_STUDENT, role->GetRole());
    EXPECT_EQ("No Error", role->GetErrorCode().GetErrorMessage());
    // Ends the test before a missing student would be dereferenced.
    ASSERT_TRUE(role->GetStudent());
    EXPECT_EQ("anna", role->GetStudent()->GetStudentName());
    EXPECT_EQ("17", role->GetStudent()->GetStudentID());

    // The name holds a two-byte UTF-8 character, and the value and the flag differ from each
    // other, so swapped fields would show.
    YMPClassroomMessage classroom("Class \xC3\xA4", 8, 42, 1);
    classroom.AddStudent("anna", "17");
    classroom.AddStudent("Bert", "18");
    const auto list = ReadMessage<YMPClassroomMessage>(Written(classroom));
    ASSERT_TRUE(list);
    EXPECT_EQ("Class \xC3\xA4", list->GetClassName());
    EXPECT_EQ(42, list->GetClassValue());
    EXPECT_EQ(1, list->GetClassFlag());
    ASSERT_EQ(2u, list->GetStudents().size());
    EXPECT_EQ("Bert", list->GetStudents()[1]->GetStudentName());

    YMPStudentMessage choice("7A", 2, "anna", "17");
    const auto chosen = ReadMessage<YMPStudentMessage>(Written(choice));
    ASSERT_TRUE(chosen);
    EXPECT_EQ("7A", chosen->GetClassName());
    EXPECT_EQ("17", chosen->GetStudent()->GetStudentID());

    YMPShutdownMsg shutdown(YMPErrorCode::FromCategory(0x406));
    const auto end = ReadMessage<YMPShutdownMsg>(Written(shutdown));
    ASSERT_TRUE(end);
    EXPECT_EQ(0x406, end->GetErrorCode().GetErrorCode());
    YMPStudentAckMessage ack(YMPErrorCode::FromCategory(0x411));
    const auto acked = ReadMessage<YMPStudentAckMessage>(Written(ack));
    ASSERT_TRUE(acked);
    EXPECT_EQ("Server - Student ID In Use", acked->GetErrorCode().GetErrorMessage());

    const auto authentication = ReadMessage<YMPAuthenticationMsg>(AuthenticationBytes());
    ASSERT_TRUE(authentication);
    EXPECT_EQ("Tablet 7", authentication->GetDeviceName());
    EXPECT_EQ("App 3.2", authentication->GetAppVersion());
    EXPECT_EQ(PASSCODE, authentication->GetPasscode());
    EXPECT_FALSE(authentication->IsTeacher());
}

// Announced counts and lengths have to match what is really there; a message that ends early is
// refused as a whole.
TEST(ManagementMessagesTest, ReadingRules)
{
    struct ReadCase
    {
        const char* name;
        Bytes bytes;
        bool read;
    };
    // Twelve bytes: "anna" with length 5 and "17" with length 3, both counting the NUL.
    const Bytes studentAnna = Hex("00 05 61 6E 6E 61 00 00 03 31 37 00");
    // The byte before the student is the count. FF means 255 here, as this count is unsigned, so
    // it is refused for lack of bytes and does not read as an empty list.
    const ReadCase classroom[] = {
        {"two students announced, one there",
         Header(1, 5) + Hex("00 03 37 41 00 00 00 00 01 00 02") + studentAnna, false},
        {"255 students announced in a short message", Header(1, 5) + Hex("00 03 37 41 00 00 00 00 01 00 FF") + studentAnna,
         false},
        {"one student", Header(1, 5) + Hex("00 03 37 41 00 00 00 00 01 00 01") + studentAnna, true},
    };
    for (const ReadCase& c : classroom)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read, static_cast<bool>(ReadMessage<YMPClassroomMessage>(c.bytes)));
    }

    // The fields are the role in two bytes, error code 512 as 02 00, an empty text as 00 01 00,
    // and one byte telling whether a student follows. With 00 there the message is complete; with
    // 01 a full student has to come.
    const ReadCase roles[] = {
        {"no student", Header(1, 2) + Hex("00 02 02 00 00 01 00 00"), true},
        {"a truncated student", Header(1, 2) + Hex("00 01 02 00 00 01 00 01 00 05 61 6E"), false},
        {"a student without its id", Header(1, 2) + Hex("00 01 02 00 00 01 00 01 00 05 61 6E 6E 61 00"), false},
        {"a student", Header(1, 2) + Hex("00 01 02 00 00 01 00 01") + studentAnna, true},
        {"no HasStudent", Header(1, 2) + Hex("00 01 02 00 00 01 00"), false},
    };
    for (const ReadCase& c : roles)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read, static_cast<bool>(ReadMessage<YMPRoleIdentityMsg>(c.bytes)));
    }
    size_t left = 1;
    YMPRoleIdentityMsg noStudent;
    ASSERT_TRUE(ReadsMessage(noStudent, Header(1, 2) + Hex("00 02 02 00 00 01 00 00"), &left));
    EXPECT_EQ(0u, left);
    EXPECT_FALSE(noStudent.GetStudent());
    EXPECT_EQ(YMP_ROLE_TEACHER, noStudent.GetRole());

    // Any non-zero role byte is a teacher.
    Bytes authentication = AuthenticationBytes();
    // The offset of the role byte: header 9, then "dev-1" 8, "Tablet 7" 11, "OS 12" 8 and "App
    // 3.2" 10, each with its length field and NUL, which makes 46.
    const size_t roleAt = 9 + 8 + 11 + 8 + 10;
    // Guards the sum above: if a field changes its length, this is likely to stop the test before
    // a wrong byte is altered.
    ASSERT_EQ(0, authentication[roleAt]);
    authentication[roleAt] = 2;
    const auto teacher = ReadMessage<YMPAuthenticationMsg>(authentication);
    ASSERT_TRUE(teacher);
    EXPECT_TRUE(teacher->IsTeacher());
    // The class name follows the role, so reading it correctly shows that the role took exactly
    // one byte.
    EXPECT_EQ("7A", teacher->GetClassName());

    // An unknown state is carried through unchanged and prints no line at all.
    YMPAppStateMsg seven(7);
    const auto state = ReadMessage<YMPAppStateMsg>(Written(seven));
    ASSERT_TRUE(state);
    EXPECT_EQ(7, state->GetAppState());
    EXPECT_EQ("", BodyOf(*state));
}

// A refused student must leave no trace, neither in the object nor in the bytes.
TEST(ManagementMessagesTest, AStudentGoesOnlyWithTheStudentRole)
{
    YMPRoleIdentityMsg teacher(YMP_ROLE_TEACHER, YMPErrorCode());
    EXPECT_FALSE(teacher.SetStudent("anna", "17"));
    EXPECT_FALSE(teacher.GetStudent());
    const Bytes bytes = Written(teacher);
    // The last byte tells whether a student follows, and here it is 0.
    EXPECT_EQ(0, bytes.back());
    EXPECT_EQ(Header(1, 2) + Hex("00 02 02 00 00 01 00 00"), bytes);
}

// The count is one unsigned byte, so 255 is the limit. A 256th student would wrap it to 0, so the
// write has to fail.
TEST(ManagementMessagesTest, AClassOfMoreThan255StudentsIsNotWritten)
{
    YMPClassroomMessage classroom("7A", 2, 1, 0);
    for (int i = 0; i < 255; ++i)
        classroom.AddStudent("s", std::to_string(i));
    Bytes bytes;
    ASSERT_TRUE(Writes(classroom, &bytes));
    const auto read = ReadMessage<YMPClassroomMessage>(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(255u, read->GetStudents().size());
    classroom.AddStudent("s", "255");
    EXPECT_FALSE(Writes(classroom));
}

TEST(ManagementMessagesTest, TextForms)
{
    YMPRoleIdentityMsg student(YMP_ROLE_STUDENT, YMPErrorCode::FromCategory(512));
    student.SetStudent("anna", "17");
    EXPECT_EQ(" Role = Student\n BEGIN_ERROR_CODE\n  ErrorCode = 512\n  ErrorMessage = No Error\n END_ERROR_CODE\n"
              " BEGIN_STUDENT\n  StudentName = anna\n  StudentID = 17\n END_STUDENT\n",
              BodyOf(student));
    // An unknown role still gets a line. Position 0 means the text has to begin with it, whatever
    // the error code prints after it.
    YMPRoleIdentityMsg other(5, YMPErrorCode());
    EXPECT_EQ(0u, BodyOf(other).find(" Role = UNKNOWN\n"));

    YMPAppStateMsg foreground(YMP_APP_FOREGROUND);
    EXPECT_EQ(" AppState = Foreground\n", BodyOf(foreground));
    YMPAppStateMsg background(YMP_APP_BACKGROUND);
    EXPECT_EQ(" AppState = Background\n", BodyOf(background));

    // The class value 9 and the flag 1 are left out of the text form; only the name and the
    // students appear.
    YMPClassroomMessage classroom("7A", 2, 9, 1);
    classroom.AddStudent("anna", "17");
    EXPECT_EQ(" ClassName = 7A\n NumberOfStudents = 1\n"
              " BEGIN_STUDENT\n  StudentName = anna\n  StudentID = 17\n END_STUDENT\n",
              BodyOf(classroom));

    YMPStudentMessage choice("7A", 2, "anna", "17");
    EXPECT_EQ(" ClassName = 7A\n BEGIN_STUDENT\n  StudentName = anna\n  StudentID = 17\n END_STUDENT\n",
              BodyOf(choice));
}

// Runs the whole message, then damaged ones, under one capture and searches all of its lines at
// the end. The printed form simply has no line for the pass code.
TEST(ManagementMessagesTest, ThePassCodeNeverReachesTheLog)
{
    LogCapture log;
    const Bytes whole = AuthenticationBytes();
    const auto read = ReadMessage<YMPAuthenticationMsg>(whole);
    ASSERT_TRUE(read);
    read->Print();
    EXPECT_EQ(" DeviceID = dev-1\n DeviceName = Tablet 7\n OSVersion = OS 12\n AppVersion = App 3.2\n"
              " Role = Student\n ClassName = 7A\n",
              BodyOf(*read));
    EXPECT_EQ(std::string::npos, DumpOf(*read).find(PASSCODE));

    // Damaged: every cut, and every byte of the pass code's length changed.
    const size_t passcodeAt = whole.size() - std::string(PASSCODE).size() - 3;
    // Stops one byte short of the whole message, so every one of these has to fail, including the
    // one that lacks just the final NUL.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        const auto damaged = ReadMessage<YMPAuthenticationMsg>(Bytes(whole.begin(), whole.begin() + cut));
        EXPECT_FALSE(damaged);
    }
    for (uint8_t length : {0x00, 0x02, 0x20, 0xFF})
    {
        Bytes damaged = whole;
        // Changes the low byte of the length, which was 12. 0x02 cuts the pass code to two
        // characters, while 0x20 and 0xFF announce more than the message holds.
        damaged[passcodeAt + 1] = length;
        const auto message = ReadMessage<YMPAuthenticationMsg>(damaged);
        // Whether such a message is accepted is left open; what counts is that nothing it logs or
        // prints shows the pass code.
        if (message)
            message->Print();
    }
    // Shows that the capture did receive lines, without which the two searches below would prove
    // nothing.
    EXPECT_FALSE(log.Lines().empty());
    EXPECT_FALSE(log.AnyContains(PASSCODE));
    // Also looks for the first four characters, in case a line holds only part of the pass code.
    EXPECT_FALSE(log.AnyContains("S3cr"));
}

TEST(ManagementMessagesTest, StudentsSortByTheEnvironmentsCollation)
{
    {
        LocaleEnvironment english("en_US.UTF-8");
        // std::locale("") throws when the named locale is not installed. Stopping here gives a
        // clear reason where the sorting would just fall back to byte order.
        ASSERT_NO_THROW(std::locale("")) << "the install script generates en_US.UTF-8";
        // Letters compare before case here, so "anna" precedes "Bert".
        EXPECT_EQ((std::vector<std::string>{"anna", "Bert", "Zoe"}), SortedNames({"Zoe", "anna", "Bert"}));
        // The name with the umlaut starts with byte C3 and would come after "Berta" by bytes; the
        // collation puts it among the names with A.
        EXPECT_EQ((std::vector<std::string>{"\xC3\x84rger", "Berta"}), SortedNames({"Berta", "\xC3\x84rger"}));
    }
    {
        // Byte order where the environment names no locale.
        LocaleEnvironment classic("C");
        // By bytes, capitals come first: B is 42, Z is 5A and a is 61.
        EXPECT_EQ((std::vector<std::string>{"Bert", "Zoe", "anna"}), SortedNames({"Zoe", "anna", "Bert"}));
    }
    {
        // A locale the system lacks: byte order, no exception.
        LocaleEnvironment missing("xx_NOWHERE.UTF-8");
        // Declared outside the macro so that the result can still be compared after the check for
        // exceptions.
        std::vector<std::string> sorted;
        EXPECT_NO_THROW(sorted = SortedNames({"Zoe", "anna", "Bert"}));
        EXPECT_EQ((std::vector<std::string>{"Bert", "Zoe", "anna"}), sorted);
    }
    // The environment is restored by now, so these two checks use only lists whose result is the
    // same under any collation: an empty one, and two equal names, both of which are kept.
    EXPECT_TRUE(SortedNames({}).empty());
    EXPECT_EQ((std::vector<std::string>{"anna", "anna"}), SortedNames({"anna", "anna"}));
}
