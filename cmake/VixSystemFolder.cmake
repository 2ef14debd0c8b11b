# Where `cmake --install` puts the stand-ins for the Windows tools and the support libraries:
# the system folder of the Windows folder. By default it follows the install prefix, as
# GNUInstallDirs' LOCALSTATEDIR does, and is decided when installing, so that
# `cmake --install --prefix DIR` stays below DIR: /var/lib/vix/windows/System32 for the prefix
# /usr (the Debian packages), /var/opt/NAME/lib/vix/windows/System32 for /opt/NAME, and
# PREFIX/var/lib/vix/windows/System32 for any other prefix. VIX_SYSTEM_TOOLS_DIR names another
# folder for good (absolute, or relative to the prefix: a STRING, since CMake would make a
# relative PATH given with -D absolute against the folder cmake runs in).
set(vix_system_tools_help
    "System folder for the stand-ins for regedit, regsvr32 and msiexec (empty: below the install prefix's state folder)")
# A tree configured before the folder followed the prefix holds the old fixed default under the
# old description; it follows the prefix now, which for /usr is the same folder. The same folder
# named by hand on a new tree stays as given.
get_property(vix_old_help CACHE VIX_SYSTEM_TOOLS_DIR PROPERTY HELPSTRING)
if(vix_old_help STREQUAL "System folder that the stand-ins for regedit, regsvr32 and msiexec are installed into")
  if(VIX_SYSTEM_TOOLS_DIR STREQUAL "/var/lib/vix/windows/System32")
    set_property(CACHE VIX_SYSTEM_TOOLS_DIR PROPERTY VALUE "")
  endif()
  set_property(CACHE VIX_SYSTEM_TOOLS_DIR PROPERTY HELPSTRING "${vix_system_tools_help}")
  set_property(CACHE VIX_SYSTEM_TOOLS_DIR PROPERTY TYPE STRING)
endif()
set(VIX_SYSTEM_TOOLS_DIR "" CACHE STRING "${vix_system_tools_help}")
if(VIX_SYSTEM_TOOLS_DIR)
  set(VIX_SYSTEM_TOOLS_DESTINATION "${VIX_SYSTEM_TOOLS_DIR}")
else()
  # The install rules name the folder relative to the prefix; this sets the part between them.
  install(CODE [[
    string(REGEX REPLACE "/+$" "" vix_prefix "${CMAKE_INSTALL_PREFIX}")
    if(vix_prefix STREQUAL "/usr" OR vix_prefix STREQUAL "")
      set(vix_state "/var")
    elseif(vix_prefix MATCHES "^/opt/(.+)$")
      set(vix_state "/var/opt/${CMAKE_MATCH_1}")
    else()
      set(vix_state "${vix_prefix}/var")
    endif()
    file(RELATIVE_PATH VIX_INSTALL_STATE_DIR "${vix_prefix}/" "${vix_state}")
    if(VIX_INSTALL_STATE_DIR STREQUAL "")
      set(VIX_INSTALL_STATE_DIR ".")
    endif()
  ]] COMPONENT windows-tools)
  set(VIX_SYSTEM_TOOLS_DESTINATION "\${VIX_INSTALL_STATE_DIR}/lib/vix/windows/System32")
endif()
