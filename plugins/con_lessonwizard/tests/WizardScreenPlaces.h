// Where a person clicks in the wizard's dialog, from its top-left corner,
// for the road SCIENCE, ages 8-10, "Sort into two groups", habitat with
// land and water: the tests of other programs drive the dialog there with
// the pointer, and the dialog's own tests check that each place lies on its
// control. The list entries count from the prompt, the first entry.
#pragma once

namespace wizardplaces
{
struct Place
{
    int x;
    int y;
};
// The define step's lists: the subject, the second age range, the second
// template.
constexpr Place kSubject{81, 160};
constexpr Place kAges{169, 290};
constexpr Place kTwoGroups{169, 420};
// The dialog's buttons.
constexpr Place kBack{380, 620};
constexpr Place kNext{470, 620};
constexpr Place kCancel{560, 620};
// The select step's topic list and its two category lists, and how far
// down each list the entries stand.
constexpr Place kTopic{280, 118};
constexpr Place kFirstCategory{193, 181};
constexpr Place kSecondCategory{443, 181};
constexpr int kHabitatEntry = 2;
constexpr int kLandEntry = 2;
constexpr int kWaterEntry = 3;
// The refine step's item filter and its text entry; the library's first
// item and the Include button under the library.
constexpr Place kItemFilter{160, 342};
constexpr int kTextEntry = 1;
constexpr Place kFirstLibraryItem{56, 173};
constexpr Place kInclude{424, 341};
// The review step's objective box.
constexpr Place kObjective{300, 565};
} // namespace wizardplaces
