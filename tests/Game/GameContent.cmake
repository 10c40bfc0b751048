# Level failures x the screens that load a level, a sample (each screen and
# each failure at least once; the whole table: level_failures_check.py --all): the
# game goes back to the screen it left with a notice and a press there leads
# on, or, without its menu, says so and ends; never a screen that takes no
# press.
add_test(NAME game_level_failures_sample
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/level_failures_check.py
          --player $<TARGET_FILE:vexel-player> --data ${VEXEL_DATA_DIR} --jobs 3 --out ${CMAKE_CURRENT_BINARY_DIR}/level_failures)
set_tests_properties(game_level_failures_sample PROPERTIES LABELS "gl;mono" TIMEOUT 600 ENVIRONMENT "LP_NATIVE_VECTOR_WIDTH=128"
  PASS_REGULAR_EXPRESSION "level failures: [0-9]+ passed, 0 failed")
# Level files taken away or damaged while the game runs, a sample of the
# table (tools/level_removal_table.py without --sample runs it whole): RETRY
# on the results of a race whose level is gone goes back to the menu, and
# with the loading level gone in a race or at the vehicle selection, or the
# race and the menu gone on the results, the game says it cannot go on,
# once, and ends with status 1, the presses under its notice starting
# nothing; a first start whose tutorial is cut goes on to the race and shows
# the tutorial at the next start; never a screen that takes no press, never
# the start level's set-up again. Not in
# the sanitizer run: what it drives is the game's scripts, and the engine
# code it reaches has its own tests there (test_Levels).
if(NOT VEXEL_SANITIZE)
  add_test(NAME game_level_removal_sample
    COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/level_removal_table.py --sample
            --player $<TARGET_FILE:vexel-player> --data ${VEXEL_DATA_DIR} --jobs 3 --out ${CMAKE_CURRENT_BINARY_DIR}/level_removal)
  set_tests_properties(game_level_removal_sample PROPERTIES LABELS "gl;mono" TIMEOUT 600 ENVIRONMENT "LP_NATIVE_VECTOR_WIDTH=128"
    PASS_REGULAR_EXPRESSION "level removal: [0-9]+ passed, 0 failed")
endif()

# The game's content holds every name its constants look up, each constant
# classified by kind; the same content without the obstacle tag, a text key,
# a registered achievement and a vehicle's leaderboard fails naming each, and
# so do a new constant of no kind and one naming a text key the content lacks.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(_game_names ${PROJECT_SOURCE_DIR}/Managed/Game/GameConstants.cs ${PROJECT_SOURCE_DIR}/Managed/Plugins/LevelLoad/LevelLoadTexts.cs)
add_test(NAME game_content_names
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/names_check.py ${PROJECT_SOURCE_DIR}/Content ${_game_names})
add_test(NAME game_content_names_missing
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/names_check.py ${PROJECT_SOURCE_DIR}/Content
          --without tag:Obstacle --without "text key:race.title.speed"
          --without "registered achievement:achievement.orbs" --without leaderboard:vehicle2
          ${_game_names} ${CMAKE_CURRENT_SOURCE_DIR}/NamesMissing/NewConstants.cs)
set_tests_properties(game_content_names PROPERTIES LABELS data)
set_tests_properties(game_content_names_missing PROPERTIES LABELS data
  PASS_REGULAR_EXPRESSION "no tag \"Obstacle\" \\(GameConstants.ObstacleTag\\).*no text key \"race.title.speed\" \\(GameConstants.RaceTitleKey2\\).*GameConstants.ShinyNewThing is not classified.*no text key \"shiny.title\" \\(GameConstants.ShinyTitleKey\\).*no registered achievement \"achievement.orbs\" \\(GameConstants.StartupAchievements\\).*no leaderboard \"vehicle2\" \\(GameConstants.VehicleIdentifiers\\).*6 missing")

# The results' labels and the statistics screen's name a best alike.
add_test(NAME game_results_labels
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/results_labels_check.py ${PROJECT_SOURCE_DIR}/Content/Text/en.txt)
set_tests_properties(game_results_labels PROPERTIES LABELS data PASS_REGULAR_EXPRESSION "results labels: passed")

