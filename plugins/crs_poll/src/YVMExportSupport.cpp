/*
 * Builds the text of exported gradebook files and holds the common part of the serializers. Fields
 * pass through a formula guard and then quoting, and YVMUnguardField takes the guard off again on
 * import. Answer abbreviations come from a word map that YVMLoadAnswerWords must build first;
 * without it each lookup finds nothing and the abbreviation is empty. Numbers and dates are
 * formatted under the process's C locale.
 */
#include "YVMExportSupport.h"

#include <cmath>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <map>
#include <memory>

#include "YDKGlobals.h"
#include "YDKUtils.h"

namespace
{
// Accepts an optional sign, digits, an optional point with digits after it and an optional percent
// sign, and nothing else. "-12.5%" passes; "+", "5.", ".5" and "1e3" do not.
bool IsPlainNumber(const std::wstring& text)
{
    size_t at = text.empty() || (text[0] != L'+' && text[0] != L'-') ? 0 : 1;
    const size_t digits = at;
    while (at < text.size() && std::iswdigit(static_cast<wint_t>(text[at])))
        ++at;
    if (at == digits)
        return false;
    if (at < text.size() && text[at] == L'.')
    {
        const size_t fraction = ++at;
        while (at < text.size() && std::iswdigit(static_cast<wint_t>(text[at])))
            ++at;
        if (at == fraction)
            return false;
    }
    if (at < text.size() && text[at] == L'%')
        ++at;
    return at == text.size();
}
} // namespace

// Leading apostrophes are skipped before the test, so text typed as '=A1 gets a guard as well.
// Without that, import could not tell a typed apostrophe from an added one. Text that is empty or
// all apostrophes needs none.
bool YVMNeedsFormulaGuard(const std::wstring& text)
{
    const size_t start = text.find_first_not_of(L'\'');
    if (start == std::wstring::npos)
        return false;
    const wchar_t first = text[start];
    if (first != L'=' && first != L'+' && first != L'-' && first != L'@' && first != L'\t' && first != L'\r')
        return false;
    // Signed numbers such as -5 stay bare, so a spreadsheet still reads them as numbers.
    return !IsPlainNumber(text.substr(start));
}

// Reverses the guard by removing one apostrophe, and only where export would have added it. '=A1
// becomes =A1 and ''=A1 becomes '=A1, while 'hello and '-5 come back unchanged because their rest
// needs no guard.
std::wstring YVMUnguardField(const std::wstring& text)
{
    if (text.empty() || text[0] != L'\'')
        return text;
    std::wstring rest = text.substr(1);
    return YVMNeedsFormulaGuard(rest) ? rest : text;
}

// Appends one field to the line, followed by the separator or, for the last field, by the line
// end. The guard is added before quoting, so its apostrophe ends up inside the quotes.
void YVMFormatField(std::wstring& line, const std::wstring& plain, wchar_t separator, bool last)
{
    // Spreadsheets run a cell that starts like a formula; the stored text
    // stays as typed.
    const std::wstring text = YVMNeedsFormulaGuard(plain) ? L"'" + plain : plain;
    // A quote inside the field is doubled and the whole field wrapped: say "hi" becomes "say
    // ""hi""". This branch also covers fields that contain separators or line breaks too.
    if (text.find(L'"') != std::wstring::npos)
    {
        line += L'"';
        for (wchar_t ch : text)
        {
            if (ch == L'"')
                line += L'"';
            line += ch;
        }
        line += L'"';
    }
    else if (text.find_first_of(L",\t\n\r") != std::wstring::npos)
    {
        line += L'"';
        line += text;
        line += L'"';
    }
    else
        line += text;
    if (last)
        line += L"\r\n";
    else
        line += separator;
}

