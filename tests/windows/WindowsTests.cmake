# The tests of a Windows cross build, run under Wine through ctest (CMAKE_CROSSCOMPILING_EMULATOR): the
# ones that need no window (drawing primitives, scene, button look, the reference frame away from its text)
# and the presenter under SDL's offscreen driver; then the zip itself, checked from the build machine.
# Included by tests/CMakeLists.txt in place of the native suite.
set(LUMIVANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source (Debian's googletest package)")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${LUMIVANE_GOOGLETEST_SOURCE} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# Their labels (tests/CMakeLists.txt holds the rules for the names shared with Linux): every test here is
# the Windows build's; the zip's runs draw into an X server through Wine, under openbox in one row.
lumivane_label_rule(".*" windows)
lumivane_label_rule("^Windows[.](ZipHolds|FailedStartUp|Help)" unit)
lumivane_label_rule("^Windows[.]ZipRunsUnderWine[.]" e2e x11)
lumivane_label_rule("^Windows[.]ZipRunsUnderWine[.]openbox$" openbox)

# Every test program runs through Wine with a prefix and TMPDIR of this build's own.
set(LUMIVANE_WINE_DIR ${CMAKE_CURRENT_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-run.sh ${LUMIVANE_WINE_DIR})

add_library(lumivane_windows_test_support STATIC ${PROJECT_SOURCE_DIR}/harness/Faults.cpp windows/main.cpp)
target_include_directories(lumivane_windows_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lumivane_windows_test_support PUBLIC lumivane_core GTest::gtest PRIVATE lumivane_warnings)
target_compile_definitions(lumivane_windows_test_support PUBLIC
  LUMIVANE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
  LUMIVANE_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}/output")

# Test names as on Linux; discovered when ctest runs, since listing them means running them under Wine.
function(lumivane_windows_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILTER" "")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE lumivane_windows_test_support lumivane_warnings)
  target_link_options(${name} PRIVATE ${LUMIVANE_WRAP_FLAGS})
  set(filter)
  if(arg_FILTER)
    set(filter TEST_FILTER ${arg_FILTER})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${filter})
  lumivane_labelled_program(${name})
endfunction()

lumivane_windows_test(drawing_test DrawingPrimitivesTest.cpp)
lumivane_windows_test(scene_test SceneTest.cpp)
lumivane_windows_test(button_look_test ButtonLookTest.cpp)
# The whole-frame comparison holds only where "Sans" is DejaVu Sans drawn by FreeType, as in the reference;
# Windows draws its own font through GDI, so only the frame away from the text is compared.
lumivane_windows_test(reference_frame_test ReferenceFrameTest.cpp FILTER -ReferenceFrame.WholeFrame*)
lumivane_windows_test(renderer_test RendererTest.cpp)

find_program(LUMIVANE_BASH bash REQUIRED)
set(LUMIVANE_WINDOWS_ZIP ${PROJECT_BINARY_DIR}/../lumivane-${PROJECT_VERSION}-windows-x86_64.zip)
add_test(NAME Windows.ZipHoldsWhatItNeedsAndImportsOnlyWindowsDlls
         COMMAND ${LUMIVANE_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/windows/ZipContentsTest.sh ${LUMIVANE_WINDOWS_ZIP}
                 ${PROJECT_SOURCE_DIR})
# Each run waits, before it starts the program, until a Windows program is told the X screen's own size.
add_executable(screen_size windows/ScreenSize.cpp)
target_link_libraries(screen_size PRIVATE lumivane_warnings)
foreach(desktop none openbox dpi laptop ownframe)
  add_test(NAME Windows.ZipRunsUnderWine.${desktop}
           COMMAND ${LUMIVANE_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/windows/WineRunTest.sh ${LUMIVANE_WINDOWS_ZIP}
                   ${CMAKE_CURRENT_SOURCE_DIR}/data/frame-800x600-t0.png ${desktop} $<TARGET_FILE:screen_size>)
endforeach()
# What a screen reader would ask the window, through Active Accessibility: a small client written for the
# test, and the zip's program under Wine.
add_executable(accessible_client windows/AccessibleClient.cpp)
target_link_libraries(accessible_client PRIVATE oleacc ole32 oleaut32 lumivane_warnings)
add_test(NAME Windows.ZipRunsUnderWine.accessible
         COMMAND ${LUMIVANE_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/windows/WineRunTest.sh ${LUMIVANE_WINDOWS_ZIP}
                 ${CMAKE_CURRENT_SOURCE_DIR}/data/frame-800x600-t0.png accessible $<TARGET_FILE:screen_size>
                 $<TARGET_FILE:accessible_client>)
add_test(NAME Windows.FailedStartUpPrintsTwoLinesAndExitsOne
         COMMAND ${LUMIVANE_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/windows/StartUpFailureTest.sh
                 ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-run.sh ${LUMIVANE_WINE_DIR} $<TARGET_FILE:lumivane>)
add_test(NAME Windows.HelpNamesTheDriversOfWindows
         COMMAND ${LUMIVANE_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/windows/HelpTest.sh
                 ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine-run.sh ${LUMIVANE_WINE_DIR} $<TARGET_FILE:lumivane>)
