# The program's version and level, written here alone: the project's version (and so the
# packages' names), the banner of the list file and the output's first added comment take
# them from here, and a test checks that the manual page names the same version.
set(KORVALEN_VERSION 1.0)
set(KORVALEN_LEVEL 130510)
