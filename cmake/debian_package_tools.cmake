# Run by CPack before it packs: the Debian package is made with two programs that a build
# machine may lack; each missing one is named with the Debian package that brings it.
set(missing "")
foreach(tool IN ITEMS file:file dpkg-shlibdeps:dpkg-dev)
  string(REPLACE ":" ";" tool ${tool})
  list(GET tool 0 program)
  list(GET tool 1 package)
  find_program(found_${program} ${program})
  if(NOT found_${program})
    string(APPEND missing " ${package}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "The Debian package is made with file and dpkg-shlibdeps: install the Debian "
    "packages they come in (as root: apt-get install${missing}) and build the package again")
endif()