# The recorded demo from the game's own data folder on fresh preferences:
# start-up, the menu, vehicle 1, the first start's tutorial, a race steered
# into a wall, the results, back to the menu; pictures and preference values
# against golden/demo, run twice, the second with every fsync noted and
# slowed (tests/Support/fsync_shim.c; not under the sanitizers, which play
# it once): no save of the game waits for the disk on the main thread.
if(NOT VEXEL_SANITIZE)
  set(_fsync_shim $<TARGET_FILE:vexel_fsync_shim>)
  set(_demo_runs 2)
else()
  set(_fsync_shim "")
  set(_demo_runs 1)
endif()
add_test(NAME game_demo
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/demo_check.sh $<TARGET_FILE:vexel-player> ${VEXEL_DATA_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/demo "${_fsync_shim}" ${_demo_runs})
set_tests_properties(game_demo PROPERTIES LABELS "gl;mono" PASS_REGULAR_EXPRESSION "demo: passed")
vexel_sanitized_player_test(game_demo vexel_data vexel_png_compare)

# The demo's race saved into a full data home: the stored files kept, the
# player told once, the progress saved once space is free (root only).
add_test(NAME game_full_data_home
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/full_data_home_check.sh $<TARGET_FILE:vexel-player> ${VEXEL_DATA_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/full_data_home)
set_tests_properties(game_full_data_home PROPERTIES LABELS "gl;mono" PASS_REGULAR_EXPRESSION "full data home: passed")

# Each level alone, as the first level, 120 headless frames without an error
# or an exception.
add_test(NAME game_levels_alone
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/levels_alone.sh $<TARGET_FILE:vexel-player> $<TARGET_FILE:vexel-data>
          ${VEXEL_DATA_DIR} ${PROJECT_SOURCE_DIR}/Content ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/levels_alone)
set_tests_properties(game_levels_alone PROPERTIES LABELS "gl;mono" PASS_REGULAR_EXPRESSION "levels alone: [0-9]+ levels passed")

# The title's four tips read whole (no stroke of the pixel font lost) at
# each documented window size.
add_test(NAME game_title_tips_whole
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tips_whole_check.py $<TARGET_FILE:vexel-player> ${VEXEL_DATA_DIR}
          ${PROJECT_SOURCE_DIR}/Content ${CMAKE_CURRENT_BINARY_DIR}/title_tips)
set_tests_properties(game_title_tips_whole PROPERTIES LABELS "gl;mono" ENVIRONMENT "LP_NATIVE_VECTOR_WIDTH=128"
  PASS_REGULAR_EXPRESSION "tips whole: 4 tips at 3 sizes")

# The game's trace (VEXEL_GAME_TRACE) is a new file each run: a file left
# by an earlier run is replaced, not added to.
add_test(NAME game_trace_replaces_an_old_file
  COMMAND sh -c "printf 'an earlier run\\n' >\"$2\" && VEXEL_GAME_TRACE=\"$2\" \"$0\" --data \"$1\" --headless --frames 80 --fixed-step 0.05 >/dev/null 2>&1 && grep -q 'enter menu' \"$2\" && ! grep -q 'an earlier run' \"$2\" && echo replaced || cat \"$2\""
          $<TARGET_FILE:vexel-player> ${VEXEL_DATA_DIR} ${CMAKE_CURRENT_BINARY_DIR}/game_trace.txt)
set_tests_properties(game_trace_replaces_an_old_file PROPERTIES LABELS "gl;mono" ENVIRONMENT "LP_NATIVE_VECTOR_WIDTH=128"
  PASS_REGULAR_EXPRESSION "^replaced")

# The game's own menu toured by presses: every screen, out and back, and the
# turntable dragged; pictures against golden/menu_tour.
add_test(NAME game_menu_tour
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/menu_tour_check.sh $<TARGET_FILE:vexel-player> ${VEXEL_DATA_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/menu_tour)
set_tests_properties(game_menu_tour PROPERTIES LABELS "gl;mono" PASS_REGULAR_EXPRESSION "menu tour: passed")
# The same tour on a screen twice as large: the menus keep their
# proportions (pictures against golden/menu_tour_640x960).
add_test(NAME game_menu_tour_640x960
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/menu_tour_check.sh $<TARGET_FILE:vexel-player> ${VEXEL_DATA_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/menu_tour_640x960 640x960)
set_tests_properties(game_menu_tour_640x960 PROPERTIES LABELS "gl;mono" PASS_REGULAR_EXPRESSION "menu tour: passed")

# Frame time never decides the game: a sample of tools/frame_sweep.py (the
# menu tour, the tapped tutorial and the demo's race, each with one long
# frame or random steps, against the same flow at a plain step).
add_test(NAME game_frame_sweep_sample
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/frame_sweep.py --sample --jobs 2
          --player $<TARGET_FILE:vexel-player> --data ${VEXEL_DATA_DIR} --out ${CMAKE_CURRENT_BINARY_DIR}/frame_sweep)
set_tests_properties(game_frame_sweep_sample PROPERTIES LABELS "gl;mono" TIMEOUT 900
  PASS_REGULAR_EXPRESSION "frame sweep: 4 passed, 0 failed")

# The menu tour scene is made from the game's menu level: after the level
# changes, its mainData.json must be made again (GameMenuTour/make_level.py).
add_test(NAME game_menu_tour_level_current
  COMMAND sh -c "${Python3_EXECUTABLE} '${CMAKE_CURRENT_SOURCE_DIR}/GameMenuTour/make_level.py' | diff -q - '${CMAKE_CURRENT_SOURCE_DIR}/GameMenuTour/mainData.json' && echo current")
set_tests_properties(game_menu_tour_level_current PROPERTIES LABELS data PASS_REGULAR_EXPRESSION "^current")

# Race after race from the game's own data (the demo, then races retried, as
# make_retry_input.py writes them): the objects loaded after the last race
# are as many as after the second, and nothing is logged as an exception.
add_test(NAME game_retry_races
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/retry_check.sh $<TARGET_FILE:vexel-player> ${VEXEL_DATA_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/retry 3)
set_tests_properties(game_retry_races PROPERTIES LABELS "gl;mono" PASS_REGULAR_EXPRESSION "retry: passed")

# The gate scene is made from the game's prefabs: after they change, its
# mainData.json must be made again (GameGates/make_level.py).
add_test(NAME game_gates_level_current
  COMMAND sh -c "${Python3_EXECUTABLE} '${CMAKE_CURRENT_SOURCE_DIR}/GameGates/make_level.py' | diff -q - '${CMAKE_CURRENT_SOURCE_DIR}/GameGates/mainData.json' && echo current")
set_tests_properties(game_gates_level_current PROPERTIES LABELS data PASS_REGULAR_EXPRESSION "^current")

# A player's round past the demo: share, retry from the results and from the
# pause screen, the pause screen's way back to the menu.
add_test(NAME game_play_tour
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/play_tour_check.sh $<TARGET_FILE:vexel-player> ${VEXEL_DATA_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/play_tour)
set_tests_properties(game_play_tour PROPERTIES LABELS "gl;mono" PASS_REGULAR_EXPRESSION "play tour: passed")

# From the tutorial into the first race, every frame: the loading screen
# stays until the race's world is drawn, never the bare sky with the HUD.
add_test(NAME game_race_loading
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/race_loading_check.sh $<TARGET_FILE:vexel-player> ${VEXEL_DATA_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/race_loading)
set_tests_properties(game_race_loading PROPERTIES LABELS "gl;mono" PASS_REGULAR_EXPRESSION "race loading: passed")

# The demo's input played in real time in a window under Xvfb (no fixed
# step) and recorded, then the recording replayed headless: the same last
# screen and the same stored progress.
add_test(NAME game_realtime_replay
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/realtime_replay_check.sh $<TARGET_FILE:vexel-player> ${VEXEL_DATA_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR}/demo.input 800 ${CMAKE_CURRENT_BINARY_DIR}/realtime_replay)
set_tests_properties(game_realtime_replay PROPERTIES LABELS "gl;mono" TIMEOUT 600 PASS_REGULAR_EXPRESSION "real-time replay: passed")

# However a race ends, its record is whole: a sample of
# tools/race_end_sweep.py (the race to its results, the window closed and
# SIGTERM in the second before them, a focus change in the countdown with
# the steering held).
add_test(NAME game_race_end_sweep_sample
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/race_end_sweep.py --sample --jobs 2
          --player $<TARGET_FILE:vexel-player> --data ${VEXEL_DATA_DIR} --out ${CMAKE_CURRENT_BINARY_DIR}/race_end_sweep)
set_tests_properties(game_race_end_sweep_sample PROPERTIES LABELS "gl;mono" TIMEOUT 900
  PASS_REGULAR_EXPRESSION "race-end sweep: 3 passed, 0 failed")
