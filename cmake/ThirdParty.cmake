# libjpeg (6b API) and TinyXML.
#   host and fuzz: Debian's libjpeg62-turbo-dev; TinyXML from its source package (below)
#   windows: built for mingw from Debian's source packages into QYX_THIRDPARTY_DIR
#            (scripts/build-thirdparty.sh)
# Both end as the imported targets qyx::jpeg and qyx::tinyxml.
if(WIN32)
  # The same folder as scripts/build-thirdparty.sh uses: $VELLMORA_CACHE, else ~/.cache/vellmora.
  if(DEFINED ENV{VELLMORA_CACHE} AND NOT "$ENV{VELLMORA_CACHE}" STREQUAL "")
    set(qyx_cache "$ENV{VELLMORA_CACHE}")
  else()
    set(qyx_cache "$ENV{HOME}/.cache/vellmora")
  endif()
  set(QYX_THIRDPARTY_DIR "${qyx_cache}/mingw" CACHE PATH "mingw builds of libjpeg-turbo and TinyXML")
  if(NOT EXISTS ${QYX_THIRDPARTY_DIR}/lib/libjpeg.a OR NOT EXISTS ${QYX_THIRDPARTY_DIR}/lib/libtinyxml.a)
    message(WARNING "No mingw libjpeg/TinyXML in ${QYX_THIRDPARTY_DIR}: run scripts/build-thirdparty.sh")
  endif()
  if(EXISTS ${QYX_THIRDPARTY_DIR}/lib/libjpeg.a)
    add_library(qyx::jpeg STATIC IMPORTED GLOBAL)
    set_target_properties(qyx::jpeg PROPERTIES
      IMPORTED_LOCATION ${QYX_THIRDPARTY_DIR}/lib/libjpeg.a
      INTERFACE_INCLUDE_DIRECTORIES ${QYX_THIRDPARTY_DIR}/include)
  endif()
  if(EXISTS ${QYX_THIRDPARTY_DIR}/lib/libtinyxml.a)
    add_library(qyx::tinyxml STATIC IMPORTED GLOBAL)
    set_target_properties(qyx::tinyxml PROPERTIES
      IMPORTED_LOCATION ${QYX_THIRDPARTY_DIR}/lib/libtinyxml.a
      INTERFACE_INCLUDE_DIRECTORIES ${QYX_THIRDPARTY_DIR}/include)
  endif()
