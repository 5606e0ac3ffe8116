# tolvar_core: every class of the station but main.cpp, and the QML module "Tolvar"
# (the screens' layout files). New sources under src/ and qml/ are picked up by themselves.
file(GLOB_RECURSE TOLVAR_CORE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
list(FILTER TOLVAR_CORE_SOURCES EXCLUDE REGEX "/src/main\\.cpp$")
file(GLOB_RECURSE TOLVAR_QML_FILES RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/qml/*.qml)

set_source_files_properties(qml/widgets/Icons.qml qml/Theme.qml
  PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_add_library(tolvar_core STATIC)
qt_add_qml_module(tolvar_core
  URI Tolvar
  VERSION 1.0
  RESOURCE_PREFIX /
  OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/Tolvar
  # Types drawn by the scene graph derive from QtQuick's Item.
  DEPENDENCIES QtQuick
  QML_FILES ${TOLVAR_QML_FILES}
  SOURCES ${TOLVAR_CORE_SOURCES}
)
# The sample plc.ini, from which a first start makes the user's commented template
# (src/shell/first_start.cpp).
qt_add_resources(tolvar_core tolvar_templates PREFIX /templates
  BASE ${CMAKE_SOURCE_DIR}/packaging/examples FILES ${CMAKE_SOURCE_DIR}/packaging/examples/plc.ini)
# The generated type registration includes each class's header by its bare name.
set(header_dirs)
foreach(source ${TOLVAR_CORE_SOURCES})
  get_filename_component(dir ${source} DIRECTORY)
  list(APPEND header_dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES header_dirs)
target_include_directories(tolvar_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
# The version has one source, project(VERSION): src/shell/version.h reads it from here.
target_compile_definitions(tolvar_core PUBLIC TOLVAR_VERSION="${PROJECT_VERSION}")
target_include_directories(tolvar_core PRIVATE ${header_dirs})
target_link_libraries(tolvar_core PUBLIC
  Qt6::Core Qt6::Gui Qt6::Quick Qt6::QuickControls2 Qt6::Sql
  PkgConfig::LIBZIP tolvar_qrcodegen JPEG::JPEG PNG::PNG PkgConfig::XLSXWRITER
  pugixml::pugixml
  nlohmann_json::nlohmann_json
  Threads::Threads)
# The plant links (src/plant): libpq for the plant database, libmosquitto for the broker.
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(LIBMOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
target_link_libraries(tolvar_core PUBLIC PkgConfig::LIBPQ PkgConfig::LIBMOSQUITTO)
if(WIN32)
  # DbgHelp names the crash report's frames; the shell and COM give the roaming folder;
  # Winsock carries the PLC link.
  target_link_libraries(tolvar_core PUBLIC dbghelp shell32 ole32 uuid ws2_32 mswsock)
endif()
