# Third-party libraries. Imported targets keep their headers on -isystem.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED CONFIG COMPONENTS random)

if(YOREL_TESTS)
  find_package(GTest REQUIRED)
endif()
if(YOREL_BENCH)
  find_package(benchmark REQUIRED)
endif()
