# Reports the layout of VT3.COM's memory block and fails when the program
# does not fit. What counts as "program, constants and data" is everything
# from offset 100h to the end of the cleared data (code, constants,
# initialised and cleared data), which may not exceed 32,160 bytes: with the
# 256-byte PSP, the 13,920-byte load area and the 1,536-byte stack that
# fills the 47,872-byte block exactly.
execute_process(COMMAND nm ${ELF} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read the symbols of ${ELF}")
endif()
foreach(name ImageEnd BssEnd LoadAreaStart LoadAreaEnd)
  string(REGEX MATCH "([0-9a-f]+) [A-Za-z] ${name}\n" found "${symbols}")
  if(NOT found)
    message(FATAL_ERROR "no symbol ${name} in ${ELF}")
  endif()
  math(EXPR ${name} "0x${CMAKE_MATCH_1}")
endforeach()
file(SIZE ${COM} file_bytes)
math(EXPR program_bytes "${BssEnd} - 256")
math(EXPR load_area_bytes "${LoadAreaEnd} - ${LoadAreaStart}")
math(EXPR used_bytes "${LoadAreaEnd} + 1536")
message("VT3.COM: ${file_bytes} bytes; program, constants and data with the cleared data: "
        "${program_bytes} of 32160 bytes; load area ${load_area_bytes} bytes; "
        "block used ${used_bytes} of 47872 bytes")
if(program_bytes GREATER 32160)
  message(FATAL_ERROR "program, constants and data take ${program_bytes} bytes, more than 32160")
endif()
if(NOT load_area_bytes EQUAL 13920)
  message(FATAL_ERROR "the load area is ${load_area_bytes} bytes, not 13920")
endif()
