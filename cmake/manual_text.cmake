# Renders the manual page as plain text with CR LF line ends, for Notepad:
#   cmake -DGROFF=/usr/bin/groff -DMANUAL=man/korvalen.1 -DOUTPUT=korvalen.txt -P cmake/manual_text.cmake
if(NOT GROFF)
  message(FATAL_ERROR "The manual page's text for the Windows package is made with groff, which is "
    "missing: install the Debian package groff-base (as root: apt-get install groff-base) and build again")
endif()
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${MANUAL}
  OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff could not render ${MANUAL}: ${status}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
