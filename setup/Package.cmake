# Builds dist/Setup: the Setup program with the delivery appended as its payload.
# Run by the setup_package target:
#   cmake -DSTAGE_DIR=... -DKESTRO=... -DUNINSTALL=... -DSTUB=... -DPACKER=... -DRCC=...
#         -DSTRIP=... -DTAR=... -DRESOURCES_DIR=... -DLICENSE=... -DDATABASE=... -DOUTPUT=...
#         -P Package.cmake
# The programs are stripped of their debug information on the way in.
foreach(_var STAGE_DIR KESTRO UNINSTALL STUB PACKER RCC STRIP TAR RESOURCES_DIR LICENSE DATABASE OUTPUT)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "Package.cmake: ${_var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE_DIR})
file(MAKE_DIRECTORY ${STAGE_DIR}/files ${STAGE_DIR}/tools-tree/tools)

function(strip_into _src _dst)
  execute_process(COMMAND ${STRIP} --strip-all -o ${_dst} ${_src} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "strip failed on ${_src}")
  endif()
endfunction()

strip_into(${KESTRO} ${STAGE_DIR}/files/Kestro)
strip_into(${UNINSTALL} ${STAGE_DIR}/files/UnInstall)
strip_into(${STUB} ${STAGE_DIR}/Setup-stub)

foreach(_f Config.ini Language_CN.ini Language_EN.ini)
  file(COPY_FILE ${RESOURCES_DIR}/${_f} ${STAGE_DIR}/files/${_f})
endforeach()
file(COPY_FILE ${LICENSE} ${STAGE_DIR}/files/License.html)
file(COPY_FILE ${DATABASE} ${STAGE_DIR}/files/data.db)

# The tools archive: tools/ with links to where Debian's packages put the tools.
# Setup points each link at the tool the target machine actually has.
foreach(_tool adb aapt 7z scrcpy)
  file(CREATE_LINK /usr/bin/${_tool} ${STAGE_DIR}/tools-tree/tools/${_tool} SYMBOLIC)
endforeach()
execute_process(
  COMMAND ${TAR} --owner=0 --group=0 --numeric-owner --sort=name -czf ${STAGE_DIR}/files/KestroTools.tar.gz
          -C ${STAGE_DIR}/tools-tree tools
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "tar failed")
endif()

# The payload: a binary Qt resource file of the staged files, each under its own name.
set(_qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
foreach(_f Kestro UnInstall Config.ini Language_CN.ini Language_EN.ini License.html data.db KestroTools.tar.gz)
  string(APPEND _qrc "  <file alias=\"${_f}\">files/${_f}</file>\n")
endforeach()
string(APPEND _qrc "</qresource>\n</RCC>\n")
file(WRITE ${STAGE_DIR}/payload.qrc "${_qrc}")
# zlib, which every Qt build reads.
execute_process(
  COMMAND ${RCC} --binary --compress-algo zlib --compress 9 -o ${STAGE_DIR}/payload.rcc ${STAGE_DIR}/payload.qrc
  WORKING_DIRECTORY ${STAGE_DIR}
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "rcc failed")
endif()

get_filename_component(_out_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${_out_dir})
execute_process(COMMAND ${PACKER} ${STAGE_DIR}/Setup-stub ${STAGE_DIR}/payload.rcc ${OUTPUT} RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "packing ${OUTPUT} failed")
endif()
