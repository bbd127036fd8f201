// The converter program's run, with stand-in scripts in its place: the
// arguments arrive one each and untouched by any shell, output and error
// come merged line by line, and a run ended early leaves no program.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "converter/YMSConverterProcess.h"

namespace
{
class ConverterProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The runner gives each case a temporary folder of its own: read
        // TMPDIR now, not GLib's copy from the first case.
        const char* base = g_getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/converter-XXXXXX";
        ASSERT_NE(g_mkdtemp(&pattern[0]), nullptr) << pattern;
        m_dir = pattern;
    }
    void TearDown() override
    {
        for (const char* name : {"fake", "args", "x"})
            unlink((m_dir + "/" + name).c_str());
        rmdir(m_dir.c_str());
    }
    // A stand-in that logs its arguments beside itself, then runs body.
    std::string Fake(const std::string& body)
    {
        const std::string path = m_dir + "/fake";
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << m_dir
                            << "/args\"\n"
                            << body << "\n";
        chmod(path.c_str(), 0700);
        return path;
    }
    std::string Read(const char* name)
    {
        std::ifstream in(m_dir + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Run(const std::vector<std::string>& args, bool* ok, size_t stopAfter = 1000)
    {
        std::vector<std::string> lines;
        *ok = YMSRunConverterProgram(args, [&](const std::string& line) {
            lines.push_back(line);
            return lines.size() < stopAfter;
        });
        return lines;
    }
    std::string m_dir;
};

TEST_F(ConverterProcess, ArgumentsArriveOneEachWithoutAShell)
{
    const std::string program = Fake("exit 1");
    const std::string source = m_dir + "/a\"$(touch " + m_dir + "/x)\".wav";
    const std::string spaced = m_dir + "/two words; `touch " + m_dir + "/x`.mpeg";
    bool ok = false;
    Run({program, "-i", source, "-y", spaced}, &ok);
    // The program's own exit status is no failure of the run.
    EXPECT_TRUE(ok);
    EXPECT_EQ(Read("args"), "-i\n" + source + "\n-y\n" + spaced + "\n");
    EXPECT_NE(access((m_dir + "/x").c_str(), F_OK), 0);
}

TEST_F(ConverterProcess, OutputAndErrorMergeIntoLines)
{
    const std::string program = Fake("printf 'Input #0\\n'\nprintf 'frame= 1 time=1.00\\rframe= 2 time=2.00\\r' >&2\n"
                                     "printf '  Duration: N/A\\n'\nprintf 'no end'");
    bool ok = false;
    const std::vector<std::string> lines = Run({program}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(lines, (std::vector<std::string>{"Input #0", "frame= 1 time=1.00", "frame= 2 time=2.00",
                                                "  Duration: N/A", "no end"}));
}

TEST_F(ConverterProcess, TextThatIsNotUtf8EndsTheRun)
{
    const std::string program = Fake("printf 'first\\n\\377\\376bad\\nlast\\n'");
    bool ok = true;
    const std::vector<std::string> lines = Run({program}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(lines, (std::vector<std::string>{"first"}));
}

TEST_F(ConverterProcess, ReaderEndingTheRunEndsTheProgram)
{
    // Without the end the program would write on for ten minutes.
    const std::string program = Fake("printf 'Unknown format\\n'\nexec sleep 600");
    bool ok = true;
    const gint64 start = g_get_monotonic_time();
    const std::vector<std::string> lines = Run({program}, &ok, 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(lines, (std::vector<std::string>{"Unknown format"}));
    EXPECT_LT(g_get_monotonic_time() - start, 300 * G_USEC_PER_SEC);
}

TEST_F(ConverterProcess, MissingProgramOrNoArgumentsFail)
{
    bool ok = true;
    EXPECT_TRUE(Run({m_dir + "/none"}, &ok).empty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(Run({}, &ok).empty());
    EXPECT_FALSE(ok);
}
} // namespace
