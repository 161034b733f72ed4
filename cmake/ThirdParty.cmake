# libjpeg (6b API) and TinyXML.
#   host and fuzz: Debian's libjpeg62-turbo-dev and libtinyxml-dev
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
  find_library(QYX_TINYXML_LIBRARY tinyxml)
  find_path(QYX_TINYXML_INCLUDE tinyxml.h)
  if(QYX_TINYXML_LIBRARY AND QYX_TINYXML_INCLUDE)
    add_library(qyx::tinyxml UNKNOWN IMPORTED GLOBAL)
    set_target_properties(qyx::tinyxml PROPERTIES
      IMPORTED_LOCATION ${QYX_TINYXML_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${QYX_TINYXML_INCLUDE})
  endif()
endif()
