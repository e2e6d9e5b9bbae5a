# Fails when a file includes a header of a layer above its own. Run as
#   cmake -DROOT=<repository> -P check_layers.cmake
# by the build (target layer_check) and by a test that feeds it a tree with a wrong include.
#
# Each rule: a folder, then the include prefixes its files must not use, then (optional)
# prefixes allowed all the same. "Qt" stands for every Qt header (<QWidget>, <QtCore/...>):
# the core layers build without Qt.

# Layers from the bottom: base; security (crypto, pki, tls); net; coap; devices (with its
# forms); eventlog and charts beside each other; automation; maps; config and manual; the
# shell's core (app/core); the windows (ui/); the shell (app/) and its test runner.
set(above_devices "eventlog/,charts/,automation/,maps/,config/,manual/,app/,ui/,tester/,Qt")
set(core_above "coap/,devices/,${above_devices}")
set(rules
  "base|security/,net/,${core_above}"
  "security/crypto|security/pki/,security/tls/,net/,${core_above}"
  "security/pki|security/tls/,net/,${core_above}"
  "security/tls|${core_above}"
  "net|security/,${core_above}"
  "coap|devices/,${above_devices}"
  "devices|${above_devices}"
  "eventlog|charts/,automation/,maps/,config/,manual/,app/,ui/,tester/,Qt"
  "charts|eventlog/,automation/,maps/,config/,manual/,app/,ui/,tester/,Qt"
  "automation|maps/,config/,manual/,app/,ui/,tester/,Qt"
  "maps|config/,manual/,app/,ui/,tester/,Qt"
  "config|manual/,app/,ui/,tester/,Qt"
  "manual|coap/,devices/,eventlog/,charts/,automation/,maps/,config/,app/,ui/,tester/,Qt"
  "app/core|app/,ui/,tester/,Qt|app/core/"
  # The windows sit below the shell and include nothing of it; their common services sit
  # below every area.
  "ui/common|ui/devices/,ui/automation/,ui/maps/,ui/settings/"
  "ui|app/,tester/"
)

if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT not set")
endif()

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(found 0)
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 forbidden)
  string(REPLACE "," ";" forbidden "${forbidden}")
  set(allowed "")
  list(LENGTH parts count)
  if(count GREATER 2)
    list(GET parts 2 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
  endif()
  file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
      set(exempt OFF)
      foreach(prefix IN LISTS allowed)
        string(FIND "${header}" "${prefix}" at)
        if(at EQUAL 0)
          set(exempt ON)
        endif()
      endforeach()
      if(exempt)
        continue()
      endif()
      foreach(prefix IN LISTS forbidden)
        if(prefix STREQUAL "Qt")
          set(bad OFF)
          if(header MATCHES "^Q[A-Za-z]*(/|$)")
            set(bad ON)
          endif()
        else()
          string(FIND "${header}" "${prefix}" at)
          set(bad OFF)
          if(at EQUAL 0)
            set(bad ON)
          endif()
        endif()
        if(bad)
          file(RELATIVE_PATH rel "${ROOT}" "${file}")
          message(NOTICE "${rel}: includes ${header}, which lies above ${folder}/")
          math(EXPR found "${found} + 1")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(found GREATER 0)
  message(FATAL_ERROR "${found} include(s) against the layer order")
endif()
