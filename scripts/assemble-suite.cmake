# Assembles the example suite from a build: the tree of examples/suite/, the starter as root
# copy and working copy, VixStarterAlt with the starter's window module, the support libraries
# (beside the starters and in Libs\Static\bin\), the example program under its
# application ids, the suite's own programs that the build has (VixOSDServer, LumScreenServer
# with its WebInit and gfx folders, LumScreenClient), the generated logo and the drive ejector.
#
#   cmake -DVIX_BIN_DIR=build/release/bin -DVIX_LOGO=build/release/examples/app/vixlogo_grey.gif \
#         -DVIX_SUITE_DIR=build/suite [-DVIX_SYSTEM_DIR=build/run/windows/System32] \
#         -P scripts/assemble-suite.cmake
#
# VIX_SUITE_DIR is emptied first; a folder that holds files but no "VixRoot.inf" is refused,
# so a mistyped target is never wiped.
cmake_minimum_required(VERSION 3.25)

foreach(setting VIX_BIN_DIR VIX_LOGO VIX_SUITE_DIR)
  if(NOT ${setting})
    message(FATAL_ERROR "assemble-suite: ${setting} is not set")
  endif()
  get_filename_component(${setting} "${${setting}}" ABSOLUTE)
endforeach()
get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/../examples/suite" ABSOLUTE)

# The example program stands in for each application: folder below Apps\ and file name, as the
# records of the application database look for them. The start center is the real one.
set(applications
  "Notizen/Notizen.exe"
  "Adressbuch/Adressbuch.exe"
  "Kalender/Kalender.exe")
# The suite's own programs, placed when the build has them: build name and place below Apps\.
set(programs
  "VixOSDServer|OSDServer/Bin/VixOSDServer.exe"
  "LumScreenServer|ScreenServer/Bin/LumScreenServer.exe"
  "LumScreenClient|ScreenClient/Bin/LumScreenClient.exe")
# The folders a program reads from its own folder (the current folder when it starts), beside
# it: build folder and place below Apps\.
set(program_folders
  "WebInit|ScreenServer/Bin/WebInit"
  "gfx|ScreenServer/Bin/gfx")
# Loaded by name along the library search path (the program's own folder, the system folder,
# the Windows folder); the libraries not built are left out. A suite delivers them in
# "Libs\Static\bin\" for the system folder; the copies beside the starters serve those copies.
# The starter's window module carries the build's stamp in its name, which the build leaves in
# vixstarterui.name; it belongs to the starters of this build alone and lies only beside them.
set(required_libraries libvixombr.so)
if(EXISTS "${VIX_BIN_DIR}/vixstarterui.name")
  file(STRINGS "${VIX_BIN_DIR}/vixstarterui.name" starter_ui LIMIT_COUNT 1)
  list(APPEND required_libraries "${starter_ui}")
else()
  message(FATAL_ERROR "assemble-suite: missing (build first):\n  ${VIX_BIN_DIR}/vixstarterui.name")
endif()
set(optional_libraries libprut1.so libprutime.so libprufile.so)

