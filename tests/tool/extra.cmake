# The tool's tests run orvix.exe, and read pictures out of a resource-only library.
add_dependencies(tool_tests orvix_cli)
# The version test reads the binaries' version resources; the command-line test asks shell32.
target_link_libraries(tool_tests PRIVATE version shell32)
add_library(tool_pictures SHARED ${CMAKE_CURRENT_SOURCE_DIR}/tool/library/pictures.rc)
set_target_properties(tool_pictures PROPERTIES PREFIX "" LINKER_LANGUAGE C)
target_link_options(tool_pictures PRIVATE -nostdlib -Wl,--entry=0)
add_dependencies(tool_tests tool_pictures)
add_test(NAME tool.NoEngine.ExitCodeFourAndTheMessageOnStandardError
         COMMAND ${CMAKE_COMMAND} -DRUNNER=${CMAKE_SOURCE_DIR}/scripts/wine-run.sh
                 -DTOOL=$<TARGET_FILE:orvix_cli> -DSOURCE=${fixtures_win}\\letter_f.png
                 -DDESTINATION=Z:${CMAKE_BINARY_DIR}/never_written.png
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tool/no_engine.cmake)
set_tests_properties(tool.NoEngine.ExitCodeFourAndTheMessageOnStandardError PROPERTIES LABELS tool)

# A worker's object that cannot bind the engine: orvix.exe in a folder of its own beside a
# stand-in engine that binds once (see tool/binds_once/engine.cpp).
file(READ ${CMAKE_SOURCE_DIR}/core/engine_entries.h entries)
string(REGEX MATCHALL "X\\(([A-Za-z0-9]+)\\)" entries "${entries}")
string(REGEX REPLACE "X\\(([A-Za-z0-9]+)\\)" "\\1" entries "${entries}")
list(REMOVE_ITEM entries GdiplusStartup GdiplusShutdown GdipResetWorldTransform)
set(traps "extern \"C\" [[noreturn]] void StandinTrap();\n")
foreach(name ${entries})
  string(APPEND traps "extern \"C\" __declspec(dllexport) void ${name}() { StandinTrap(); }\n")
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/traps_binds_once.cpp "${traps}")
set(binds_once ${CMAKE_BINARY_DIR}/bin/binds_once)
add_library(standin_binds_once SHARED ${CMAKE_SOURCE_DIR}/tests/standin_engine/standin_engine.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tool/binds_once/engine.cpp
            ${CMAKE_CURRENT_BINARY_DIR}/traps_binds_once.cpp)
add_library(standin_once SHARED ${CMAKE_CURRENT_SOURCE_DIR}/tool/binds_once/once.cpp)
foreach(target standin_binds_once standin_once)
  target_link_options(${target} PRIVATE -Wl,--kill-at)
  set_target_properties(${target} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${binds_once})
endforeach()
set_target_properties(standin_binds_once PROPERTIES OUTPUT_NAME gdiplus)
set_target_properties(standin_once PROPERTIES OUTPUT_NAME once)
add_custom_target(tool_binds_once ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:orvix_cli> $<TARGET_FILE:orvix>
          $<TARGET_FILE:hostrt> ${binds_once}
  DEPENDS orvix_cli orvix hostrt standin_binds_once standin_once)
add_dependencies(tool_tests tool_binds_once)
add_test(NAME tool.WorkerEngine.AWorkerThatCannotBindTheEngineIsExitCodeFour
         COMMAND ${CMAKE_COMMAND} -DRUNNER=${CMAKE_SOURCE_DIR}/scripts/wine-run.sh
                 -DTOOL=${binds_once}/orvix.exe
                 -DFIXTURE=${CMAKE_CURRENT_SOURCE_DIR}/fixtures/letter_f.png
                 -DWORK=${CMAKE_BINARY_DIR}/worker-engine-test
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tool/worker_engine.cmake)
set_tests_properties(tool.WorkerEngine.AWorkerThatCannotBindTheEngineIsExitCodeFour
                     PROPERTIES LABELS tool)

# A recursive batch over folders with links, which are made on the Linux side.
add_test(NAME tool.Links.ARecursiveBatchFollowsNoLink
         COMMAND ${CMAKE_COMMAND} -DRUNNER=${CMAKE_SOURCE_DIR}/scripts/wine-run.sh
                 -DTOOL=$<TARGET_FILE:orvix_cli> -DFIXTURE=${CMAKE_CURRENT_SOURCE_DIR}/fixtures/letter_f.png
                 -DWORK=${CMAKE_BINARY_DIR}/links-test
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tool/links.cmake)
set_tests_properties(tool.Links.ARecursiveBatchFollowsNoLink PROPERTIES LABELS tool)

# The launcher, scripts/orvix, from bash.
add_test(NAME tool.Launcher.RunsTheToolOnLinuxPaths
         COMMAND ${CMAKE_COMMAND} -DLAUNCHER=${CMAKE_SOURCE_DIR}/scripts/orvix
                 -DBUILD=${CMAKE_BINARY_DIR} -DFIXTURE=${CMAKE_CURRENT_SOURCE_DIR}/fixtures/letter_f.png
                 -DWORK=${CMAKE_BINARY_DIR}/launcher-test
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/tool/launcher.cmake)
set_tests_properties(tool.Launcher.RunsTheToolOnLinuxPaths PROPERTIES LABELS tool)

# The tool without its manifest: it runs in the system's own ANSI code page, to show how a name
# outside that code page is refused.
file(GLOB tool_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/orvix_cli/*.cpp)
add_executable(orvix_without_manifest ${tool_sources})
target_include_directories(orvix_without_manifest PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(orvix_without_manifest PRIVATE orvix hostrt user32)
add_dependencies(tool_tests orvix_without_manifest)
