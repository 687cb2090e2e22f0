# The Python interpreter of the outside references (shapely, ezdxf, networkx, numpy) that tests
# and benchmarks run. Debian's /usr/bin/python3 comes first: another python3 earlier on
# PATH (pyenv, a virtual environment) usually lacks the Debian modules. Tests learn the
# interpreter through the ZORV_PYTHON define and check each module they use when they
# run, so a missing module skips (or, under CI, fails) only the tests that need it.
include_guard(GLOBAL)

set(ZORV_PYTHON_MODULES shapely ezdxf networkx numpy)

find_program(ZORV_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH
  DOC "Python interpreter with the modules of the outside references")
if(NOT ZORV_PYTHON)
  find_program(ZORV_PYTHON NAMES python3)
endif()

if(NOT ZORV_PYTHON)
  message(WARNING "No python3 found: the tests that use Python references will skip")
  set(ZORV_PYTHON "")
else()
  set(missing "")
  foreach(module IN LISTS ZORV_PYTHON_MODULES)
    execute_process(COMMAND ${ZORV_PYTHON} -c "import ${module}"
      RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(NOT result EQUAL 0)
      list(APPEND missing ${module})
    endif()
  endforeach()
  list(JOIN missing ", " missingText)
  list(JOIN ZORV_PYTHON_MODULES ", " modulesText)
  if(missing)
    message(WARNING "${ZORV_PYTHON} cannot import ${missingText} (scripts/install-deps.sh installs them); "
      "the tests that need them will skip, or fail under CI")
  else()
    message(STATUS "Python references: ${ZORV_PYTHON} (${modulesText})")
  endif()
endif()