namespace
{
struct WordPair
{
    // Must be in lower case, because lookups lower the text first. It is null, with its short
    // form, where a row lacks a word.
    const wchar_t* word;
    const wchar_t* shortForm;
};
// Per row: the true, false, yes and no words with their short forms.
const WordPair kAnswerWords[][4] = {
    {{L"true", L"T"}, {L"false", L"F"}, {L"yes", L"Y"}, {L"no", L"N"}},
    {{L"\u0635\u0648\u0627\u0628", L"T"}, {L"\u062E\u0637", L"F"}, {L"\u0646\u0639\u0645", L"Y"}, {L"\u0644\u0627", L"N"}},
    {{L"egia", L"E"}, {L"gezurra", L"G"}, {L"bai", L"B"}, {L"ez", L"E"}},
    {{L"veritat", L"V"}, {L"fals", L"F"}, {L"s\u00ED", L"S"}, {L"no", L"N"}},
    {{L"to\u010Dno", L"T"}, {L"neto\u010Dno", L"N"}, {L"da", L"D"}, {L"ne", L"N"}},
    {{L"sandt", L"S"}, {L"falsk", L"F"}, {L"ja", L"J"}, {L"nej", L"N"}},
    {{L"goed", L"G"}, {L"fout", L"F"}, {L"ja", L"J"}, {L"nee", L"N"}},
    {{L"tosi", L"T"}, {L"ep\u00E4tosi", L"E"}, {L"kyll\u00E4", L"K"}, {nullptr, nullptr}},
    {{L"vrai", L"V"}, {L"faux", L"F"}, {L"oui", L"O"}, {L"non", L"N"}},
    {{L"wahr", L"W"}, {L"falsch", L"F"}, {L"ja", L"J"}, {L"nein", L"N"}},
    {{L"\u03C3\u03C9\u03C3\u03C4\u03CC", L"\u03A3"}, {L"\u03BB\u03AC\u03B8\u03BF\u03C2", L"\u039B"}, {L"\u03BD\u03B1\u03B9", L"\u039D"}, {L"\u03CC\u03C7\u03B9", L"\u039F"}},
    {{L"\u05E0\u05DB\u05D5\u05DF", L"\u05E0"}, {L"\u05E9\u05D2\u05D5\u05D9", L"\u05E9"}, {L"\u05DB\u05DF", L"\u05DB"}, {L"\u05DC\u05D0", L"\u05DC"}},
    {{L"\u0938\u0939\u0940", L"\u0938"}, {L"\u0917\u093C\u0932\u0924", L"\u0917\u093C"}, {L"\u0939\u093E\u0901", L"\u0939\u093E\u0901"}, {L"\u0928\u0939\u0940\u0902", L"\u0928\u0939\u0940\u0902"}},
    {{L"igaz", L"I"}, {L"hamis", L"H"}, {L"igen", L"I"}, {L"nem", L"N"}},
    {{L"vero", L"V"}, {L"falso", L"F"}, {L"s\u00EC", L"S"}, {L"no", L"N"}},
    {{L"benar", L"B"}, {L"salah", L"S"}, {L"ya", L"Y"}, {L"tidak", L"T"}},
    {{L"\u771F", L"\u25CB"}, {L"\u507D", L"\u00D7"}, {L"\u306F\u3044", L"Y"}, {L"\u3044\u3044\u3048", L"N"}},
    {{L"\uCC38", L"T"}, {L"\uAC70\uC9D3", L"F"}, {L"\uC608", L"Y"}, {L"\uC544\uB2C8\uC624", L"N"}},
    {{L"sant", L"S"}, {L"usant", L"U"}, {L"ja", L"J"}, {L"nei", L"N"}},
    {{L"betul", L"B"}, {L"salah", L"S"}, {L"ya", L"Y"}, {L"tidak", L"T"}},
    {{L"prawda", L"P"}, {L"fa\u0142sz", L"F"}, {L"tak", L"T"}, {L"nie", L"N"}},
    {{L"verdadeiro", L"V"}, {L"falso", L"F"}, {L"sim", L"S"}, {L"n\u00E3o", L"N"}},
    {{L"adev\u0103rat", L"A"}, {L"fals", L"F"}, {L"da", L"D"}, {L"nu", L"N"}},
    {{L"\u043F\u0440\u0430\u0432\u0434\u0430", L"\u041F"}, {L"\u043B\u043E\u0436\u044C", L"\u041B"}, {L"\u0434\u0430", L"\u0414"}, {L"\u043D\u0435\u0442", L"\u041D"}},
    {{L"\u5BF9", L"\u5BF9"}, {L"\u9519", L"\u9519"}, {L"\u662F", L"\u662F"}, {L"\u5426", L"\u5426"}},
    {{L"pravdiv\u00E9", L"P"}, {L"nepravdiv\u00E9", L"N"}, {L"\u00E1no", L"\u00C1"}, {L"nie", L"N"}},
    {{L"verdadero", L"V"}, {L"falso", L"F"}, {L"s\u00ED", L"S"}, {L"no", L"N"}},
    {{L"sant", L"S"}, {L"falskt", L"F"}, {L"ja", L"J"}, {L"nej", L"N"}},
    {{L"\u5C0D", L"\u5C0D"}, {L"\u932F", L"\u932F"}, {L"\u662F", L"\u662F"}, {L"\u5426", L"\u5426"}},
    {{L"do\u011Fru", L"D"}, {L"yanl\u0131\u015F", L"Y"}, {L"evet", L"E"}, {L"hay\u0131r", L"H"}},
    {{L"\u0111\u00FAng", L"\u0110"}, {L"sai", L"S"}, {L"c\u00F3", L"C"}, {L"kh\u00F4ng", L"K"}},
};

// Built and freed on the module's start and stop thread; read-only between.
std::unique_ptr<std::map<std::wstring, std::wstring>> g_answerWords;

// Null gives an empty string. Letters are converted one by one by the C locale, so which letters
// beyond ASCII change depends on it.
std::wstring Lowered(const wchar_t* text)
{
    std::wstring lowered = text != nullptr ? text : L"";
    for (wchar_t& ch : lowered)
        ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    return lowered;
}

// The word must already be lowered. On a miss or without a map, shortForm keeps its old value.
bool ShortFormOf(const std::wstring& word, std::wstring* shortForm)
{
    if (!g_answerWords)
        return false;
    auto found = g_answerWords->find(word);
    if (found == g_answerWords->end())
        return false;
    *shortForm = found->second;
    return true;
}

// Reads a macro's text as a lookup key. Ampersands are dropped because a value such as "&Yes"
// would otherwise miss the key "yes". An unavailable factory or value gives an empty word, which
// matches no entry.
std::wstring MacroWord(const wchar_t* macro)
{
    YDKPtr<YOSString> value;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->GetMacroValue(macro, &value) || value.IsNull() ||
        value->GetBuffer() == nullptr)
        return std::wstring();
    std::wstring word;
    for (const wchar_t* ch = value->GetBuffer(); *ch != 0; ++ch)
        if (*ch != L'&')
            word += *ch;
    return Lowered(word.c_str());
}
} // namespace

