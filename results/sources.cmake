list(APPEND RAMPRIDER_GAME_SOURCES
  results/final_game_over.cpp
)
