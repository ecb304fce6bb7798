# Where `cmake --install` puts things: the standard tree of GNUInstallDirs, with only programs in
# bin/. The window looks for its help two folders up from itself, in share/doc/tethrakit.
include(GNUInstallDirs)
set(TETHRA_INSTALL_HELPDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tethrakit)
include(${CMAKE_CURRENT_LIST_DIR}/AppIcon.cmake)
