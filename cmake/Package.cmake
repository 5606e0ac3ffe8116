# `make package`: a Debian package of the installed build, made by CPack from the install
# rules of cmake/Install.cmake. Its version is project(VERSION); its library dependencies
# come from dpkg-shlibdeps; what shlibdeps cannot see (the QML modules that the layouts
# and Qt's own dialogs import, the fonts that static/ links to) is listed here.
set(TOLVAR_PACKAGE_MAINTAINER "Brenvik line engineering <tolvar@brenvik.example>"
    CACHE STRING "Maintainer field of the packages")

if(UNIX AND NOT APPLE)
  # Debian wants a copyright file and a compressed changelog in the package's doc folder,
  # and compressed manual pages; gzip -n keeps the build time out of the archives.
  set(packaging ${CMAKE_BINARY_DIR}/packaging)
  string(TIMESTAMP TOLVAR_CHANGELOG_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${packaging}/changelog @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/tolvar.1 ${packaging}/tolvar.1 COPYONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/tolvar-plcsim.1 ${packaging}/tolvar-plcsim.1
                 COPYONLY)
  set(compressed)
  foreach(name changelog tolvar.1 tolvar-plcsim.1)
    add_custom_command(
      OUTPUT ${packaging}/${name}.gz
      COMMAND gzip -9nfk ${packaging}/${name}
      DEPENDS ${packaging}/${name}
      COMMENT "Compressing ${name} for the package")
    list(APPEND compressed ${packaging}/${name}.gz)
  endforeach()
  add_custom_target(tolvar_package_docs ALL DEPENDS ${compressed})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${packaging}/changelog.gz
          DESTINATION share/doc/tolvar)
  install(FILES ${packaging}/tolvar.1.gz ${packaging}/tolvar-plcsim.1.gz
          DESTINATION share/man/man1)
endif()

set(CPACK_PACKAGE_NAME tolvar)
set(CPACK_PACKAGE_VENDOR Brenvik)
set(CPACK_PACKAGE_CONTACT "${TOLVAR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator station for a MELSEC iQ-R production line")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tolvar)

if(WIN32)
  # NSIS: one setup.exe into Program Files that also makes the installing user's
  # %APPDATA%\Brenvik\Tolvar\config, which the station reads and never creates
  # (docs/windows.md says why NSIS and not WiX).
  set(CPACK_GENERATOR NSIS)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "Brenvik\\\\Tolvar")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_DISPLAY_NAME "Tolvar ${PROJECT_VERSION}")
  set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/static/icon.ico)
  set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/static/icon.ico)
  set(CPACK_NSIS_INSTALLED_ICON_NAME tolvar.exe)
  set(CPACK_PACKAGE_EXECUTABLES tolvar Tolvar)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  # $APPDATA is the all-users folder in an all-users install: switched to the user's for
  # the one folder, then back to the context CPack's template chose. (Backslashes twice
  # escaped: CPack writes these values into its own CMake file as they are.)
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
    SetShellVarContext current
    CreateDirectory '$APPDATA\\\\Brenvik\\\\Tolvar\\\\config'
    StrCmp $SV_ALLUSERS 'AllUsers' 0 +2
    SetShellVarContext all")
  include(CPack)
  return()
endif()

set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description; CPack puts the summary above it and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tolvar shows the setup image, QR code and catalogue line of the product whose
program number the operator types or scans, has the PLC call and start that
machine program over the MC protocol (4E frame) and follows the run once a
second. The package also holds tolvar-plcsim, a PLC simulator for trying the
station without a machine.")
set(tolvar_runtime_packages
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
    qml6-module-qtquick-dialogs qml6-module-qtquick-window qml6-module-qtquick-templates
    qml6-module-qtqml-workerscript qml6-module-qtqml qml6-module-qt-labs-folderlistmodel
    # Qt SQL's SQLite driver is a plugin, which dpkg-shlibdeps does not see: without it no
    # run would be recorded.
    libqt6sql6-sqlite)
if(TOLVAR_LINK_SYSTEM_FONTS)
  list(APPEND tolvar_runtime_packages fonts-noto-cjk fonts-materialdesignicons-webfont)
endif()
list(JOIN tolvar_runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-gtk-platformtheme)

include(CPack)
