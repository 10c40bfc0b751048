# Helpers shared by every folder's CMakeLists.txt.
include(GoogleTest)

# With VEXEL_UNITY_BUILD each library and test program is compiled in batches
# of its sources, so the headers they share are read once per batch: a cold
# build takes far less processor time. A source that cannot share a batch
# stays alone: one whose file-local names would meet another's (a clash the
# compiler reports, or worse, a file-local overload of another parameter type
# that a call would silently pick), or that defines a macro or opens a
# namespace for the rest of its file. Both presets build this way, so the
# suite tests what the player runs.
# In a batch a source is an included file: a class it defines outside any
# namespace (a test's class, which derives from its fixture) may not hold or
# derive from a file-local type. Such types sit in an inline namespace named
# after their source (`inline namespace camera_tests`) rather than an
# anonymous one: as visible as before, but with no internal linkage.
set(VEXEL_UNITY_ALONE
  Classes/iPhone_GlesSupport.cpp
  External/shading/ShaderBuild.cpp
  PlatformDependent/iPhonePlayer/iPhoneVideo.cpp
  PlatformDependent/Plugins/MultiplayerPlugin.cpp
  PlatformDependent/Plugins/SocialPlugin.cpp
  PlatformDependent/Plugins/SundryPlugin.cpp
  Runtime/Animation/AnimationCurve.cpp
  Runtime/Animation/AnimationState.cpp
  Runtime/Audio/AudioSource.cpp
  Runtime/Audio/Kit/AudioKit.cpp
  Runtime/Dynamics/Rigidbody.cpp
  Runtime/Filters/Deformation/Skinning.cpp
  Runtime/GfxDevice/opengles/TexturesGLES.cpp
  Runtime/Graphics/RenderBufferManager.cpp
  Runtime/Graphics/RenderTexture.cpp
  Runtime/Graphics/Texture2D.cpp
  Runtime/Math/VertexKernels.cpp
  Runtime/Misc/CompressedFileStreamDiskCache.cpp
  Runtime/Misc/GameObjectUtility.cpp
  Runtime/Mono/MonoBehaviourSerialization_Array.cpp
  Runtime/Mono/MonoScript.cpp
  Runtime/Network/MasterServerInterface.cpp
  Runtime/Network/StatePacker.cpp
  Runtime/Scripting/LevelServices.cpp
  Runtime/Shaders/Shader.cpp
  tests/Animation/AnimationClipTests.cpp
  tests/Audio/AudioKitTests.cpp
  tests/Audio/AudioTests.cpp
  tests/Camera/HaloTests.cpp
  tests/Camera/ImageFilterTests.cpp
  tests/Dynamics/MeshColliderTests.cpp
  tests/Dynamics/PhysicsManagerTests.cpp
  tests/Dynamics/RigidbodyTests.cpp
  tests/Linux/HeadlessRenderTests.cpp
  tests/Managed/WWWBindingsTests.cpp
  tests/Mono/MonoBehaviourTransferTests.cpp
  tests/Network/MasterServerClientTests.cpp
  tests/Network/NetworkViewTests.cpp
  tests/Shaders/MaterialTests.cpp
  tests/shading/ShaderBuildTests.cpp
  tests/Tools/BitmapFontImporterTests.cpp
  tests/Tools/ContentRecipeTests.cpp
  Tools/DataBuilder/FontImporter.cpp
  Tools/DataBuilder/TextureImporter.cpp
)

