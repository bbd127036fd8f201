/*
 * Turns a command line into run flags or into lists of words and bracketed commands. Both entry
 * points use the same splitter, which calls back for each word it completes: ParseRunFlags
 * compares the words with the switch table, while SplitCommandLine has switches skipped and
 * appends the rest to an argument object. That object owns copies of its words, and
 * YOSFreeAppArguments frees them.
 */
#include "YOSCommandLine.h"

#include <cwchar>
#include <string>

namespace
{
struct CommandLineSwitch
{
    const wchar_t* text;
    uint32_t flag;
};
const CommandLineSwitch kCommandLineSwitches[] = {
    {L"-install", YOS_RUN_FLAG_INSTALL},
    {L"-silent", YOS_RUN_FLAG_SILENT},
    {L"-d", YOS_RUN_FLAG_D},
    {L"-noui", YOS_RUN_FLAG_NOUI},
};

// One pass over the line and its terminator. With `keepSwitches` false a
// word that begins with '-' is skipped as a switch; with it true such words
// are handed out like any other (the switch reader wants them).
template <class WordFn> void CommandLineForEachWord(const wchar_t* text, bool keepSwitches, WordFn onWord)
{
    // Counted ahead so that the pass can tell the last quote of the line from the others.
    size_t quoteTotal = 0;
    for (const wchar_t* p = text; *p != 0; ++p)
        if (*p == L'"')
            ++quoteTotal;

    size_t quotesSeen = 0;
    bool inQuotes = false;
    bool inAngles = false;
    bool skipping = false;
    std::wstring word;
    // Empty words are never handed out, so runs of spaces add nothing and callers may look at a
    // word's first and last character.
    auto endWord = [&] {
        if (!word.empty())
            onWord(word);
        word.clear();
    };
    // Answers false when the pass is over.
    auto ordinary = [&](wchar_t c) -> bool {
        skipping = false;
        if (c == L' ')
        {
            if (inQuotes)
                word.push_back(c);
            else
                endWord();
        }
        else if (c == 0)
        {
            // An unfinished quoted word is dropped.
            if (!inQuotes)
                endWord();
            return false;
        }
        else if (c == L'"')
        {
            ++quotesSeen;
            inQuotes = !inQuotes;
            if (inAngles)
                word.push_back(c);
            // Only the line's last quote ends a word by itself. "a"b "c" gives ab and c, but "a
            // b"c gives a b and then c.
            if (!inQuotes && quotesSeen == quoteTotal)
                endWord();
        }
        else
        {
            word.push_back(c);
        }
        return true;
    };

    for (const wchar_t* p = text;; ++p)
    {
        const wchar_t c = *p;
        if (c == L'<' || c == L'>')
        {
            // Tracked even inside a skipped switch. Between the brackets quotes stay part of the
            // word; elsewhere they are dropped.
            inAngles = c == L'<';
            if (skipping)
                continue;
            ordinary(c);
            continue;
        }
        // A switch runs to the next space, but a quote ends it early and opens a quoted word: -x"a
        // b" still hands out a b. At the end of the line nothing is lost, as a skip starts only
        // with an empty word.
        if (skipping)
        {
            if (c == L' ')
                skipping = false;
            else if (c == L'"')
                ordinary(c);
            else if (c == 0)
                break;
            continue;
        }
        if (c == L'-' && word.empty() && !keepSwitches)
        {
            skipping = true;
            continue;
        }
        if (!ordinary(c))
            break;
    }
}

wchar_t* CommandLineCopy(const wchar_t* word)
{
    const size_t length = std::wcslen(word);
    wchar_t* copy = new wchar_t[length + 1];
    std::wmemcpy(copy, word, length + 1);
    return copy;
}

void CommandLineAppend(wchar_t**& array, uint32_t& count, const wchar_t* word)
{
    // The array is exactly as long as its count, so it is rebuilt for one more entry. The old
    // words move over by pointer; only the new one is copied. A null array with count 0 works as
    // the start.
    wchar_t** grown = new wchar_t*[count + 1];
    for (uint32_t i = 0; i < count; ++i)
        grown[i] = array[i];
    grown[count] = CommandLineCopy(word);
    delete[] array;
    array = grown;
    ++count;
}

void CommandLineFreeWords(wchar_t** array, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        delete[] array[i];
    delete[] array;
}
} // namespace

uint32_t ParseRunFlags(const wchar_t* commandLine)
{
    if (commandLine == nullptr)
        return 0;
    uint32_t flags = 0;
    CommandLineForEachWord(commandLine, true, [&flags](const std::wstring& word) {
        // The whole word has to match, case included: -silent -d sets two flags, -dx sets none.
        for (const CommandLineSwitch& option : kCommandLineSwitches)
            if (word == option.text)
                flags |= option.flag;
    });
    return flags;
}

YOS_APP_ARGUMENTS* SplitCommandLine(const wchar_t* commandLine)
{
    if (commandLine == nullptr || *commandLine == 0)
        return nullptr;
    YOS_APP_ARGUMENTS* arguments = nullptr;
    CommandLineForEachWord(commandLine, false, [&arguments](const std::wstring& word) {
        // Created with the first word, so a line of nothing but switches gives null, just as an
        // empty one does.
        if (arguments == nullptr)
            arguments = YOSCreateAppArguments();
        // A lone < is an ordinary word, since its last character is not >. Brackets stay in the
        // stored text.
        YOSAppendAppArgument(arguments, word.c_str(), word.front() == L'<' && word.back() == L'>');
    });
    return arguments;
}

YOS_APP_ARGUMENTS* YOSCreateAppArguments()
{
    return new YOS_APP_ARGUMENTS{0, nullptr, 0, nullptr};
}

void YOSAppendAppArgument(YOS_APP_ARGUMENTS* arguments, const wchar_t* word, bool command)
{
    // Order is kept within each list, but not between words and commands.
    if (command)
        CommandLineAppend(arguments->commands, arguments->commandCount, word);
    else
        CommandLineAppend(arguments->words, arguments->wordCount, word);
}

void YOSFreeAppArguments(YOS_APP_ARGUMENTS* arguments)
{
    if (arguments == nullptr)
        return;
    // Entries are freed with delete[], so they must come from YOSAppendAppArgument or be allocated
    // the same way.
    CommandLineFreeWords(arguments->words, arguments->wordCount);
    CommandLineFreeWords(arguments->commands, arguments->commandCount);
    delete arguments;
}
