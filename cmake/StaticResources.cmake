# static/noto.ttf comes from Debian's Noto Sans CJK, static/materialdesignicons.ttf from
# Debian's Material Design Icons (elsewhere: the same files, named with these variables);
# icon.ico is kept in the repository, and tolvar.png, the same picture as PNG, for the menus.
set(TOLVAR_NOTO_SOURCE /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
    CACHE FILEPATH "Noto Sans CJK font file, copied to static/noto.ttf")
set(TOLVAR_MDI_SOURCE
    /usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf
    CACHE FILEPATH "Material Design Icons font file, copied to static/materialdesignicons.ttf")
set(TOLVAR_STATIC_OUT ${CMAKE_BINARY_DIR}/static)
add_custom_command(
  OUTPUT ${TOLVAR_STATIC_OUT}/noto.ttf ${TOLVAR_STATIC_OUT}/icon.ico ${TOLVAR_STATIC_OUT}/materialdesignicons.ttf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOLVAR_STATIC_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TOLVAR_NOTO_SOURCE} ${TOLVAR_STATIC_OUT}/noto.ttf
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TOLVAR_MDI_SOURCE} ${TOLVAR_STATIC_OUT}/materialdesignicons.ttf
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/static/icon.ico ${TOLVAR_STATIC_OUT}/icon.ico
  DEPENDS ${CMAKE_SOURCE_DIR}/static/icon.ico
  COMMENT "Copying the station's fonts and icon")
add_custom_target(tolvar_static ALL DEPENDS
  ${TOLVAR_STATIC_OUT}/noto.ttf ${TOLVAR_STATIC_OUT}/icon.ico ${TOLVAR_STATIC_OUT}/materialdesignicons.ttf)
