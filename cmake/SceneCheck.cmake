# vexel_scene_check(<Name> FRAMES <n> [INPUT <file>] [GOLDEN <frame> <png>...]
#                   [REFERENCES <dll...>] [SOURCES <.cs...>] [REPEAT] [RESTART]
#                   [STEP <seconds>] [SIZE <w>x<h>] [LOCK <file>]
#                   [EXPECT_FAILURE <reason>] [CONTENT <dir> CONTENT_DEPENDS <file...>])
# A test level that checks itself in the real player. The folder <Name>/
# beside the calling CMakeLists.txt holds the level's content (mainData.json
# and further .json files, as vexel-data reads them) and its C# scripts,
# which are compiled with tests/Support/SceneCheck.cs into
# "Assembly-Scene.dll" (the name mainData.json gives its MonoManager and
# scripts). REFERENCES are further assemblies the scripts use, by file name
# in the build's Managed folder ("Assembly-Plugins.dll", "Assembly-Game.dll")
# or by path; they are copied into the scene's data. SOURCES are further C#
# files compiled into the scene's assembly, for scripts scenes share. One ctest entry,
# scene_<Name>, runs tests/Support/scene_check.sh on it: headless, under a
# fixed step, for <n> frames, replaying INPUT when given and comparing
# frame <frame> with the golden <png> when given (several pairs compare
# several frames). REPEAT runs it twice and
# requires the same output both times. RESTART runs it a second time on the
# preferences the first run left (the player sees VEXEL_SCENE_RUN=1, then 2);
# every run otherwise starts with an empty preferences store. STEP gives another
# fixed step than 1/60 s (a slow frame rate). SIZE another screen size than
# 480 x 320 (layouts made for a phone's screen). LOCK holds an exclusive lock
# on <file> for the run: a resource of the machine, such as a fixed port, that
# other checkouts' test runs share. EXPECT_FAILURE turns the
# test round (the runner's own tests): it passes only when the runner fails
# with a reason containing <reason>.
# CONTENT takes the level's .json files from another folder than <Name>/
# (one the build writes: CONTENT_DEPENDS are the files it writes there).
function(vexel_scene_check name)
  cmake_parse_arguments(A "REPEAT;RESTART" "FRAMES;INPUT;EXPECT_FAILURE;STEP;SIZE;LOCK;CONTENT" "GOLDEN;REFERENCES;SOURCES;CONTENT_DEPENDS" ${ARGN})
  if(NOT A_FRAMES)
    message(FATAL_ERROR "vexel_scene_check(${name}): FRAMES is required")
  endif()
  set(_source "${CMAKE_CURRENT_SOURCE_DIR}/${name}")
  # The data folder is named Data so that the player finds the built-in
  # resources beside it, as in a real bundle.
  set(_bundle "${CMAKE_CURRENT_BINARY_DIR}/scenes/${name}")
  set(_data "${_bundle}/Data")
  set(_refs)
  set(_ref_targets)
  foreach(r IN LISTS A_REFERENCES)
    if(IS_ABSOLUTE "${r}")
      list(APPEND _refs "${r}")
    else()
      list(APPEND _refs "${VEXEL_MANAGED_DIR}/${r}")
      if(r STREQUAL "Assembly-Plugins.dll")
        list(APPEND _ref_targets vexel_managed_plugins)
      elseif(r STREQUAL "Assembly-Game.dll")
        list(APPEND _ref_targets vexel_managed_game)
      endif()
    endif()
  endforeach()
  set(_sources)
  foreach(s IN LISTS A_SOURCES)
    get_filename_component(_s "${s}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND _sources "${_s}")
  endforeach()
  # A level written by the build (CONTENT: its folder, CONTENT_DEPENDS: the
  # files written) instead of the scene folder's own.
  set(_content_dir "${_source}")
  if(A_CONTENT)
    set(_content_dir "${A_CONTENT}")
  endif()
  # VEXEL_SCENE_DATA_BUILDER (a cache variable test.sh gives the sanitizer
  # tree) builds the scenes' data with the default tree's data builder: the
  # data are the same, and the sanitized builder took four times the
  # processor time over a hundred scenes of level text. It still builds the
  # game's data (every importer) and the other test data folders.
  set(_builder)
  if(VEXEL_SCENE_DATA_BUILDER)
    set(_builder BUILDER "${VEXEL_SCENE_DATA_BUILDER}")
  endif()
  vexel_player_test_data(scene_${name}_data OUT "${_data}" CONTENT "${_content_dir}" SCRIPTS "${_source}"
    ASSEMBLY Assembly-Scene.dll CONTENT_GLOB "*.json" ${_builder}
    EXTRA_SOURCES "${PROJECT_SOURCE_DIR}/tests/Support/SceneCheck.cs" ${_sources}
    REFERENCES ${_refs} DEPENDS ${_ref_targets} CONTENT_DEPENDS ${A_CONTENT_DEPENDS}
    COMMENT "Building scene ${name}")
  set(_builtin "${_data}/vexel default resources")
  add_custom_command(
    OUTPUT "${_builtin}"
    COMMAND ${CMAKE_COMMAND} -E copy "${VEXEL_DATA_DIR}/vexel default resources" "${_builtin}"
    DEPENDS vexel_data "${VEXEL_DATA_DIR}/vexel default resources"
    COMMENT "Copying the built-in resources into scene ${name}"
    VERBATIM)
  add_custom_target(scene_${name}_builtin ALL DEPENDS "${_builtin}")
  add_dependencies(scene_${name}_data vexel-player vexel_png_compare)

  set(_args --player $<TARGET_FILE:vexel-player> --data "${_data}" --frames ${A_FRAMES}
            --scratch "${_bundle}/run" --name ${name})
  if(A_INPUT)
    get_filename_component(_input "${A_INPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND _args --input "${_input}")
  endif()
  if(A_GOLDEN)
    list(LENGTH A_GOLDEN _golden_count)
    math(EXPR _golden_odd "${_golden_count} % 2")
    if(_golden_odd)
      message(FATAL_ERROR "vexel_scene_check(${name}): GOLDEN takes pairs of a frame and a picture")
    endif()
    math(EXPR _golden_last "${_golden_count} - 1")
    foreach(_i RANGE 0 ${_golden_last} 2)
      math(EXPR _j "${_i} + 1")
      list(GET A_GOLDEN ${_i} _frame)
      list(GET A_GOLDEN ${_j} _png)
      get_filename_component(_png "${_png}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      list(APPEND _args --golden ${_frame} "${_png}")
    endforeach()
    list(APPEND _args --compare $<TARGET_FILE:vexel_png_compare>)
  endif()
  if(A_REPEAT)
    list(APPEND _args --repeat)
  endif()
  if(A_STEP)
    list(APPEND _args --step ${A_STEP})
  endif()
  if(A_SIZE)
    list(APPEND _args --size ${A_SIZE})
  endif()
  if(A_LOCK)
    list(APPEND _args --lock "${A_LOCK}")
  endif()
  if(A_RESTART)
    list(APPEND _args --restart)
  endif()
  if(A_EXPECT_FAILURE)
    list(APPEND _args --expect-failure "${A_EXPECT_FAILURE}")
  endif()
  add_test(NAME scene_${name} COMMAND "${PROJECT_SOURCE_DIR}/tests/Support/scene_check.sh" ${_args})
  set_tests_properties(scene_${name} PROPERTIES LABELS "gl;mono" ENVIRONMENT "LP_NATIVE_VECTOR_WIDTH=128")
  vexel_sanitized_player_test(scene_${name} scene_${name}_data scene_${name}_builtin)
endfunction()
