# Compiler settings shared by every target of the project.

add_compile_options(-Wall -Wextra)

# System texts are written as UTF-8 in the sources and must be Windows-1251 in the binaries.
# clang has no -fexec-charset=CP1251, so the fuzz build keeps UTF-8 bytes (the log texts do
# not matter there).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-finput-charset=UTF-8>
                      $<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=CP1251>)
  set(QYX_HAS_CP1251 ON)
else()
  set(QYX_HAS_CP1251 OFF)
endif()

if(WIN32)
  # Keep Win32 headers lean and free of min/max macros wherever they are included.
  add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)
  # The programs must not need the mingw runtime DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

if(QYX_SANITIZE)
  # GCC's "undefined" leaves out floats turned into integers out of range.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
endif()

if(QYX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The shipped programs (the screensaver and the launcher) and everything they are made of are
# built optimised in the windows configuration, once: the test programs link the same objects
# and keep their own code unoptimised; the sanitizer and fuzz builds stay unoptimised.
if(WIN32 AND NOT QYX_SANITIZE AND NOT QYX_FUZZ)
  set(QYX_OPTIMISE_SHIPPED ON)
else()
  set(QYX_OPTIMISE_SHIPPED OFF)
endif()

# qyx_optimise(targets...): -O2 for code that ships.
function(qyx_optimise)
  if(QYX_OPTIMISE_SHIPPED)
    foreach(target ${ARGN})
      target_compile_options(${target} PRIVATE -O2)
    endforeach()
  endif()
endfunction()
