# Installs one menu entry: its Exec line names the program where this install puts it, the
# program folder below the install prefix (or VIX_PROGRAM_DIR where that is absolute). Run by the
# install rules with VIX_ENTRY_SOURCE, VIX_ENTRY_FOLDER (where the entries go, below the prefix
# unless absolute) and VIX_ENTRY_PROGRAM_DIR set; the entry is written below DESTDIR, said as
# file(INSTALL) says its files, and listed in the install manifest.
string(REGEX REPLACE "/+$" "" prefix "${CMAKE_INSTALL_PREFIX}")
set(folder "${VIX_ENTRY_PROGRAM_DIR}")
if(NOT IS_ABSOLUTE "${folder}")
  set(folder "${prefix}/${folder}")
endif()
set(entries "${VIX_ENTRY_FOLDER}")
if(NOT IS_ABSOLUTE "${entries}")
  set(entries "${prefix}/${entries}")
endif()
get_filename_component(entry_name "${VIX_ENTRY_SOURCE}" NAME)
set(installed "${entries}/${entry_name}")
file(READ "${VIX_ENTRY_SOURCE}" entry)
string(REGEX MATCH "\nExec=@VIX_PROGRAM_FOLDER@/([^ \n]+)" exec "${entry}")
if(NOT exec)
  message(FATAL_ERROR "${VIX_ENTRY_SOURCE}: no Exec line that starts with @VIX_PROGRAM_FOLDER@/")
endif()
set(name "${CMAKE_MATCH_1}")
set(program "${folder}/${name}")
# The desktop entry rules: a program path with a reserved character is quoted, with ", `, $ and \
# escaped inside the quotes; then the value's own escapes double every \, and % stands as %%.
if(program MATCHES "[] \t\n\"'\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" program "${program}")
  set(program "\"${program}\"")
endif()
string(REPLACE "\\" "\\\\" program "${program}")
string(REPLACE "%" "%%" program "${program}")
string(REPLACE "@VIX_PROGRAM_FOLDER@/${name}" "${program}" entry "${entry}")
set(target "$ENV{DESTDIR}${installed}")
message(STATUS "Installing: ${target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${entries}")
file(WRITE "${target}" "${entry}")
file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${installed}")
