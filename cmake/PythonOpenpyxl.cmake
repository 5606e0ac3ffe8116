# TOLVAR_PYTHON_OPENPYXL: a python3 that can import openpyxl (Debian's python3-openpyxl),
# for the workbook fixtures and the reader benchmark. The first python3 on PATH may be
# another installation without it, so each candidate is tried.
include_guard(GLOBAL)
function(tolvar_python_has_openpyxl result candidate)
  execute_process(COMMAND ${candidate} -c "import openpyxl"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
find_program(TOLVAR_PYTHON_OPENPYXL NAMES python3 NAMES_PER_DIR
  VALIDATOR tolvar_python_has_openpyxl REQUIRED)
