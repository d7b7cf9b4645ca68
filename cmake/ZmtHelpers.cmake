# Small helpers shared by the folders' CMakeLists.

find_package(GTest REQUIRED)
include(GoogleTest)

# zmt_add_test(NAME SOURCES... LIBS ... [LABELS ...])
# One gtest executable registered with CTest. Label "threads" marks tests that start
# threads: those also run under ThreadSanitizer.
function(zmt_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(ZMT_SANITIZE STREQUAL "address")
        # The leak check's suppressions and full allocation stacks (see the file).
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/SanitizerDefaults.cpp)
        target_compile_definitions(${name} PRIVATE
            ZMT_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/scripts/lsan.supp")
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    # Every test finds the programs through ZMT_BIN_DIR and runs the UI without a display.
    # (One variable per property: a list would not survive test discovery.)
    set(props ENVIRONMENT "ZMT_BIN_DIR=${ZMT_BIN_DIR}"
              ENVIRONMENT_MODIFICATION "SDL_VIDEODRIVER=set:offscreen")
    if(T_LABELS)
        list(APPEND props LABELS "${T_LABELS}")
    endif()
    target_compile_definitions(${name} PRIVATE ZMT_BIN_DIR="${ZMT_BIN_DIR}")
    gtest_discover_tests(${name} PROPERTIES ${props} DISCOVERY_TIMEOUT 60)
endfunction()

# zmt_add_fuzzer(NAME SOURCES... LIBS ...): a libFuzzer target, built only with ZMT_FUZZ.
function(zmt_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT ZMT_FUZZ)
        return()
    endif()
    add_executable(${name} ${F_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
