# How every test gets its CTest labels: rules of a regular expression over test names and the labels a
# matching test takes (lumivane_label_rule, called in tests/CMakeLists.txt, the one table of them). A test
# takes the labels of every rule that matches its name, so a rule can name a kind and another a platform.
# GoogleTest's cases are only listed at build time (or when ctest starts in a cross build), so the rules
# are written into a script that ctest reads after those lists (lumivane_apply_label_rules); the tests
# added by add_test get theirs at configure time from the same rules.

# lumivane_label_rule(REGEX LABEL...): every test whose name matches REGEX carries LABEL...
function(lumivane_label_rule regex)
  string(REPLACE ";" "," labels "${ARGN}")
  set_property(GLOBAL APPEND PROPERTY LUMIVANE_LABEL_REGEXES "${regex}")
  set_property(GLOBAL APPEND PROPERTY LUMIVANE_LABEL_SETS "${labels}")
endfunction()

# The GoogleTest programs whose cases the rules label (lumivane_test and lumivane_windows_test add theirs).
function(lumivane_labelled_program target)
  set_property(GLOBAL APPEND PROPERTY LUMIVANE_LABELLED_PROGRAMS ${target})
endfunction()

# lumivane_labels_of(NAME OUT): the labels of the rules that match NAME, and the kind check's own label
# when it has not exactly one kind. Used at configure time and again inside the script ctest reads, where
# the rules come in as LUMIVANE_LABEL_REGEXES and LUMIVANE_LABEL_SETS.
function(lumivane_labels_of name out)
  set(labels "")
  list(LENGTH LUMIVANE_LABEL_REGEXES count)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      list(GET LUMIVANE_LABEL_REGEXES ${i} regex)
      if(name MATCHES "${regex}")
        list(GET LUMIVANE_LABEL_SETS ${i} set)
        string(REPLACE "," ";" set "${set}")
        list(APPEND labels ${set})
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES labels)
  set(kinds ${labels})
  list(FILTER kinds INCLUDE REGEX "^(unit|e2e|slow)$")
  list(LENGTH kinds kind_count)
  if(NOT kind_count EQUAL 1)
    list(APPEND labels not-exactly-one-kind)
  endif()
  set(${out} "${labels}" PARENT_SCOPE)
endfunction()

# Writes the script that labels the listed GoogleTest cases and labels the add_test tests of this
# directory; call it once, after every test is defined.
function(lumivane_apply_label_rules)
  get_property(regexes GLOBAL PROPERTY LUMIVANE_LABEL_REGEXES)
  get_property(sets GLOBAL PROPERTY LUMIVANE_LABEL_SETS)
  get_property(programs GLOBAL PROPERTY LUMIVANE_LABELLED_PROGRAMS)
  set(LUMIVANE_LABEL_REGEXES "${regexes}")
  set(LUMIVANE_LABEL_SETS "${sets}")
  get_property(plain_tests DIRECTORY PROPERTY TESTS)
  foreach(test_name IN LISTS plain_tests)
    lumivane_labels_of("${test_name}" labels)
    set_tests_properties("${test_name}" PROPERTIES LABELS "${labels}")
  endforeach()
  string(REPLACE ";" "_TESTS " program_lists "${programs}")
  set(script "include([==[${CMAKE_CURRENT_FUNCTION_LIST_FILE}]==])
set(LUMIVANE_LABEL_REGEXES [==[${regexes}]==])
set(LUMIVANE_LABEL_SETS [==[${sets}]==])
foreach(test_name IN LISTS ${program_lists}_TESTS)
  lumivane_labels_of(\"\${test_name}\" labels)
  set_tests_properties(\"\${test_name}\" PROPERTIES LABELS \"\${labels}\")
endforeach()
")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/ctest-labels.cmake)
  file(GENERATE OUTPUT ${file} CONTENT "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
