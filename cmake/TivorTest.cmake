# SPDX-License-Identifier: MIT
# How a test program is made and run, wherever its room keeps it: tivor_test(NAME [SOURCES...])
# builds NAME from NAME.cpp in the calling folder, linked with the test fixture (a real
# dictionary file in a temporary folder), and runs it under CTest without a display.

# Each test runs with a home of its own: the windows keep their settings (tivor.ini) and Qt
# its folders for tests under the home, and two tests run at once must not change each
# other's settings, nor remove them under the other.
function(tivor_test_environment test)
    set(home ${CMAKE_CURRENT_BINARY_DIR}/home/${test})
    file(MAKE_DIRECTORY ${home})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "HOME=${home};${ARGN}")
endfunction()

function(tivor_test name)
    add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp ${ARGN})
    target_link_libraries(${name} PRIVATE tivor_testfixture)
    add_test(NAME ${name} COMMAND ${name})
    tivor_test_environment(${name} "QT_QPA_PLATFORM=offscreen")
endfunction()


# What changes with the scale, at the scales desktops offer (100 % is the plain run).
function(tivor_scaled_test name)
    foreach(percent 125 150 200)
        math(EXPR whole "${percent} / 100")
        math(EXPR part "${percent} % 100")
        add_test(NAME ${name}_${percent} COMMAND ${name} ${ARGN})
        tivor_test_environment(${name}_${percent}
                               "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${whole}.${part}")
    endforeach()
endfunction()