void YVMLoadAnswerWords()
{
    // A second call keeps the map that is already there.
    if (g_answerWords)
        return;
    g_answerWords.reset(new std::map<std::wstring, std::wstring>());
    // Some words occur in several rows, such as "no" and "falso". The last row wins, which is
    // harmless while their short forms agree, as they do here; a new row must keep to that.
    for (const auto& row : kAnswerWords)
        for (const WordPair& pair : row)
            if (pair.word != nullptr)
                (*g_answerWords)[pair.word] = pair.shortForm;
}

void YVMFreeAnswerWords()
{
    g_answerWords.reset();
}

// Tries the answer's own word first, in any of the table's languages: "Vrai" is lowered to "vrai"
// and gives V. Otherwise the position decides, with 0 standing for yes and any other value for no,
// in the word the macro supplies. If that is not in the table either, the result is empty.
std::wstring YVMGetAnswerAbbreviation(const wchar_t* answer, int32_t position)
{
    std::wstring shortForm;
    if (ShortFormOf(Lowered(answer), &shortForm))
        return shortForm;
    if (ShortFormOf(MacroWord(position != 0 ? L"%NO%" : L"%YES%"), &shortForm))
        return shortForm;
    return std::wstring();
}

// Rounds halves upward before printing: 12.25 with 1 decimal gives floor(122.5 + 0.5) = 123 and so
// 12.3, where printf alone may round the tie down to 12.2. For negative values upward means
// towards zero, so -12.25 gives -12.2.
std::wstring YVMFormatNumber(float value, uint32_t decimals)
{
    const float scale = static_cast<float>(std::pow(10.0, static_cast<double>(decimals)));
    const long double rounded = std::floor(static_cast<long double>(value) * scale + 0.5L);
    const float kept = static_cast<float>(rounded / scale);
    // Counts other than 1 and 2 are rounded to that many places but printed with the six digits of
    // %f, so 7.6 with 0 decimals reads 8.000000.
    const wchar_t* format = decimals == 1 ? L"%.1f" : decimals == 2 ? L"%.2f" : L"%f";
    wchar_t text[64];
    // The decimal point follows the locale; where it is a comma, YVMFormatField has to quote the
    // number in the file.
    std::swprintf(text, 64, format, static_cast<double>(kept));
    return text;
}

std::wstring YVMFormatDate(const YOS_SYSTEM_TIME& time)
{
    if (g_oSystem.IsNull())
        return std::wstring();
    // MakeTime gets a copy, so the caller's time cannot change.
    YOS_SYSTEM_TIME day = time;
    const std::time_t calendar = static_cast<std::time_t>(g_oSystem->MakeTime(&day));
    if (calendar == static_cast<std::time_t>(-1))
        return std::wstring();
    std::tm local{};
    if (localtime_r(&calendar, &local) == nullptr)
        return std::wstring();
    wchar_t text[1024];
    // %x is the locale's own short date, so the same day reads differently under another locale.
    // If the text did not fit, the length would be 0 and the result empty.
    const size_t length = std::wcsftime(text, 1024, L"%x", &local);
    return std::wstring(text, length);
}

// The extensions arrive as one comma-separated string, which GetExtension splits anew on each
// call.
YVMSerializerBase::YVMSerializerBase(const wchar_t* type, const wchar_t* description, const wchar_t* extensions,
                                     int32_t objectType, int32_t capabilities)
    : m_type(type), m_description(description), m_extensions(extensions), m_objectType(objectType),
      m_capabilities(capabilities)
{
}

YOSBOOL YVMSerializerBase::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVMSerializer>(this, id, out);
}

// Fails without touching out when the object factory is not there, as GetDescription does.
YOSBOOL YVMSerializerBase::GetType(YOSString** out)
{
    return out != nullptr && !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(m_type.c_str(), out);
}

YOSBOOL YVMSerializerBase::GetDescription(YOSString** out)
{
    return out != nullptr && !g_oObjectFactory.IsNull() &&
           g_oObjectFactory->CreateString(m_description.c_str(), out);
}

// The result is cleared before any work, so a failed call does not leave an old pointer behind.
YOSBOOL YVMSerializerBase::GetExtension(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (YDKSplitString(g_oRoot.Get(), m_extensions.c_str(), L",", out))
        return 1;
    // Nothing to split: an empty list all the same.
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateList(out) && *out != nullptr;
}
