# Third-party libraries. Imported targets keep their headers on -isystem.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED CONFIG COMPONENTS random thread system)
find_package(EXPAT REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(RapidJSON REQUIRED CONFIG)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gobject-2.0 gthread-2.0)
pkg_check_modules(GLIBMM REQUIRED IMPORTED_TARGET glibmm-2.4)
pkg_check_modules(GTKMM REQUIRED IMPORTED_TARGET gtkmm-2.4)
pkg_check_modules(GTK2 REQUIRED IMPORTED_TARGET gtk+-2.0 gdk-2.0)
# Print jobs and printers (GTK's own headers, shipped with GTK's -dev package).
pkg_check_modules(GTKUNIXPRINT REQUIRED IMPORTED_TARGET gtk+-unix-print-2.0)
pkg_check_modules(DBUSGLIB REQUIRED IMPORTED_TARGET dbus-glib-1)
pkg_check_modules(BOTAN REQUIRED IMPORTED_TARGET botan-2)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
# The device stack's USB and HID connections.
pkg_check_modules(USB1 REQUIRED IMPORTED_TARGET libusb-1.0)
pkg_check_modules(UDEV REQUIRED IMPORTED_TARGET libudev)
# minizip's include folder holds a crypt.h that shadows glibc's: link the
# library only and include <minizip/...>.
find_library(MINIZIP_LIBRARY NAMES minizip REQUIRED)
# WebSocket transport of the network classroom (header-only, over Boost.Asio).
find_package(websocketpp REQUIRED CONFIG)

# The archives' pictures are made when they are built: tools/build-archive
# takes icons of the installed desktop theme and renders our SVG drawings.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(YOREL_RSVG_CONVERT rsvg-convert REQUIRED)
set(YOREL_ICON_THEME_DIR /usr/share/icons CACHE PATH "Folder of the desktop icon themes the archives' icons come from")

# RapidJSON has no imported target.
add_library(yorel_rapidjson INTERFACE)
target_include_directories(yorel_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIRS})

# A bench tree builds the tests' support library too.
if(YOREL_TESTS OR YOREL_BENCH)
  find_package(GTest REQUIRED)
endif()
if(YOREL_BENCH)
  find_package(benchmark REQUIRED)
  # The bus benchmark's D-Bus reference.
  pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
endif()
