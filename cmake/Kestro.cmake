# Helpers shared by the library and test folders.
include_guard(GLOBAL)

# Includes name their module ("device/DeviceInfo.h"), so the one include folder
# every library offers is the source root. Which module may include which is
# checked by scripts/check-layering.sh, not by include folders.
function(kestro_source_root target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# kestro_library(NAME <target> DEPS <libs...> [PRIVATE_DEPS <libs...>])
# A static library made of every .cpp/.h in the calling folder and its internal/
# folder (what only the module itself may include). DEPS are what the module's
# public headers need; PRIVATE_DEPS what only its .cpp files and internals use.
function(kestro_library)
  cmake_parse_arguments(KL "" "NAME" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/internal/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/internal/*.h)
  if(NOT _src MATCHES "\\.cpp")
    # A folder that holds no code yet still gives a library, so dependants link.
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${KL_NAME}_empty.cpp)
    file(WRITE ${_empty} "// empty\n")
    list(APPEND _src ${_empty})
  endif()
  add_library(${KL_NAME} STATIC ${_src})
  kestro_source_root(${KL_NAME})
  target_link_libraries(${KL_NAME} PUBLIC ${KL_DEPS} PRIVATE ${KL_PRIVATE_DEPS})
endfunction()

# kestro_test(NAME <target> SOURCES <files...> DEPS <libs...> [WIDGETS] [LABELS <labels...>] [TIMEOUT <s>])
# A GoogleTest program whose tests CTest discovers when it runs them.
function(kestro_test)
  cmake_parse_arguments(KT "WIDGETS" "NAME;TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${KT_NAME} ${KT_SOURCES})
  if(KT_WIDGETS)
    target_link_libraries(${KT_NAME} PRIVATE kestro_test_main_widgets)
  else()
    target_link_libraries(${KT_NAME} PRIVATE kestro_test_main)
  endif()
  target_link_libraries(${KT_NAME} PRIVATE ${KT_DEPS} GTest::gtest GTest::gmock)
  set_target_properties(${KT_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  if(NOT KT_TIMEOUT)
    set(KT_TIMEOUT 600)
  endif()
  # gtest_discover_tests writes property values unquoted, so a list of labels would
  # break apart: each test carries its first label ("core" or "widget") only.
  list(GET KT_LABELS 0 _labels)
  gtest_discover_tests(${KT_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${KT_TIMEOUT} LABELS "${_labels}"
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