function(_vexel_unity_settings name sources)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VEXEL_UNITY_BUILD})
  foreach(_s IN LISTS sources)
    get_filename_component(_abs "${_s}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH _rel "${PROJECT_SOURCE_DIR}" "${_abs}")
    if(_rel IN_LIST VEXEL_UNITY_ALONE)
      set_source_files_properties("${_abs}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# vexel_library(<target> [SOURCES ...] [DEPS ...])
# A static library of one source folder. Without SOURCES it takes every .cpp
# and .c of the folder (not subfolders). Includes are written from the
# repository root: #include "Runtime/BaseClasses/BaseObject.h".
function(vexel_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  endif()
  file(GLOB _headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(A_SOURCES)
    add_library(${name} STATIC ${A_SOURCES} ${_headers})
    _vexel_unity_settings(${name} "${A_SOURCES}")
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    # Under the sanitizers the engine is optimised for debugging rather than
    # at -O1: a third less compile time for the same checks (no fewer
    # accesses are instrumented), and the sanitized player ran its scenes
    # in the same processor time.
    if(VEXEL_SANITIZE)
      target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-Og>)
    endif()
  else()
    add_library(${name} INTERFACE ${_headers})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# What every test program is compiled with. Test code is compiled far more
# often than it runs long: unoptimised it builds in half the time under the
# sanitizers and a quarter less otherwise, while the engine it tests keeps its
# own level. _REENTRANT is what -pthread defines; the Mono-linked programs get
# it from Mono's flags, and all must agree to share one precompiled header.
#
# Under the sanitizers a test program's own code keeps the memory checks and
# the arithmetic ones, but not the null and alignment checks on every member
# access: they made a quarter of the sanitizer tree's build, and a test's own
# member accesses are on objects it made itself (a null one still stops the
# program). The engine keeps them all.
set(VEXEL_TEST_SANITIZE_OPTIONS "")
if(VEXEL_SANITIZE)
  set(VEXEL_TEST_SANITIZE_OPTIONS -fno-sanitize=null,alignment,nonnull-attribute,returns-nonnull-attribute)
endif()
function(_vexel_test_compile_settings name)
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-O0> ${VEXEL_TEST_SANITIZE_OPTIONS})
  target_compile_definitions(${name} PRIVATE _REENTRANT)
  if(VEXEL_CCACHE_PCH_LAUNCHER)
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${VEXEL_CCACHE_PCH_LAUNCHER}")
  endif()
endfunction()

# GoogleTest's header, precompiled once for every test program (parsing it
# took about a second of each test unit). A program never built: its
# precompiled header is what the test programs reuse.
function(_vexel_test_pch_target)
  set(_main "${PROJECT_BINARY_DIR}/vexel_test_pch.cpp")
  file(GENERATE OUTPUT "${_main}" CONTENT "int main() { return 0; }\n")
  add_executable(vexel_test_pch EXCLUDE_FROM_ALL "${_main}")
  target_link_libraries(vexel_test_pch PRIVATE GTest::gtest Threads::Threads)
  _vexel_test_compile_settings(vexel_test_pch)
  target_precompile_headers(vexel_test_pch PRIVATE <gtest/gtest.h>)
endfunction()

# vexel_test(<target> [SOURCES ...] [DEPS ...] [LABELS ...] [TIMEOUT <s>] [WHOLE])
# A GoogleTest program. Without SOURCES it takes every .cpp of the folder.
# Every test, and every program it starts, gets data and cache homes of its
# own below the build folder (XDG_DATA_HOME, XDG_CACHE_HOME): preferences,
# documents, caches and the GL driver's shader cache never reach the user's.
# A runtime folder of its own too (XDG_RUNTIME_DIR): without one the sound
# server's client library, which the mixing library loads as it starts even
# for a loopback device, makes a folder in /tmp and a link to it in the
# user's ~/.config. A test that sets its own homes keeps them. Set once the test's folder has
# been read, after the folder's own set_tests_properties (which replaces
# ENVIRONMENT).
function(add_test)
  # Each argument forwarded as it came: one holding a semicolon (a shell
  # command) stays one argument.
  set(_args "")
  math(EXPR _last "${ARGC} - 1")
  foreach(_i RANGE 0 ${_last})
    string(APPEND _args " [==[${ARGV${_i}}]==]")
  endforeach()
  cmake_language(EVAL CODE "_add_test(${_args})")
  if(ARGV0 STREQUAL "NAME")
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _vexel_test_homes [[${ARGV1}]])")
  endif()
endfunction()
function(_vexel_test_homes name)
  set(_home "${CMAKE_CURRENT_BINARY_DIR}/homes/${name}")
  set_property(TEST "${name}" APPEND PROPERTY ENVIRONMENT "XDG_DATA_HOME=${_home}/data" "XDG_CACHE_HOME=${_home}/cache"
    "XDG_RUNTIME_DIR=${_home}/runtime")
  if(DEFINED VEXEL_TEST_COST_${name})
    set_property(TEST "${name}" PROPERTY COST ${VEXEL_TEST_COST_${name}})
  endif()
endfunction()

# The dearest entries' seconds on two idle cores. ctest starts the dearest
# first, but knows their times only from an earlier run of the same tree: on
# CI's fresh clone it went in the order of registration, and an entry of a
# minute and a half started among the last kept one core busy while the
# other had nothing left to run. A new entry of more than ~20 s belongs here.
foreach(_cost IN ITEMS
    game_frame_sweep_sample=93 game_race_end_sweep_sample=86 game_title_tips_whole=71
    game_levels_alone=56 test_GameQuestionBox_Escape=49 test_GameQuestionBox_Return=45
    test_GameQuestionBox_space=40 test_GameQuestionBox_close=36 test_GameQuestionBox_signal=32
    game_demo=42 newcomer_mistakes_named=36 game_retry_races=34 game_play_tour=25
    game_full_data_home=24 game_files_table_sample=30 game_level_failures_sample=18 game_level_removal_sample=45
    readme_own_content_with_a_script=13 tools_answer_help=10 test_PlayerXWait=25
    # Test suites, each one entry (their cases run one after another).
    WindowContextTest.*=68 AssemblyDamage.*=15
    # The sanitizer run's dearest (its times, a third of those on a loaded
    # machine): nothing else fills its cores while one ends alone.
    test_PlayerDisplayLoss=95 test_PlayerDisplaySilence=43 test_GUIChecks=38
    test_PlayerExits=40 scene_TweenSweep=35 scene_KitSweep=20 test_SpriteChecks=18)
  string(REPLACE "=" ";" _cost "${_cost}")
  list(GET _cost 0 _name)
  list(GET _cost 1 _seconds)
  set(VEXEL_TEST_COST_${_name} ${_seconds})
  # A test suite's entry (<Suite>.*) is registered when ctest runs: its time
  # goes to the list the registration reads.
  if(_name MATCHES "\\.\\*$")
    list(APPEND VEXEL_SUITE_COSTS "${_name}=${_seconds}")
  endif()
endforeach()

# Each test suite becomes its own ctest entry (<Suite>.*, its cases in one
# process) so `ctest -j` spreads them over the cores; a start per case was
# most of what a case cost, five times over under the sanitizers. WHOLE
# registers the program as one entry instead (for programs that may start a
# process-wide runtime only once). LABELS "core" puts the program into the
# sanitizer run. TIMEOUT bounds each case in seconds.
function(vexel_test name)
  cmake_parse_arguments(A "WHOLE" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  add_executable(${name} ${A_SOURCES})
  _vexel_unity_settings(${name} "${A_SOURCES}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  _vexel_test_compile_settings(${name})
  target_precompile_headers(${name} REUSE_FROM vexel_test_pch)
  if(NOT "main" IN_LIST A_LABELS)
    target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} Threads::Threads)
  # A test program is linked once per change and run for seconds: the
  # linker's merging of equal strings (a quarter of a link) is not worth it.
  if(VEXEL_LLD)
    target_link_options(${name} PRIVATE -Wl,-O0)
  endif()
  set(_labels ${A_LABELS})
  list(REMOVE_ITEM _labels main)
  if("mono" IN_LIST A_LABELS)
    # Script-side programs run under the sanitizers too, with the options
    # the managed runtime needs (tests/Support/ManagedSanitizerOptions.cpp).
    list(APPEND _labels mono-sanitized)
    add_dependencies(vexel_mono_tests ${name})
    if(VEXEL_SANITIZE)
      target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/Support/ManagedSanitizerOptions.cpp)
    endif()
  endif()
  if(A_WHOLE)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "${_labels}")
    if(A_TIMEOUT)
      set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
    endif()
  else()
    # One entry per test suite (cmake/GTestSuites.cmake), listed when ctest
    # runs from the program as last built.
    set(_bin "${CMAKE_CURRENT_BINARY_DIR}")
    set(_list "${_bin}/${name}_suites.cmake")
    file(GENERATE OUTPUT "${_bin}/${name}_suites_include.cmake" CONTENT
"if(EXISTS [==[$<TARGET_FILE:${name}>]==])
  if(NOT EXISTS [==[${_list}]==] OR
     NOT [==[${_list}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${name}>]==] OR
     NOT [==[${_list}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/GTestSuites.cmake]==])
    vexel_gtest_suites(EXE [==[$<TARGET_FILE:${name}>]==] DIR [==[${_bin}]==] OUT [==[${_list}]==]
      CMAKE [==[${CMAKE_COMMAND}]==] LABELS [==[${_labels}]==] TIMEOUT [==[${A_TIMEOUT}]==]
      COSTS [==[${VEXEL_SUITE_COSTS}]==]
      ENVIRONMENT [==[XDG_DATA_HOME=${_bin}/homes/${name}/data;XDG_CACHE_HOME=${_bin}/homes/${name}/cache;XDG_RUNTIME_DIR=${_bin}/homes/${name}/runtime]==])
  endif()
  include([==[${_list}]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_bin}/${name}_suites_include.cmake")
  endif()
  if("core" IN_LIST A_LABELS)
    add_dependencies(vexel_core_tests ${name})
  endif()
endfunction()

# vexel_player_test_data(<target> OUT <folder> CONTENT <dir> SCRIPTS <dir> ASSEMBLY <file.dll>
#                        [CONTENT_GLOB <pattern>] [EXTRA_SOURCES <.cs...>]
#                        [REFERENCES <dll...>] [MANAGED_FILES <file...>] [DEPENDS <targets...>]
#                        [BUILDER <program>] COMMENT <text>)
# A player data folder the data builder makes from CONTENT, with the engine's
# assembly and one of its own (ASSEMBLY, from the .cs files of SCRIPTS and
# EXTRA_SOURCES) in its Managed folder, as the player looks for them.
# REFERENCES are further assemblies the scripts build against; they are
# copied into the Managed folder too (DEPENDS names the targets making them),
# as are MANAGED_FILES (symbol files, assemblies nothing compiles against).
# <target> builds it; the assembly's target is <target>_scripts. BUILDER is
# another data builder than this tree's vexel-data (a path).
function(vexel_player_test_data name)
  cmake_parse_arguments(A "" "OUT;CONTENT;SCRIPTS;ASSEMBLY;CONTENT_GLOB;COMMENT;BUILDER" "EXTRA_SOURCES;REFERENCES;MANAGED_FILES;DEPENDS;CONTENT_DEPENDS" ${ARGN})
  if(NOT A_BUILDER)
    set(A_BUILDER vexel-data)
  endif()
  if(NOT A_CONTENT_GLOB)
    set(A_CONTENT_GLOB "*")
  endif()
  get_filename_component(_display "${A_CONTENT}" NAME)
  file(GLOB _scripts CONFIGURE_DEPENDS "${A_SCRIPTS}/*.cs")
  file(GLOB _content CONFIGURE_DEPENDS "${A_CONTENT}/${A_CONTENT_GLOB}")
  set(_dll "${A_OUT}/Managed/${A_ASSEMBLY}")
  vexel_managed_assembly(${name}_scripts OUTPUT "${_dll}"
    SOURCES ${_scripts} ${A_EXTRA_SOURCES} REFERENCES "${VEXEL_ENGINE_DLL}" ${A_REFERENCES}
    DEPENDS vexel_managed_engine ${A_DEPENDS})
  set(_copies)
  foreach(r IN LISTS A_REFERENCES A_MANAGED_FILES)
    list(APPEND _copies COMMAND ${CMAKE_COMMAND} -E copy "${r}" "${A_OUT}/Managed/")
  endforeach()
  add_custom_command(
    OUTPUT "${A_OUT}/mainData"
    COMMAND ${CMAKE_COMMAND} -E copy "${VEXEL_ENGINE_DLL}" "${A_OUT}/Managed/VexelEngine.dll"
    COMMAND ${CMAKE_COMMAND} -E copy "${VEXEL_RAW_DLL}" "${A_OUT}/Managed/VexelRaw.dll"
    ${_copies}
    COMMAND ${A_BUILDER} build --content "${A_CONTENT}" --display-dir ${_display} --out "${A_OUT}"
            --import-root "${PROJECT_SOURCE_DIR}"
    DEPENDS ${A_BUILDER} ${name}_scripts "${VEXEL_ENGINE_DLL}" "${VEXEL_RAW_DLL}" "${_dll}" ${A_REFERENCES} ${A_MANAGED_FILES} ${_content} ${A_CONTENT_DEPENDS}
    COMMENT "${A_COMMENT}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS "${A_OUT}/mainData")
  add_dependencies(${name} vexel_managed_raw)
endfunction()

# vexel_sanitized_player_test(<test> [<target>...])
# In the sanitizer build, a test that runs the real player joins the sanitizer
# run (label player-sanitized); <target>s are what it needs built besides the
# player (its data folders), built by the sanitizer build preset's
# vexel_player_checks.
function(vexel_sanitized_player_test test)
  if(VEXEL_SANITIZE)
    set_property(TEST ${test} APPEND PROPERTY LABELS player-sanitized)
    add_dependencies(vexel_player_checks vexel-player ${ARGN})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/SceneCheck.cmake)
