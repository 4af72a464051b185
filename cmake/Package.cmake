# What an install adds beside the programs, menu entries, icons and AppStream
# data (app/CMakeLists.txt): the manual pages. The Debian package is made
# from these same install rules by the source package in debian/.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/man/Fretlume.1 ${PROJECT_SOURCE_DIR}/packaging/man/FretlumeClassic.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
