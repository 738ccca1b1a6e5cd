# Helpers that keep each folder's build description to a line or two:
# sources are collected from the folder, so adding a file needs no edit here.

# zelt_new_headers_get_moc(<target> <sources...>): the meta-object step reruns only when a
# header it already knows changes. When the target's file list changes, drop its stamp so that a
# new header gets its meta-object code in an existing build folder too.
function(zelt_new_headers_get_moc target)
  set(_list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(_old "")
  if(EXISTS ${_list_file})
    file(READ ${_list_file} _old)
  endif()
  if(NOT _old STREQUAL "${ARGN}")
    file(WRITE ${_list_file} "${ARGN}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# zelt_library(<name> <deps...>): a static library of every .cpp in the current folder.
function(zelt_library name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${name} PUBLIC ${ARGN})
  zelt_new_headers_get_moc(${name} ${_sources})
endfunction()

# zelt_test_folder(<folder> <libs...>): one test program of the folder's *_test.cpp files and
# one, run under a virtual X server, of its *_gl_test.cpp files. Every test carries the folder's
# label; OpenGL tests carry "gl" too. Tests run in a scratch folder of the build tree.
function(zelt_test_folder folder)
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB _gl CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_gl_test.cpp)
  set(_plain ${_all})
  if(_gl)
    list(REMOVE_ITEM _plain ${_gl})
  endif()
  set(_rundir ${CMAKE_BINARY_DIR}/testrun/${folder})
  file(MAKE_DIRECTORY ${_rundir})
  if(_plain)
    add_executable(${folder}_tests ${_plain})
    target_link_libraries(${folder}_tests PRIVATE zelt_test_support ${ARGN})
    if(ZELT_TEST_LAUNCHER)
      set_target_properties(${folder}_tests PROPERTIES CROSSCOMPILING_EMULATOR ${ZELT_TEST_LAUNCHER})
    endif()
    gtest_discover_tests(${folder}_tests WORKING_DIRECTORY ${_rundir}
                         PROPERTIES LABELS ${folder} DISCOVERY_TIMEOUT 60)
  endif()
  if(_gl)
    set(ZELT_GL_FOLDER ${folder})
    set(ZELT_GL_SOURCES ${_gl})
    set(ZELT_GL_LIBS ${ARGN})
    set(ZELT_GL_RUNDIR ${_rundir})
    add_subdirectory(${PROJECT_SOURCE_DIR}/cmake/gl_tests ${CMAKE_CURRENT_BINARY_DIR}/gl)
  endif()
endfunction()
