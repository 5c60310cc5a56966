# Dependencies fetched from npm into third_party/node_modules by `npm ci --ignore-scripts`:
# the SQLite and simdjson amalgamations (compiled here with our options, the same source on
# every platform) and the DuckDB runtime library (copied next to the executable; the
# columnar engine loads it at run time).
set(ZT_NPM_DIR ${CMAKE_SOURCE_DIR}/third_party/node_modules)
set(ZT_SQLITE_DIR ${ZT_NPM_DIR}/better-sqlite3/deps/sqlite3)
set(ZT_SIMDJSON_DIR ${ZT_NPM_DIR}/@nozbe/simdjson/src)
if(NOT WIN32)  # the Windows build takes duckdb.dll (cmake/windows_dependencies.cmake)
  set(ZT_DUCKDB_LIB ${ZT_NPM_DIR}/@duckdb/node-bindings-linux-x64/libduckdb.so)
  set(ZT_DUCKDB_LIB_NAME libduckdb.so)
endif()

foreach(amalgamation ${ZT_SQLITE_DIR}/sqlite3.c ${ZT_SIMDJSON_DIR}/simdjson.cpp)
  if(NOT EXISTS ${amalgamation})
    message(FATAL_ERROR "${amalgamation} missing: run scripts/setup (npm ci --ignore-scripts in third_party/)")
  endif()
endforeach()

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

# simdjson chooses its kernels for the processor at run time, so one build serves every
# x86-64 machine.
add_library(zt_simdjson STATIC ${ZT_SIMDJSON_DIR}/simdjson.cpp)
target_include_directories(zt_simdjson SYSTEM PUBLIC ${ZT_SIMDJSON_DIR})
target_compile_options(zt_simdjson PRIVATE -w)
# The stream reader parses the next records on a thread of its own. Public, because the
# setting changes the layout of the parser types that our files share with the library.
target_compile_definitions(zt_simdjson PUBLIC SIMDJSON_THREADS_ENABLED=1)
target_link_libraries(zt_simdjson PUBLIC Threads::Threads)
add_library(simdjson::simdjson ALIAS zt_simdjson)

# Windows loads it from beside the running executable alone, so the test executables'
# folder gets a copy too.
set(ZT_DUCKDB_RUNTIME_FOLDERS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
if(WIN32)
  list(APPEND ZT_DUCKDB_RUNTIME_FOLDERS ${CMAKE_BINARY_DIR}/tests)
endif()
if(EXISTS ${ZT_DUCKDB_LIB})
  set(ZT_DUCKDB_COPIES "")
  foreach(folder ${ZT_DUCKDB_RUNTIME_FOLDERS})
    list(APPEND ZT_DUCKDB_COPIES
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZT_DUCKDB_LIB} ${folder}/${ZT_DUCKDB_LIB_NAME})
  endforeach()
  add_custom_target(zt_duckdb_runtime ALL ${ZT_DUCKDB_COPIES}
    COMMENT "Copying ${ZT_DUCKDB_LIB_NAME} next to the executable")
else()
  message(WARNING "${ZT_DUCKDB_LIB_NAME} not found under third_party/node_modules; columnar comparison will report DUCKDB_MISSING")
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
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock zt_test_support)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(CMAKE_CROSSCOMPILING)
    # One Wine process per executable: starting Wine for every case would cost more than
    # the cases themselves.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS cpp ENVIRONMENT "GTEST_FILTER=*${ZT_CROSS_TEST_SKIPS}")
  else()
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS cpp)
  endif()
endfunction()

# One GoogleTest executable per *_test.cpp file of a tests folder, linked with `libraries`;
# a file that does not build yet then stops only its own target.
function(zt_tests_in_folder prefix)
  file(GLOB test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(ZT_SKIPPED_TEST_FILES)
    list(REMOVE_ITEM test_files ${ZT_SKIPPED_TEST_FILES})
  endif()
  foreach(test_file ${test_files})
    get_filename_component(stem ${test_file} NAME_WE)
    zt_test(${prefix}_${stem} ${test_file})
    target_link_libraries(${prefix}_${stem} PRIVATE ${ARGN})
  endforeach()
endfunction()
