// The file-list parser and writer: what is kept, what is skipped, and a
// round trip of awkward paths.
#include <gtest/gtest.h>

#include "../YWSUriList.h"

// Runs the parser and writer on fixed inputs: a table of single lines, a buffer holding a raw NUL,
// and a list sent through Build and back through Parse. Parse takes a pointer and a length,
// returns the paths it kept and counts the dropped entries in an optional counter, so the first
// two tests check both results.
TEST(UriList, KeepsLocalFilesAndSkipsEverythingElse)
{
    struct Case
    {
        const char* line;
        const char* path; // null: skipped
    };
    const Case cases[] = {
        {"file:///tmp/a%20b.ink", "/tmp/a b.ink"},
        {"FILE://localhost/home/x.png", "/home/x.png"},
        {"  file:///tmp/x  ", "/tmp/x"},
        {"file:///tmp/x?query#fragment", "/tmp/x"},
        {"# file:///tmp/comment", nullptr},
        {"http://example.org/x", nullptr},
        {"file://otherhost/etc/passwd", nullptr},
        {"file:///tmp/bad%zz", nullptr},
        {"file:///tmp/short%2", nullptr},
        {"file:///tmp/nul%00", nullptr},
        {"file:///tmp/tab%09x", nullptr},
        {"file:///tmp/del%7F", nullptr},
        {"file:///tmp/raw\x01x", nullptr},
        {"file:///tmp/raw\x1b[2Jx", nullptr},
        {"file:relative", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        const std::string text = std::string(c.line) + "\r\n";
        size_t skipped = 0;
        const std::vector<std::string> paths = ywsurilist::Parse(text.data(), text.size(), &skipped);
        if (c.path == nullptr)
        {
            EXPECT_TRUE(paths.empty());
            EXPECT_EQ(skipped, 1u);
        }
        else
        {
            ASSERT_EQ(paths.size(), 1u);
            EXPECT_EQ(paths[0], c.path);
        }
    }
}

TEST(UriList, ARawNulDropsItsEntryAndKeepsTheOthers)
{
    // The length is passed because the literal holds a NUL: 24 + 1 + 17 + 2 bytes for the first
    // line and 24 + 2 for the second make 70.
    const std::string list("file:///home/pupil/a.png\0/../../etc/passwd\r\nfile:///home/pupil/b.png\r\n", 70);
    size_t skipped = 0;
    const std::vector<std::string> paths = ywsurilist::Parse(list.data(), list.size(), &skipped);
    EXPECT_EQ(paths, std::vector<std::string>{"/home/pupil/b.png"});
    EXPECT_EQ(skipped, 1u);
}

TEST(UriList, BuildsWhatItParses)
{
    // The second literal is split after \x9F because the e that follows is a hex digit and would
    // join the escape.
    const std::vector<std::string> paths = {"/tmp/a b#1%.ink", "/tmp/Gr\xC3\xBC\xC3\x9F" "e/x?.png", "/"};
    // Build has to escape these names: a raw '?' would end the path in Parse, and a '%' without
    // two hex digits would drop the entry.
    const std::string list = ywsurilist::Build({paths[0], "relative/left/out", paths[1], paths[2]});
    EXPECT_EQ(list.find("relative"), std::string::npos);
    EXPECT_EQ(ywsurilist::Parse(list.data(), list.size()), paths);
}
