# Writes one menu entry for an install: its Exec line names the program where this install puts
# it, the program folder below the install prefix (or VIX_PROGRAM_DIR where that is absolute).
# Run by the install rules with VIX_ENTRY_SOURCE, VIX_ENTRY_OUTPUT and VIX_ENTRY_PROGRAM_DIR set.
set(folder "${VIX_ENTRY_PROGRAM_DIR}")
if(NOT IS_ABSOLUTE "${folder}")
  string(REGEX REPLACE "/+$" "" prefix "${CMAKE_INSTALL_PREFIX}")
  set(folder "${prefix}/${folder}")
endif()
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
file(WRITE "${VIX_ENTRY_OUTPUT}" "${entry}")
