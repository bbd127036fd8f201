// Template packages on disk: one read with its texts and pictures, and its
// template page taken out of it and matched to the template.
//
// The page's lesson is the package's first entry whose name holds ".ink".
// Whatever that name says, it is copied to "template.ink" in a new folder
// of mode 0700 inside the process's unique temporary folder, created anew
// and never through a link, cut off at YIC_TEMPLATE_MAX_PAGE bytes; the
// folder goes once the lesson is loaded, also when it fails. Paths are
// absolute: the process's working folder never changes. Everything runs on
// the caller's thread and blocks on the disk.
#pragma once

#include <cstdint>

#include "YICTemplateInfo.h"

// The most a template page's lesson may unpack to.
constexpr uint64_t YIC_TEMPLATE_MAX_PAGE = 64ull << 20;
// The package's resource index, and the folder of the installation's system
// folder that holds the packages.
constexpr const wchar_t* YIC_TEMPLATE_RESOURCE_INDEX = L"resource.xml";
constexpr const wchar_t* YIC_TEMPLATE_FOLDER = L"con_lessonwizard/templates";

// The template of a package file: its description loaded with the tables of
// its "resource.xml" (when it has one) and the path kept. False and none
// when the file is no zip or its description does not load.
YOSBOOL YICLoadTemplatePackage(const wchar_t* path, YICTemplateInfo** out);

// The lesson of the package's template page, loaded by the lesson
// serializer; false and none when the package has no such entry, the entry
// is too large or the lesson does not load.
YOSBOOL YICExtractTemplatePage(const wchar_t* package, YOMDocument** out);

// The lesson's first page, retained; false without one.
YOSBOOL YICGetFirstPage(YOMDocument* document, YOMPage** out);

// Hands every object of the page's object container, numbered from 0, with
// its bounds to the template (YICTemplateInfo::SetObject), then takes them
// all out of the container: the page shows without them, and the template
// keeps them. False when the template cannot use the page (its region was
// stored inactive) or the page has no container.
YOSBOOL YICMatchTemplatePage(YICTemplateInfo* info, YOMPage* page);
