# What the Windows build takes from elsewhere than Debian's Linux libraries: duckdb.dll
# from npm (third_party/windows), the nlohmann/json and xxHash headers and GoogleTest from
# Debian's source packages. Each gives the target name the Linux build gets from
# find_package or pkg-config, so the folders below need no second road.
set(ZT_DUCKDB_PACKAGE ${CMAKE_SOURCE_DIR}/third_party/windows/node_modules/@duckdb/node-bindings-win32-x64)
set(ZT_DUCKDB_LINUX_PACKAGE ${CMAKE_SOURCE_DIR}/third_party/node_modules/@duckdb/node-bindings-linux-x64)

foreach(required ${ZT_DUCKDB_PACKAGE}/duckdb.dll ${ZT_DUCKDB_LINUX_PACKAGE}/package.json)
  if(NOT EXISTS ${required})
    message(FATAL_ERROR "${required} missing: run scripts/setup")
  endif()
endforeach()

# Both platforms must run the same DuckDB, or a comparison could differ between them.
file(READ ${ZT_DUCKDB_PACKAGE}/package.json ZT_DUCKDB_WINDOWS_MANIFEST)
file(READ ${ZT_DUCKDB_LINUX_PACKAGE}/package.json ZT_DUCKDB_LINUX_MANIFEST)
string(JSON ZT_DUCKDB_WINDOWS_VERSION GET ${ZT_DUCKDB_WINDOWS_MANIFEST} version)
string(JSON ZT_DUCKDB_LINUX_VERSION GET ${ZT_DUCKDB_LINUX_MANIFEST} version)
if(NOT ZT_DUCKDB_WINDOWS_VERSION STREQUAL ZT_DUCKDB_LINUX_VERSION)
  message(FATAL_ERROR "duckdb.dll is version ${ZT_DUCKDB_WINDOWS_VERSION} but libduckdb.so is ${ZT_DUCKDB_LINUX_VERSION}: "
                      "pin the same version in third_party/windows/package.json")
endif()
set(ZT_DUCKDB_LIB ${ZT_DUCKDB_PACKAGE}/duckdb.dll)
set(ZT_DUCKDB_LIB_NAME duckdb.dll)

# The headers alone, through a folder of their own: adding /usr/include would put the
# Linux C library's headers before mingw's.
find_path(ZT_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
set(ZT_NLOHMANN_STAGE ${CMAKE_BINARY_DIR}/third_party_include)
file(MAKE_DIRECTORY ${ZT_NLOHMANN_STAGE})
file(CREATE_LINK ${ZT_NLOHMANN_INCLUDE}/nlohmann ${ZT_NLOHMANN_STAGE}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ZT_NLOHMANN_STAGE})

# xxHash from Debian's header alone, compiled into the file that uses it (XXH_INLINE_ALL):
# its library is a Linux one. Named as the Linux build's pkg-config target.
find_path(ZT_XXHASH_INCLUDE xxhash.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
file(CREATE_LINK ${ZT_XXHASH_INCLUDE}/xxhash.h ${ZT_NLOHMANN_STAGE}/xxhash.h SYMBOLIC)
add_library(PkgConfig::ZT_XXHASH INTERFACE IMPORTED)
set_target_properties(PkgConfig::ZT_XXHASH PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${ZT_NLOHMANN_STAGE}
  INTERFACE_COMPILE_DEFINITIONS XXH_INLINE_ALL)

set(ZT_GOOGLETEST_SOURCE /usr/src/googletest)
if(NOT EXISTS ${ZT_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources missing: run scripts/setup (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Makes the GTest::gtest, GTest::gtest_main and GTest::gmock targets.
add_subdirectory(${ZT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
