# The game's content holds every name its constants look up; a content
# without the obstacle tag and a text key fails, naming both.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(_game_names ${PROJECT_SOURCE_DIR}/Managed/Game/GameConstants.cs ${PROJECT_SOURCE_DIR}/Managed/Plugins/LevelLoad/LevelLoadTexts.cs)
add_test(NAME game_content_names
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/names_check.py ${PROJECT_SOURCE_DIR}/Content ${_game_names})
add_test(NAME game_content_names_missing
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/names_check.py ${CMAKE_CURRENT_SOURCE_DIR}/NamesMissing ${_game_names})
set_tests_properties(game_content_names PROPERTIES LABELS data)
set_tests_properties(game_content_names_missing PROPERTIES LABELS data
  PASS_REGULAR_EXPRESSION "no tag \"Obstacle\" \\(GameConstants.ObstacleTag\\).*no text key \"race.title.speed\" \\(GameConstants.RaceTitleKey2\\).*2 missing")

# The game from its own data folder: start-up, the loader and the menu, a tap,
# a race steered into a wall, the results, back to the menu and racing again,
# with nothing logged as an error.
add_test(NAME game_plays_a_race
  COMMAND vexel-player --data ${VEXEL_DATA_DIR} --headless --fixed-step 0.016666667 --frames 1300
          --input-script ${CMAKE_CURRENT_SOURCE_DIR}/tap_to_race.input)
set_tests_properties(game_plays_a_race PROPERTIES LABELS "gl;mono"
  ENVIRONMENT "XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/game_plays_home;LP_NATIVE_VECTOR_WIDTH=128"
  PASS_REGULAR_EXPRESSION "log: 0 errors, 0 exceptions" FAIL_REGULAR_EXPRESSION "Exception|check failed")
