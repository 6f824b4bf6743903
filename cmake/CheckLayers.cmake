# The engine's layers, checked on its sources: each module of engine/ includes and links only the engine
# modules below it, and never the game or the program. Run as a test:
#   cmake -DROOT=<source folder> -P cmake/CheckLayers.cmake
#
# platform sits at the bottom beside core and knows nothing of render, ui, rig or anim; only the scene
# loader includes engine/scene; present (drawing into the window or a capture, the windowed loop) sits
# above render, ui and rig.
cmake_minimum_required(VERSION 3.25)

set(below_core     core)
set(below_platform core)
set(below_physics  core)
set(below_scene    core)
set(below_render   core platform)
set(below_anim     core platform render)
set(below_rig      core physics)
set(below_ui       core platform render)
set(below_present  core platform render ui rig)

if(NOT ROOT)
  message(FATAL_ERROR "pass -DROOT=<the source folder>")
endif()

set(problems "")
file(GLOB modules LIST_DIRECTORIES true RELATIVE ${ROOT}/engine ${ROOT}/engine/*)
foreach(m ${modules})
  if(NOT IS_DIRECTORY ${ROOT}/engine/${m})
    continue()
  endif()
  if(NOT DEFINED below_${m})
    string(APPEND problems "engine/${m} has no place in the layer table of cmake/CheckLayers.cmake\n")
    continue()
  endif()
  set(allowed ${m} ${below_${m}})
  string(REPLACE ";" ", " allowedText "${allowed}")

  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/engine/${m}/*.h ${ROOT}/engine/${m}/*.cpp)
  foreach(f ${sources})
    file(STRINGS ${ROOT}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(engine/[A-Za-z0-9_]+|game|app)/")
    foreach(line ${includes})
      string(REGEX MATCH "\"[^\"]+\"" header "${line}")
      if(header MATCHES "^\"engine/([A-Za-z0-9_]+)/")
        set(to ${CMAKE_MATCH_1})
        if(NOT to IN_LIST allowed)
          string(APPEND problems "${f} includes ${header}: engine/${m} may include only ${allowedText}\n")
        endif()
      else()
        string(APPEND problems "${f} includes ${header}: the engine never includes the game or the program\n")
      endif()
    endforeach()
  endforeach()

  # Links: every hookrun_<module> that the module's CMakeLists.txt names outside comments.
  file(STRINGS ${ROOT}/engine/${m}/CMakeLists.txt lines)
  foreach(line ${lines})
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(REGEX MATCHALL "hookrun_[A-Za-z0-9_]+" targets "${line}")
    foreach(t ${targets})
      string(REGEX REPLACE "^hookrun_" "" to ${t})
      if(to STREQUAL "warnings")
        continue()
      endif()
      if(NOT to IN_LIST allowed)
        string(APPEND problems "engine/${m}/CMakeLists.txt names ${t}: engine/${m} may link only ${allowedText}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "the engine's layers are broken:\n${problems}")
endif()
string(REPLACE ";" ", " modulesText "${modules}")
message(STATUS "engine layers: ${modulesText} keep to their places")
