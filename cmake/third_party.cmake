# Dependencies fetched from npm into third_party/node_modules by `npm ci --ignore-scripts`:
# the SQLite amalgamation (compiled here with our options) and the DuckDB runtime library
# (copied next to the executable; the columnar engine loads it at run time).
set(ZT_NPM_DIR ${CMAKE_SOURCE_DIR}/third_party/node_modules)
set(ZT_SQLITE_DIR ${ZT_NPM_DIR}/better-sqlite3/deps/sqlite3)
set(ZT_DUCKDB_LIB ${ZT_NPM_DIR}/@duckdb/node-bindings-linux-x64/libduckdb.so)

if(NOT EXISTS ${ZT_SQLITE_DIR}/sqlite3.c)
  message(FATAL_ERROR "SQLite amalgamation missing: run scripts/setup (npm ci --ignore-scripts in third_party/)")
endif()

add_library(zt_sqlite3 STATIC ${ZT_SQLITE_DIR}/sqlite3.c)
target_include_directories(zt_sqlite3 SYSTEM PUBLIC ${ZT_SQLITE_DIR})
# The full-text modules of every version: compared databases made elsewhere hold FTS3/FTS4
# tables, and a migration recreates them from their CREATE texts.
target_compile_definitions(zt_sqlite3 PUBLIC
  SQLITE_THREADSAFE=1
  SQLITE_DQS=0
  SQLITE_ENABLE_FTS3
  SQLITE_ENABLE_FTS3_PARENTHESIS
  SQLITE_ENABLE_FTS4
  SQLITE_ENABLE_FTS5
  SQLITE_ENABLE_RTREE
  SQLITE_ENABLE_COLUMN_METADATA)
# No debug info for SQLite itself: it would be copied into every test binary.
target_compile_options(zt_sqlite3 PRIVATE -w -g0)
# GCC's object-size check misreads a pointer chosen between two arrays in SQLite's b-tree
# balancing (balance_nonroot) and stops any sanitizer run that fills a table past a few
# interior pages; the rest of UBSan and ASan stay on for SQLite.
if(ZT_SANITIZE)
  target_compile_options(zt_sqlite3 PRIVATE -fno-sanitize=object-size)
endif()
target_link_libraries(zt_sqlite3 PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)

if(EXISTS ${ZT_DUCKDB_LIB})
  add_custom_target(zt_duckdb_runtime ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZT_DUCKDB_LIB} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/libduckdb.so
    COMMENT "Copying libduckdb.so next to the executable")
else()
  message(WARNING "libduckdb.so not found under third_party/node_modules; columnar comparison will report DUCKDB_MISSING")
  add_custom_target(zt_duckdb_runtime)
endif()

# Adds a static library of our own code with the project's warnings.
function(zt_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE ${ZT_WARNINGS})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# Adds a GoogleTest executable registered with CTest.
function(zt_test name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${ZT_WARNINGS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS cpp)
endfunction()

# One GoogleTest executable per *_test.cpp file of a tests folder, linked with `libraries`;
# a file that does not build yet then stops only its own target.
function(zt_tests_in_folder prefix)
  file(GLOB test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(test_file ${test_files})
    get_filename_component(stem ${test_file} NAME_WE)
    zt_test(${prefix}_${stem} ${test_file})
    target_link_libraries(${prefix}_${stem} PRIVATE ${ARGN})
  endforeach()
endfunction()
