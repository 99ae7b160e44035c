# Game modules may use each other (the player hurts enemies, enemies hurt the player, the HUD
# drives the player and the player opens HUD dialogs), so they link as one group; CMake repeats
# cyclic static libraries on the link line as needed.
set(CORVENTA_PLATFORM_LIBS engine)
foreach(t physics navigation animation render ui input audio tween net character zombie minimap
          prizewheel popup ads)
  if(TARGET ${t})
    list(APPEND CORVENTA_PLATFORM_LIBS ${t})
  endif()
endforeach()
set(CORVENTA_GAME_MODULES core player enemy missions inventory waves skydiving hud menu store crosspromo
    zombie_story)
function(corventa_game_module name)
  set(deps ${CORVENTA_PLATFORM_LIBS})
  foreach(g ${CORVENTA_GAME_MODULES})
    if(NOT g STREQUAL name AND EXISTS ${CMAKE_SOURCE_DIR}/${g}/CMakeLists.txt)
      file(GLOB_RECURSE gsrcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${g}/*.cpp)
      if(gsrcs)
        list(APPEND deps ${g})
      endif()
    endif()
  endforeach()
  corventa_module(${name} DEPS ${deps})
endfunction()
