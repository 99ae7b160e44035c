# Checks that two soldiers-N bench runs are a real fight (soldiers die, ragdolls and drops come
# from the pool, grenades fly), agree on every work counter (same seed, same fight) and take
# nothing from the heap once warm.
file(READ ${A} a)
file(READ ${B} b)
foreach(key kills player_shots player_hits shots_fired grenades_thrown ragdolls drops state_changes
            machine_passes soldiers_alive mean_distance_m closest_m)
  string(JSON va GET "${a}" ${key})
  string(JSON vb GET "${b}" ${key})
  if(NOT va STREQUAL vb)
    message(FATAL_ERROR "two runs of the soldiers bench differ in ${key}: ${va} vs ${vb}")
  endif()
endforeach()
foreach(key kills ragdolls drops shots_fired)
  string(JSON v GET "${a}" ${key})
  if(v LESS 1)
    message(FATAL_ERROR "the soldiers bench fought no real fight: ${key} is ${v}")
  endif()
endforeach()
# Once warm (the level's own warm-up, no pre-warming by the bench) the fight takes nothing from
# the heap: deaths, ragdolls, drops, respawns and damage numbers included.
foreach(side a b)
  string(JSON n GET "${${side}}" allocations_warm)
  if(NOT n EQUAL 0)
    string(JSON by GET "${${side}}" allocations_warm_by_source)
    message(FATAL_ERROR "the warm soldiers fight took ${n} allocations from the heap: ${by}")
  endif()
endforeach()
string(JSON kills GET "${a}" kills)
message(STATUS "soldiers bench: ${kills} kills; both runs agree")