set(missing "")
foreach(input "${VIX_BIN_DIR}/VixStarter" "${VIX_BIN_DIR}/VixStarterAlt" "${VIX_BIN_DIR}/vix_example_app"
              "${VIX_BIN_DIR}/VixStartCenter" "${VIX_BIN_DIR}/startcenter-artwork"
              "${VIX_BIN_DIR}/libvixombr.so" "${VIX_BIN_DIR}/${starter_ui}" "${VIX_LOGO}"
              "${source}/VixRoot.inf")
  if(NOT EXISTS "${input}")
    list(APPEND missing "${input}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "assemble-suite: missing (build first):\n  ${missing}")
endif()

if(EXISTS "${VIX_SUITE_DIR}")
  file(GLOB present "${VIX_SUITE_DIR}/*")
  if(present AND NOT EXISTS "${VIX_SUITE_DIR}/VixRoot.inf")
    message(FATAL_ERROR "assemble-suite: ${VIX_SUITE_DIR} holds files but no VixRoot.inf; not emptied")
  endif()
  file(REMOVE_RECURSE "${VIX_SUITE_DIR}")
endif()
file(MAKE_DIRECTORY "${VIX_SUITE_DIR}")
file(COPY "${source}/" DESTINATION "${VIX_SUITE_DIR}")

function(place from to)
  get_filename_component(folder "${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${from}" "${to}")
endfunction()

set(bin "${VIX_SUITE_DIR}/Apps/Starter/Bin")
# The root copy only hands over; the working copy carries the name the online update gives a
# new starter, which the hand-over may choose.
place("${VIX_BIN_DIR}/VixStarter" "${VIX_SUITE_DIR}/VixStarter.exe")
place("${VIX_BIN_DIR}/VixStarter" "${bin}/VixStarter-1.exe")
# Not named VixStarter, so it runs the main flow itself.
place("${VIX_BIN_DIR}/VixStarterAlt" "${VIX_SUITE_DIR}/VixStarterAlt.exe")
set(libraries "")
foreach(library IN LISTS required_libraries optional_libraries)
  if(EXISTS "${VIX_BIN_DIR}/${library}")
    place("${VIX_BIN_DIR}/${library}" "${VIX_SUITE_DIR}/${library}")
    place("${VIX_BIN_DIR}/${library}" "${bin}/${library}")
    if(NOT library STREQUAL starter_ui)
      list(APPEND libraries "${VIX_BIN_DIR}/${library}")
    endif()
  endif()
endforeach()
# file(COPY) keeps each file's modification time: the suite's copy and the system folder's
# are equally new, so the first start's installation check finds nothing to bring in.
file(MAKE_DIRECTORY "${VIX_SUITE_DIR}/Libs/Static/bin")
file(COPY ${libraries} DESTINATION "${VIX_SUITE_DIR}/Libs/Static/bin")
foreach(application IN LISTS applications)
  string(REPLACE "/" "/Bin/" installed "${application}")
  place("${VIX_BIN_DIR}/vix_example_app" "${VIX_SUITE_DIR}/Apps/${installed}")
endforeach()
foreach(program IN LISTS programs)
  string(REPLACE "|" ";" parts "${program}")
  list(GET parts 0 built)
  list(GET parts 1 installed)
  if(EXISTS "${VIX_BIN_DIR}/${built}")
    place("${VIX_BIN_DIR}/${built}" "${VIX_SUITE_DIR}/Apps/${installed}")
  endif()
endforeach()
foreach(program_folder IN LISTS program_folders)
  string(REPLACE "|" ";" parts "${program_folder}")
  list(GET parts 0 built)
  list(GET parts 1 installed)
  if(EXISTS "${VIX_BIN_DIR}/${built}" AND EXISTS "${VIX_BIN_DIR}/LumScreenServer")
    file(MAKE_DIRECTORY "${VIX_SUITE_DIR}/Apps/${installed}")
    file(COPY "${VIX_BIN_DIR}/${built}/" DESTINATION "${VIX_SUITE_DIR}/Apps/${installed}")
  endif()
endforeach()
place("${VIX_BIN_DIR}/VixStartCenter" "${VIX_SUITE_DIR}/Apps/StartCenter/Bin/VixStartCenter.exe")
# The applications' icons, drawn by the build.
file(COPY "${VIX_BIN_DIR}/startcenter-artwork/" DESTINATION "${VIX_SUITE_DIR}")
place("${VIX_LOGO}" "${VIX_SUITE_DIR}/Libs/Shared/resources/ani/vixlogo_grey.gif")
# The installer's drive ejector, where it starts it from the source root.
if(EXISTS "${VIX_BIN_DIR}/RemoveDrive.exe")
  place("${VIX_BIN_DIR}/RemoveDrive.exe" "${VIX_SUITE_DIR}/Apps/Tools/RemoveDrive.exe")
endif()
# The stand-ins for the Windows tools and the support libraries go into the system folder the
# suite runs with, when one is named (VIX_SYSTEM_DIR, e.g. $VIX_WINROOT/System32): programs
# started from their cache copies find the libraries there. The suite tree has no place for
# the tools.
if(VIX_SYSTEM_DIR)
  get_filename_component(VIX_SYSTEM_DIR "${VIX_SYSTEM_DIR}" ABSOLUTE)
  file(MAKE_DIRECTORY "${VIX_SYSTEM_DIR}")
  foreach(tool regedit.exe regsvr32.exe msiexec.exe)
    if(NOT EXISTS "${VIX_BIN_DIR}/${tool}")
      message(FATAL_ERROR "assemble-suite: missing (build first):\n  ${VIX_BIN_DIR}/${tool}")
    endif()
    file(COPY_FILE "${VIX_BIN_DIR}/${tool}" "${VIX_SYSTEM_DIR}/${tool}")
  endforeach()
  file(COPY ${libraries} DESTINATION "${VIX_SYSTEM_DIR}")
endif()
message(STATUS "Example suite assembled in ${VIX_SUITE_DIR}")
