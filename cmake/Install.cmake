# The installed build (cmake --install): the station and the simulator in one folder with
# static/ beside them, which is where an installed station looks for its resources.
#   Windows:       <prefix>/tolvar.exe, tolvar.com (its console companion), tolvar-plcsim.exe,
#                  static/, doc/
#   Linux and co.: <prefix>/lib/tolvar/{tolvar,tolvar-plcsim,static/}, the program's own
#                  folder as Debian keeps one; <prefix>/bin/tolvar and tolvar-plcsim link
#                  there (the station finds its folder through the link), plus the desktop
#                  entry and the icon where the freedesktop menus look.
# Nothing is read from the source or build tree after installation.
if(WIN32)
  set(TOLVAR_INSTALL_DIR .)
else()
  set(TOLVAR_INSTALL_DIR lib/tolvar)
endif()

# On Linux the fonts are the distribution's (a package depends on them): static/ holds
# links to them. Elsewhere, and with this option off, static/ holds copies.
if(UNIX AND NOT APPLE)
  set(tolvar_link_fonts_default ON)
else()
  set(tolvar_link_fonts_default OFF)
endif()
option(TOLVAR_LINK_SYSTEM_FONTS "Install links to the system's fonts instead of copies"
       ${tolvar_link_fonts_default})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tolvar RUNTIME DESTINATION ${TOLVAR_INSTALL_DIR})
if(TARGET tolvar_console)
  install(TARGETS tolvar_console RUNTIME DESTINATION ${TOLVAR_INSTALL_DIR})
endif()
if(TARGET tolvar-plcsim)
  install(TARGETS tolvar-plcsim RUNTIME DESTINATION ${TOLVAR_INSTALL_DIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/static/icon.ico DESTINATION ${TOLVAR_INSTALL_DIR}/static)

# tolvar_install_link(TARGET LINK): a symbolic link LINK (below the prefix) to TARGET,
# relative when TARGET lies below the prefix as well, so that a staged tree (a package
# being built, an extracted one) points into itself.
function(tolvar_install_link target link)
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(target \"${target}\")
    if(NOT IS_ABSOLUTE \"\${target}\")
      set(target \"\${prefix}/\${target}\")
    endif()
    set(link \"\${prefix}/${link}\")
    get_filename_component(folder \"\${link}\" DIRECTORY)
    string(FIND \"\${target}\" \"\${prefix}/\" at)
    if(at EQUAL 0)
      file(RELATIVE_PATH target \"\${folder}\" \"\${target}\")
    endif()
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${folder}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${link} -> \${target}\")
    file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${link}\" SYMBOLIC)
  ")
endfunction()

set(tolvar_fonts "${TOLVAR_NOTO_SOURCE}|noto.ttf" "${TOLVAR_MDI_SOURCE}|materialdesignicons.ttf")
foreach(font ${tolvar_fonts})
  string(REPLACE "|" ";" font ${font})
  list(GET font 0 source)
  list(GET font 1 name)
  if(TOLVAR_LINK_SYSTEM_FONTS)
    tolvar_install_link(${source} ${TOLVAR_INSTALL_DIR}/static/${name})
  else()
    install(FILES ${TOLVAR_STATIC_OUT}/${name} DESTINATION ${TOLVAR_INSTALL_DIR}/static)
  endif()
endforeach()

if(NOT WIN32)
  tolvar_install_link(${TOLVAR_INSTALL_DIR}/tolvar bin/tolvar)
  if(TARGET tolvar-plcsim)
    tolvar_install_link(${TOLVAR_INSTALL_DIR}/tolvar-plcsim bin/tolvar-plcsim)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/tolvar.desktop DESTINATION share/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/static/tolvar.png
          DESTINATION share/icons/hicolor/64x64/apps)
endif()

# For commissioning: the guides an integrator follows, the commented sample settings files
# and the simulator's own description,
# where Debian keeps a package's documentation (on Windows, doc\ beside the station).
if(WIN32)
  set(TOLVAR_DOC_DIR doc)
else()
  set(TOLVAR_DOC_DIR share/doc/tolvar)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/examples/config.ini
              ${CMAKE_SOURCE_DIR}/packaging/examples/plc.ini
        DESTINATION ${TOLVAR_DOC_DIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/tools/plcsim/README.md DESTINATION ${TOLVAR_DOC_DIR}/plcsim)
install(FILES ${CMAKE_SOURCE_DIR}/docs/commissioning.md ${CMAKE_SOURCE_DIR}/docs/operating.md
              ${CMAKE_SOURCE_DIR}/docs/history.md ${CMAKE_SOURCE_DIR}/docs/check-json.md
        DESTINATION ${TOLVAR_DOC_DIR})

if(WIN32)
  # The .pdb names the crash report's chain of calls (DbgHelp finds it beside the .exe).
  if(MSVC)
    install(FILES $<TARGET_PDB_FILE:tolvar> DESTINATION . OPTIONAL)
  endif()
  # windeployqt puts the Qt DLLs, plugins, QML modules and the compiler runtime beside
  # the installed station; the installer is made from that tree.
  find_program(TOLVAR_WINDEPLOYQT windeployqt HINTS ${QT6_INSTALL_PREFIX}/bin)
  if(TOLVAR_WINDEPLOYQT)
    install(CODE "
      execute_process(COMMAND \"${TOLVAR_WINDEPLOYQT}\" --release --compiler-runtime
                              --no-translations --qmldir \"${CMAKE_SOURCE_DIR}/qml\"
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/tolvar.exe\"
                      RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"windeployqt failed (\${status})\")
      endif()
    ")
  else()
    message(WARNING "windeployqt not found: the installed tree lacks the Qt runtime")
  endif()
endif()
