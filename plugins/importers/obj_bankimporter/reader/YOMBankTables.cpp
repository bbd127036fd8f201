// The two character tables pool texts are resolved with.
#include <cstdint>
#include <cwchar>
#include <string>

#include "YOMBankReader.h"

namespace
{
// Builds two maps from a reference, as it stands in a question text, to the one character it
// means: one for ordinary text, one for text in the Symbol font. The rows hold only names and
// numbers; small helpers turn them into keys and values, and a later write replaces an earlier
// one. Each map is built on the first call of its accessor and then shared, read-only, by the
// callers. YOMBankReplaceEntities looks up the whole reference in one of them and works out a
// valid numeric reference without an entry from its digits.
struct Named
{
    // Without the '&' and ';', which MakeEntityTable adds. Case counts: "Alpha" and "alpha" are
    // different rows.
    const wchar_t* name;
    // Also written out as a decimal key, so a row usually makes two entries.
    uint32_t code;
};

// The named references of HTML 4.01 (less the spacing, joiner, direction
// and letter-like ones a pool never carries), with "apos".
const Named kNamed[] = {
    {L"quot", 0x0022}, {L"amp", 0x0026}, {L"apos", 0x0027}, {L"lt", 0x003C},
    {L"gt", 0x003E}, {L"nbsp", 0x00A0}, {L"iexcl", 0x00A1}, {L"cent", 0x00A2},
    {L"pound", 0x00A3}, {L"curren", 0x00A4}, {L"yen", 0x00A5}, {L"brvbar", 0x00A6},
    {L"sect", 0x00A7}, {L"uml", 0x00A8}, {L"copy", 0x00A9}, {L"ordf", 0x00AA},
    {L"laquo", 0x00AB}, {L"not", 0x00AC}, {L"shy", 0x00AD}, {L"reg", 0x00AE},
    {L"macr", 0x00AF}, {L"deg", 0x00B0}, {L"plusmn", 0x00B1}, {L"sup2", 0x00B2},
    {L"sup3", 0x00B3}, {L"acute", 0x00B4}, {L"micro", 0x00B5}, {L"para", 0x00B6},
    {L"middot", 0x00B7}, {L"cedil", 0x00B8}, {L"sup1", 0x00B9}, {L"ordm", 0x00BA},
    {L"raquo", 0x00BB}, {L"frac14", 0x00BC}, {L"frac12", 0x00BD}, {L"frac34", 0x00BE},
    {L"iquest", 0x00BF}, {L"Agrave", 0x00C0}, {L"Aacute", 0x00C1}, {L"Acirc", 0x00C2},
    {L"Atilde", 0x00C3}, {L"Auml", 0x00C4}, {L"Aring", 0x00C5}, {L"AElig", 0x00C6},
    {L"Ccedil", 0x00C7}, {L"Egrave", 0x00C8}, {L"Eacute", 0x00C9}, {L"Ecirc", 0x00CA},
    {L"Euml", 0x00CB}, {L"Igrave", 0x00CC}, {L"Iacute", 0x00CD}, {L"Icirc", 0x00CE},
    {L"Iuml", 0x00CF}, {L"ETH", 0x00D0}, {L"Ntilde", 0x00D1}, {L"Ograve", 0x00D2},
    {L"Oacute", 0x00D3}, {L"Ocirc", 0x00D4}, {L"Otilde", 0x00D5}, {L"Ouml", 0x00D6},
    {L"times", 0x00D7}, {L"Oslash", 0x00D8}, {L"Ugrave", 0x00D9}, {L"Uacute", 0x00DA},
    {L"Ucirc", 0x00DB}, {L"Uuml", 0x00DC}, {L"Yacute", 0x00DD}, {L"THORN", 0x00DE},
    {L"szlig", 0x00DF}, {L"agrave", 0x00E0}, {L"aacute", 0x00E1}, {L"acirc", 0x00E2},
    {L"atilde", 0x00E3}, {L"auml", 0x00E4}, {L"aring", 0x00E5}, {L"aelig", 0x00E6},
    {L"ccedil", 0x00E7}, {L"egrave", 0x00E8}, {L"eacute", 0x00E9}, {L"ecirc", 0x00EA},
    {L"euml", 0x00EB}, {L"igrave", 0x00EC}, {L"iacute", 0x00ED}, {L"icirc", 0x00EE},
    {L"iuml", 0x00EF}, {L"eth", 0x00F0}, {L"ntilde", 0x00F1}, {L"ograve", 0x00F2},
    {L"oacute", 0x00F3}, {L"ocirc", 0x00F4}, {L"otilde", 0x00F5}, {L"ouml", 0x00F6},
    {L"divide", 0x00F7}, {L"oslash", 0x00F8}, {L"ugrave", 0x00F9}, {L"uacute", 0x00FA},
    {L"ucirc", 0x00FB}, {L"uuml", 0x00FC}, {L"yacute", 0x00FD}, {L"thorn", 0x00FE},
    {L"yuml", 0x00FF}, {L"OElig", 0x0152}, {L"oelig", 0x0153}, {L"Scaron", 0x0160},
    {L"scaron", 0x0161}, {L"Yuml", 0x0178}, {L"fnof", 0x0192}, {L"Alpha", 0x0391},
    {L"Beta", 0x0392}, {L"Gamma", 0x0393}, {L"Delta", 0x0394}, {L"Epsilon", 0x0395},
    {L"Zeta", 0x0396}, {L"Eta", 0x0397}, {L"Theta", 0x0398}, {L"Iota", 0x0399},
    {L"Kappa", 0x039A}, {L"Lambda", 0x039B}, {L"Mu", 0x039C}, {L"Nu", 0x039D},
    {L"Xi", 0x039E}, {L"Omicron", 0x039F}, {L"Pi", 0x03A0}, {L"Rho", 0x03A1},
    {L"Sigma", 0x03A3}, {L"Tau", 0x03A4}, {L"Upsilon", 0x03A5}, {L"Phi", 0x03A6},
    {L"Chi", 0x03A7}, {L"Psi", 0x03A8}, {L"Omega", 0x03A9}, {L"alpha", 0x03B1},
    {L"beta", 0x03B2}, {L"gamma", 0x03B3}, {L"delta", 0x03B4}, {L"epsilon", 0x03B5},
    {L"zeta", 0x03B6}, {L"eta", 0x03B7}, {L"theta", 0x03B8}, {L"iota", 0x03B9},
    {L"kappa", 0x03BA}, {L"lambda", 0x03BB}, {L"mu", 0x03BC}, {L"nu", 0x03BD},
    {L"xi", 0x03BE}, {L"omicron", 0x03BF}, {L"pi", 0x03C0}, {L"rho", 0x03C1},
    {L"sigmaf", 0x03C2}, {L"sigma", 0x03C3}, {L"tau", 0x03C4}, {L"upsilon", 0x03C5},
    {L"phi", 0x03C6}, {L"chi", 0x03C7}, {L"psi", 0x03C8}, {L"omega", 0x03C9},
    {L"thetasym", 0x03D1}, {L"upsih", 0x03D2}, {L"piv", 0x03D6}, {L"ndash", 0x2013},
    {L"mdash", 0x2014}, {L"lsquo", 0x2018}, {L"rsquo", 0x2019}, {L"sbquo", 0x201A},
    {L"ldquo", 0x201C}, {L"rdquo", 0x201D}, {L"bdquo", 0x201E}, {L"dagger", 0x2020},
    {L"Dagger", 0x2021}, {L"bull", 0x2022}, {L"hellip", 0x2026}, {L"permil", 0x2030},
    {L"prime", 0x2032}, {L"Prime", 0x2033}, {L"oline", 0x203E}, {L"frasl", 0x2044},
    {L"euro", 0x20AC}, {L"larr", 0x2190}, {L"uarr", 0x2191}, {L"rarr", 0x2192},
    {L"darr", 0x2193}, {L"harr", 0x2194}, {L"crarr", 0x21B5}, {L"lArr", 0x21D0},
    {L"uArr", 0x21D1}, {L"rArr", 0x21D2}, {L"dArr", 0x21D3}, {L"hArr", 0x21D4},
    {L"forall", 0x2200}, {L"part", 0x2202}, {L"exist", 0x2203}, {L"empty", 0x2205},
    {L"nabla", 0x2207}, {L"isin", 0x2208}, {L"notin", 0x2209}, {L"ni", 0x220B},
    {L"prod", 0x220F}, {L"sum", 0x2211}, {L"minus", 0x2212}, {L"lowast", 0x2217},
    {L"radic", 0x221A}, {L"prop", 0x221D}, {L"infin", 0x221E}, {L"ang", 0x2220},
    {L"and", 0x2227}, {L"or", 0x2228}, {L"cap", 0x2229}, {L"cup", 0x222A},
    {L"int", 0x222B}, {L"there4", 0x2234}, {L"sim", 0x223C}, {L"cong", 0x2245},
    {L"asymp", 0x2248}, {L"ne", 0x2260}, {L"equiv", 0x2261}, {L"le", 0x2264},
    {L"ge", 0x2265}, {L"sub", 0x2282}, {L"sup", 0x2283}, {L"nsub", 0x2284},
    {L"sube", 0x2286}, {L"supe", 0x2287}, {L"oplus", 0x2295}, {L"otimes", 0x2297},
    {L"perp", 0x22A5}, {L"sdot", 0x22C5}, {L"lceil", 0x2308}, {L"rceil", 0x2309},
    {L"lfloor", 0x230A}, {L"rfloor", 0x230B}, {L"lang", 0x2329}, {L"rang", 0x232A},
    {L"loz", 0x25CA}, {L"spades", 0x2660}, {L"clubs", 0x2663}, {L"hearts", 0x2665},
    {L"diams", 0x2666},
};

// A row pairs the number written in a reference with the Unicode character the Symbol font shows
// for it. Codes may share a character, as 210 and 226 both give 0x00AE, but a code should occur
// once, since a second row would replace the first.
struct Symbol
{
    uint32_t code;
    uint32_t unicode;
};

// Codes of the Symbol font that are not the character of the same code.
const Symbol kSymbols[] = {
    {34, 0x2200}, {36, 0x2203}, {39, 0x220D}, {64, 0x2245}, {65, 0x0391}, {66, 0x0392},
    {67, 0x03A7}, {68, 0x0394}, {69, 0x0395}, {70, 0x03A6}, {71, 0x0393}, {72, 0x0397},
    {73, 0x0399}, {74, 0x03D1}, {75, 0x039A}, {76, 0x039B}, {77, 0x039C}, {78, 0x039D},
    {79, 0x039F}, {80, 0x03A0}, {81, 0x0398}, {82, 0x03A1}, {83, 0x03A3}, {84, 0x03A4},
    {85, 0x03A5}, {86, 0x03C2}, {87, 0x038F}, {88, 0x039E}, {89, 0x03A8}, {90, 0x0396},
    {92, 0x2234}, {94, 0x22A5}, {96, 0x2576}, {97, 0x03B1}, {98, 0x03B2}, {99, 0x03C7},
    {100, 0x03B4}, {101, 0x03B5}, {102, 0x03D5}, {103, 0x03B3}, {104, 0x03B7}, {105, 0x03B9},
    {106, 0x03C6}, {107, 0x03BA}, {108, 0x03BB}, {109, 0x03BC}, {110, 0x03BD}, {111, 0x03BF},
    {112, 0x03C0}, {113, 0x03B8}, {114, 0x03C1}, {115, 0x03C3}, {116, 0x03C4}, {117, 0x03C5},
    {118, 0x03D6}, {119, 0x03C9}, {120, 0x03BE}, {121, 0x03C8}, {122, 0x03B6}, {161, 0x03D2},
    {162, 0x2032}, {163, 0x2264}, {164, 0x2215}, {165, 0x221E}, {166, 0x0192}, {167, 0x2663},
    {168, 0x2666}, {169, 0x2665}, {170, 0x2660}, {171, 0x2194}, {172, 0x2190}, {173, 0x2191},
    {174, 0x2192}, {175, 0x2193}, {176, 0x00B0}, {177, 0x00B1}, {178, 0x2033}, {179, 0x2265},
    {180, 0x00D7}, {181, 0x221D}, {182, 0x2202}, {183, 0x2022}, {184, 0x00F7}, {185, 0x2260},
    {186, 0x2261}, {187, 0x2248}, {188, 0x2026}, {189, 0x2502}, {190, 0x2014}, {191, 0x21B5},
    {192, 0x2135}, {193, 0x2111}, {194, 0x211C}, {195, 0x2118}, {196, 0x2297}, {197, 0x2295},
    {198, 0x2298}, {199, 0x2229}, {200, 0x222A}, {201, 0x2283}, {202, 0x2287}, {203, 0x2284},
    {204, 0x2282}, {205, 0x2286}, {206, 0x2208}, {207, 0x2209}, {208, 0x2220}, {209, 0x2207},
    {210, 0x00AE}, {211, 0x00A9}, {212, 0x2122}, {213, 0x220F}, {214, 0x221A}, {215, 0x2027},
    {216, 0x00AC}, {217, 0x2227}, {218, 0x2228}, {219, 0x21D4}, {220, 0x21D0}, {221, 0x21D1},
    {222, 0x21D2}, {223, 0x21D3}, {224, 0x25CA}, {225, 0x2329}, {226, 0x00AE}, {227, 0x00A9},
    {228, 0x2122}, {229, 0x2211}, {241, 0x232A}, {242, 0x222B},
};

std::wstring Character(uint32_t code)
{
    // The cast keeps the value only while a code fits one wchar_t, which has 16 bits on Windows;
    // the codes in the rows and loops here are all below 0x10000.
    return std::wstring(1, static_cast<wchar_t>(code));
}

// Gives the exact key text: 97 becomes "&#97;", without leading zeros. The lookup compares whole
// strings, so keys must have just this form.
std::wstring Decimal(uint32_t code)
{
    return L"&#" + std::to_wstring(code) + L";";
}

// The result has 563 entries: 94 from the first loop, 237 names, 236 decimals of which 5 (34, 38,
// 39, 60 and 62) were there already, and the one added last. A new row changes the count given in
// the header.
YOMBankCharacterTable MakeEntityTable()
{
    YOMBankCharacterTable table;
    // The dollar sign gets no entry; NumericReference still resolves "&#36;" to it.
    for (uint32_t code = 32; code <= 126; ++code)
        if (code != '$')
            table[Decimal(code)] = Character(code);
    for (const Named& entry : kNamed)
    {
        // A hard blank reads as a plain one: texts are trimmed of blanks.
        const std::wstring value = Character(entry.code == 0xA0 ? 0x20 : entry.code);
        // For "amp" the key is "&amp;" and the value "&". YOMBankReplaceEntities goes on behind
        // the replacement, so "&amp;lt;" ends as "&lt;" and not as "<".
        table[std::wstring(L"&") + entry.name + L";"] = value;
        // Only the name of this row is entered. "&#8260;" finds no key, and NumericReference gives
        // the same 0x2044.
        if (std::wcscmp(entry.name, L"frasl") != 0)
            table[Decimal(entry.code)] = value;
    }
    // This character has no named row, so only "&#8482;" is a key and "&trade;" stays as written.
    table[Decimal(0x2122)] = Character(0x2122);
    return table;
}

// No names are entered, and YOMBankReplaceEntities removes named references from Symbol text.
// Letters written plainly are not mapped, only references are. The result has 165 entries: 94 from
// the loop and 71 from the rows with codes above 126.
YOMBankCharacterTable MakeSymbolTable()
{
    YOMBankCharacterTable table;
    // Must run before the rows, which overwrite part of it: 97 is first "a", then 0x03B1. Codes
    // without a row, such as 48, keep their own character.
    for (uint32_t code = 33; code <= 126; ++code)
        table[Decimal(code)] = Character(code);
    for (const Symbol& entry : kSymbols)
        table[Decimal(entry.code)] = Character(entry.unicode);
    return table;
}
} // namespace

const YOMBankCharacterTable& YOMBankEntityTable()
{
    // A function-local static is initialized once, even when several threads make the first call
    // together, and is ready for other static initializers that need it.
    static const YOMBankCharacterTable table = MakeEntityTable();
    return table;
}

const YOMBankCharacterTable& YOMBankSymbolTable()
{
    // Built on first use, so texts without a Symbol span never pay for it.
    static const YOMBankCharacterTable table = MakeSymbolTable();
    return table;
}