else()
  find_package(JPEG)
  if(JPEG_FOUND)
    add_library(qyx::jpeg INTERFACE IMPORTED GLOBAL)
    target_link_libraries(qyx::jpeg INTERFACE JPEG::JPEG)
  endif()
  # TinyXML from the source package the windows build uses (fetched by
  # scripts/build-thirdparty.sh), compiled with this configuration's sanitizers, so that a
  # read past the text inside the reader shows in the tests and the fuzz target; Debian's
  # library where the source is not there.
  if(DEFINED ENV{VELLMORA_CACHE} AND NOT "$ENV{VELLMORA_CACHE}" STREQUAL "")
    set(qyx_cache "$ENV{VELLMORA_CACHE}")
  else()
    set(qyx_cache "$ENV{HOME}/.cache/vellmora")
  endif()
  file(GLOB qyx_tinyxml_dirs LIST_DIRECTORIES true ${qyx_cache}/work/tinyxml-*)
  list(FILTER qyx_tinyxml_dirs EXCLUDE REGEX "\\.(log|dsc|tar\\..*)$")
  set(qyx_tinyxml_default "")
  if(qyx_tinyxml_dirs)
    list(GET qyx_tinyxml_dirs 0 qyx_tinyxml_default)
  endif()
  set(QYX_TINYXML_SOURCE_DIR "${qyx_tinyxml_default}" CACHE PATH "TinyXML source package")
  if(EXISTS ${QYX_TINYXML_SOURCE_DIR}/tinyxmlparser.cpp)
    set(qyx_tinyxml_sources tinyxml tinystr tinyxmlerror tinyxmlparser)
    list(TRANSFORM qyx_tinyxml_sources PREPEND ${QYX_TINYXML_SOURCE_DIR}/)
    list(TRANSFORM qyx_tinyxml_sources APPEND .cpp)
    add_library(qyx_tinyxml STATIC EXCLUDE_FROM_ALL ${qyx_tinyxml_sources})
    target_include_directories(qyx_tinyxml SYSTEM PUBLIC ${QYX_TINYXML_SOURCE_DIR})
    # Address checks only, as for the Vorbis decoder below.
    target_compile_options(qyx_tinyxml PRIVATE -w -O2 -fno-sanitize=undefined)
    add_library(qyx::tinyxml ALIAS qyx_tinyxml)
  else()
    message(STATUS "No TinyXML sources in ${qyx_cache}/work: Debian's libtinyxml, without the sanitizers")
    find_library(QYX_TINYXML_LIBRARY tinyxml)
    find_path(QYX_TINYXML_INCLUDE tinyxml.h)
    if(QYX_TINYXML_LIBRARY AND QYX_TINYXML_INCLUDE)
      add_library(qyx::tinyxml UNKNOWN IMPORTED GLOBAL)
      set_target_properties(qyx::tinyxml PROPERTIES
        IMPORTED_LOCATION ${QYX_TINYXML_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${QYX_TINYXML_INCLUDE})
    endif()
  endif()
endif()

# libogg and libvorbis (decoder and vorbisfile), as qyx::vorbisfile.
#   windows: built for mingw from Debian's source packages into QYX_THIRDPARTY_DIR
#   host and fuzz: the same source packages (fetched by scripts/build-thirdparty.sh --sources)
#            compiled here with the configuration's AddressSanitizer, so that a fault inside
#            the decoder on a corrupt file shows in the tests as well
if(WIN32)
  if(EXISTS ${QYX_THIRDPARTY_DIR}/lib/libvorbisfile.a)
    add_library(qyx::vorbisfile INTERFACE IMPORTED GLOBAL)
    target_link_libraries(qyx::vorbisfile INTERFACE
      ${QYX_THIRDPARTY_DIR}/lib/libvorbisfile.a ${QYX_THIRDPARTY_DIR}/lib/libvorbis.a
      ${QYX_THIRDPARTY_DIR}/lib/libogg.a)
    target_include_directories(qyx::vorbisfile INTERFACE ${QYX_THIRDPARTY_DIR}/include)
  else()
    message(WARNING "No mingw libogg/libvorbis in ${QYX_THIRDPARTY_DIR}: run scripts/build-thirdparty.sh")
  endif()
else()
  if(DEFINED ENV{VELLMORA_CACHE} AND NOT "$ENV{VELLMORA_CACHE}" STREQUAL "")
    set(qyx_cache "$ENV{VELLMORA_CACHE}")
  else()
    set(qyx_cache "$ENV{HOME}/.cache/vellmora")
  endif()
  if(NOT EXISTS "${QYX_OGG_SOURCE_DIR}/src/framing.c")
    file(GLOB qyx_ogg_dirs LIST_DIRECTORIES true ${qyx_cache}/work/libogg-*/src)
    if(NOT qyx_ogg_dirs)
      # A first configure on a new machine: fetch the source packages now.
      execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/build-thirdparty.sh --sources)
    endif()
  endif()
  file(GLOB qyx_ogg_dirs LIST_DIRECTORIES true ${qyx_cache}/work/libogg-*)
  file(GLOB qyx_vorbis_dirs LIST_DIRECTORIES true ${qyx_cache}/work/libvorbis-*)
  list(FILTER qyx_ogg_dirs EXCLUDE REGEX "\\.(log|dsc|tar\\..*)$")
  list(FILTER qyx_vorbis_dirs EXCLUDE REGEX "\\.(log|dsc|tar\\..*)$")
  set(qyx_ogg_default "")
  set(qyx_vorbis_default "")
  if(qyx_ogg_dirs AND qyx_vorbis_dirs)
    list(GET qyx_ogg_dirs 0 qyx_ogg_default)
    list(GET qyx_vorbis_dirs 0 qyx_vorbis_default)
  endif()
  set(QYX_OGG_SOURCE_DIR "${qyx_ogg_default}" CACHE PATH "libogg source package")
  set(QYX_VORBIS_SOURCE_DIR "${qyx_vorbis_default}" CACHE PATH "libvorbis source package")
  if(NOT EXISTS ${QYX_OGG_SOURCE_DIR}/src/framing.c OR NOT EXISTS ${QYX_VORBIS_SOURCE_DIR}/lib/vorbisfile.c)
    message(FATAL_ERROR "No libogg/libvorbis sources in ${qyx_cache}/work: run scripts/build-thirdparty.sh --sources")
  endif()
  set(qyx_vorbis_include ${CMAKE_BINARY_DIR}/thirdparty/include)
  file(WRITE ${qyx_vorbis_include}/ogg/config_types.h
    "#ifndef __CONFIG_TYPES_H__\n#define __CONFIG_TYPES_H__\n#include <stdint.h>\n"
    "typedef int16_t ogg_int16_t;\ntypedef uint16_t ogg_uint16_t;\n"
    "typedef int32_t ogg_int32_t;\ntypedef uint32_t ogg_uint32_t;\n"
    "typedef int64_t ogg_int64_t;\ntypedef uint64_t ogg_uint64_t;\n#endif\n")
  set(qyx_vorbis_sources mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1
    floor0 res0 mapping0 registry codebook sharedbook lookup bitrate vorbisfile)
  list(TRANSFORM qyx_vorbis_sources PREPEND ${QYX_VORBIS_SOURCE_DIR}/lib/)
  list(TRANSFORM qyx_vorbis_sources APPEND .c)
  add_library(qyx_vorbisfile STATIC EXCLUDE_FROM_ALL
    ${QYX_OGG_SOURCE_DIR}/src/bitwise.c ${QYX_OGG_SOURCE_DIR}/src/framing.c ${qyx_vorbis_sources})
  target_include_directories(qyx_vorbisfile SYSTEM PUBLIC
    ${qyx_vorbis_include} ${QYX_OGG_SOURCE_DIR}/include ${QYX_VORBIS_SOURCE_DIR}/include)
  target_include_directories(qyx_vorbisfile PRIVATE ${QYX_VORBIS_SOURCE_DIR}/lib)
  # Their own code, not ours: no warnings, and address checks only (their integer idioms
  # are not our undefined-behaviour findings).
  target_compile_options(qyx_vorbisfile PRIVATE -w -O2 -fno-sanitize=undefined)
  target_link_libraries(qyx_vorbisfile PUBLIC m)
  add_library(qyx::vorbisfile ALIAS qyx_vorbisfile)
endif()
