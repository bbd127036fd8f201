// The gradebook's result pictures and the codes that name them. A cell's
// image code is the picture's number 1..55 written in binary-coded decimal
// (tens in the high four bits), so 0x10 follows 0x09; 0 is no picture (the
// cell shows its text) and any other value is no picture and no text.
#pragma once

#include <cstdint>
#include <string>

enum class YSAGridImageFamily : uint32_t
{
    Correct = 0,
    Partial = 1,
    Incorrect = 2,
    Opinion = 3,
    Ungraded = 4,
};

enum class YSAGridImageVariant : uint32_t
{
    Plain = 0,
    A,
    B,
    C,
    D,
    E,
    T,
    F,
    Short,
    Numeric,
    Essay,
};

constexpr uint32_t YSA_GRID_IMAGE_FAMILIES = 5;
constexpr uint32_t YSA_GRID_IMAGE_VARIANTS = 11;
constexpr uint32_t YSA_GRID_RESULT_IMAGES = YSA_GRID_IMAGE_FAMILIES * YSA_GRID_IMAGE_VARIANTS;

inline constexpr const char* YSA_GRID_IMAGE_FAMILY_KEYS[YSA_GRID_IMAGE_FAMILIES] = {
    "IMAGE_CORRECT_ANSWER", "IMAGE_PARTIAL_ANSWER", "IMAGE_INCORRECT_ANSWER", "IMAGE_OPINION_ANSWER",
    "IMAGE_UNGRADED_ANSWER"};
inline constexpr const char* YSA_GRID_IMAGE_VARIANT_ENDINGS[YSA_GRID_IMAGE_VARIANTS] = {
    "", "_A", "_B", "_C", "_D", "_E", "_T", "_F", "_SHORT", "_NUMERIC", "_ESSAY"};

// The grid's three other pictures, loaded beside the result pictures.
inline constexpr const char YSA_GRID_IMAGE_CURSOR_RESIZE[] = "IMAGE_CURSOR_COLUMN_RESIZE";
inline constexpr const char YSA_GRID_IMAGE_SORT_ASCENDING[] = "IMAGE_SORT_COLUMN_ASCENDING";
inline constexpr const char YSA_GRID_IMAGE_SORT_DESCENDING[] = "IMAGE_SORT_COLUMN_DESCENDING";
constexpr uint32_t YSA_GRID_IMAGE_COUNT = YSA_GRID_RESULT_IMAGES + 3;

// The picture number 1..55 of a code, 0 for none.
constexpr uint32_t YSAGridImageNumber(uint32_t code)
{
    if (code > 0xFFu || (code & 0xFu) > 9u)
        return 0;
    const uint32_t number = (code >> 4) * 10u + (code & 0xFu);
    return number <= YSA_GRID_RESULT_IMAGES ? number : 0;
}

constexpr uint32_t YSAGridImageCode(YSAGridImageFamily family, YSAGridImageVariant variant)
{
    const uint32_t number =
        static_cast<uint32_t>(family) * YSA_GRID_IMAGE_VARIANTS + static_cast<uint32_t>(variant) + 1u;
    return ((number / 10u) << 4) | (number % 10u);
}

// The archive key of picture 1..55; empty for any other number.
inline std::string YSAGridImageKey(uint32_t number)
{
    if (number == 0 || number > YSA_GRID_RESULT_IMAGES)
        return {};
    const uint32_t index = number - 1;
    return std::string(YSA_GRID_IMAGE_FAMILY_KEYS[index / YSA_GRID_IMAGE_VARIANTS]) +
           YSA_GRID_IMAGE_VARIANT_ENDINGS[index % YSA_GRID_IMAGE_VARIANTS];
}

// The code a response cell shows. The variant says what kind of answer the
// question takes (Short, Numeric, Essay for types 4, 5, 6; T, F; A..E).
// An ungraded question shows the opinion family whatever the score state;
// score states 1..4 show the ungraded, correct, incorrect and partial
// families, except that state 4 shows the plain partial picture for the
// three text types. Anything else has no picture (0).
constexpr uint32_t YSAResponseImageCode(bool ungradedQuestion, uint32_t scoreState, YSAGridImageVariant variant)
{
    if (variant == YSAGridImageVariant::Plain || static_cast<uint32_t>(variant) >= YSA_GRID_IMAGE_VARIANTS)
        return 0;
    const bool textType = variant == YSAGridImageVariant::Short || variant == YSAGridImageVariant::Numeric ||
                          variant == YSAGridImageVariant::Essay;
    if (ungradedQuestion)
        return YSAGridImageCode(YSAGridImageFamily::Opinion, variant);
    switch (scoreState)
    {
    case 1:
        return YSAGridImageCode(YSAGridImageFamily::Ungraded, variant);
    case 2:
        return YSAGridImageCode(YSAGridImageFamily::Correct, variant);
    case 3:
        return YSAGridImageCode(YSAGridImageFamily::Incorrect, variant);
    case 4:
        return YSAGridImageCode(YSAGridImageFamily::Partial, textType ? YSAGridImageVariant::Plain : variant);
    default:
        return 0;
    }
}
