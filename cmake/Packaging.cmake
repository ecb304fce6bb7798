# The Debian package that scripts/package builds with CPack: the installed tree under /usr.
set(TETHRA_PACKAGE_MAINTAINER "Corvane Kalix Tethra Kit maintainers <maintainers@corvane.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tethrakit)
set(CPACK_PACKAGE_VENDOR Corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TETHRA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "File manager for the Kalix graphing calculator")
set(CPACK_PACKAGE_DESCRIPTION
    "The Tethra Kit joins a Corvane Kalix graphing calculator to the PC by its serial cable
and its XModem server: browse the calculator's directories, copy objects both ways,
delete and rename them.

It ships the window (tethrakit), a command-line tool for scripts (tethra) and a
virtual calculator on a pseudo-terminal (tethra-sim).")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TETHRA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link decide the dependencies; Qt's Wayland platform is a plugin
# that no program links, so it is only recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_STRIP_FILES ON)
include(CPack)
