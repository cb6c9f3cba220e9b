# The warnings the project's own targets are built with, for the compilers that know them;
# libraries built with the project, such as GoogleTest from its sources, keep their own.
function(korvalen_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(KORVALEN_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # The instrumentation misleads g++'s flow-based warnings into false reports (in
      # std::regex and around a replaced operator new); the normal build keeps them.
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized -Wno-mismatched-new-delete)
    endif()
  elseif(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  endif()
endfunction()
