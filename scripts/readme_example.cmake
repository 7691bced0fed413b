# Writes README.md's C++ example, its one fenced block marked cpp, to OUT for the build to
# compile and the tests to run, so that the example stays true of the library. A #line
# directive makes the compiler name README.md's own lines. A README with no such block, or
# with more than one, or one left open, fails the build.
#
#   cmake -DREADME=README.md -DOUT=readme_example.cpp -P scripts/readme_example.cmake
set(fence "\n```cpp\n")
file(READ "${README}" text)
string(REGEX MATCHALL "\n```cpp\n" opens "${text}")
list(LENGTH opens count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${README}: ${count} fenced cpp blocks, where the build compiles exactly one")
endif()
string(FIND "${text}" "${fence}" at)
string(LENGTH "${fence}" fenceLength)
math(EXPR from "${at} + ${fenceLength}")
string(SUBSTRING "${text}" 0 ${from} before)
string(SUBSTRING "${text}" ${from} -1 rest)
string(FIND "${rest}" "\n```" end)
if(end LESS 0)
  message(FATAL_ERROR "${README}: the cpp block is not closed")
endif()
string(SUBSTRING "${rest}" 0 ${end} code)
string(REGEX MATCHALL "\n" breaks "${before}")
list(LENGTH breaks line)
math(EXPR line "${line} + 1")
file(WRITE "${OUT}" "#line ${line} \"${README}\"\n${code}\n")
