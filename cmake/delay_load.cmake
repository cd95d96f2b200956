# Import libraries that load their DLL on the first call into it, not at
# every start: a session or a preview calls none of these before its first
# paint, and loading them with the libraries behind them (COM, the shell,
# the imaging component, common controls, Uniscribe) made that paint a fifth
# later. Each DLL's .def in delay_load/ lists the functions the programs
# call. Uniscribe comes from usp10.dll this way, as Windows before 10 has it:
# the toolchain's gdi32 import library also offers its functions, which only
# the gdi32.dll of Windows 10 and later exports.
#   tovik_delay_load(TARGET DLL...)   links TARGET with those libraries, first
function(tovik_delay_load target)
  foreach(dll IN LISTS ARGN)
    set(def ${CMAKE_SOURCE_DIR}/cmake/delay_load/${dll}.def)
    set(lib ${CMAKE_BINARY_DIR}/delay_load/lib${dll}_delay.a)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
    if(NOT EXISTS ${lib} OR ${def} IS_NEWER_THAN ${lib})
      file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/delay_load)
      execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib ${lib}
                      RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "dlltool could not make ${lib}")
      endif()
    endif()
    target_link_libraries(${target} PUBLIC ${lib})
  endforeach()
endfunction()
