# The layers above the four lower libraries share one class, the scene of an open project, so
# their folders form one library: every .cpp and .h of the folders that exist so far.
set(ZELT_CORE_FOLDERS calc scene initgap arrange verification script)
set(_core_sources "")
foreach(folder ${ZELT_CORE_FOLDERS})
  file(GLOB _folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp
       ${PROJECT_SOURCE_DIR}/src/${folder}/*.h ${PROJECT_SOURCE_DIR}/src/${folder}/*.ui)
  list(APPEND _core_sources ${_folder_sources})
endforeach()
list(FILTER _core_sources INCLUDE REGEX "\\.cpp$|\\.h$|\\.ui$")
set(_core_cpp ${_core_sources})
list(FILTER _core_cpp INCLUDE REGEX "\\.cpp$")
if(_core_cpp)
  add_library(zelt_core STATIC ${_core_sources})
  target_include_directories(zelt_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
  # Dialogs derive from their form classes, so users of their headers need the forms uic writes.
  target_include_directories(zelt_core PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/zelt_core_autogen/include)
  # Locals that hide a scene field read as the field to the next reader: the core warns on them.
  target_compile_options(zelt_core PRIVATE -Wshadow)
  target_link_libraries(zelt_core PUBLIC zelt_view3d zelt_solvers zelt_fem zelt_foundation Qt5::Widgets
                        Qt5::Script Qt5::ScriptTools QCustomPlot::QCustomPlot OpenMP::OpenMP_CXX)
  zelt_new_headers_get_moc(zelt_core ${_core_sources})
endif()
