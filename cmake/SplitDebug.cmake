# Windows programs keep their debug information in a file beside them (NAME.debug, which gdb
# finds through the link that objcopy leaves in the program). Under Wine a MinGW image's debug
# sections count in the working set of every process that loads it: the program took 36 MB with
# them and 3.4 MB without.
function(veskar_split_debug target)
  if(NOT MINGW OR NOT CMAKE_OBJCOPY)
    return()
  endif()
  set(file $<TARGET_FILE_NAME:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${file}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=${file}.debug ${file}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
