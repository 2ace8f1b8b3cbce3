# Fills BIN_DIR/tools with links to the system's adb, aapt, 7z and (when present) scrcpy.
file(MAKE_DIRECTORY ${BIN_DIR}/tools)
foreach(_tool adb aapt 7z scrcpy)
  find_program(_path_${_tool} ${_tool})
  if(_path_${_tool})
    file(CREATE_LINK ${_path_${_tool}} ${BIN_DIR}/tools/${_tool} SYMBOLIC RESULT _res)
  endif()
endforeach()
