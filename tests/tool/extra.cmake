# The tool's tests run orvix.exe, and read pictures out of a resource-only library.
add_dependencies(tool_tests orvix_cli)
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
target_link_libraries(orvix_without_manifest PRIVATE orvix hostrt user32 shell32)
add_dependencies(tool_tests orvix_without_manifest)
