# libjpeg (6b API) and TinyXML.
#   host and fuzz: Debian's libjpeg62-turbo-dev and libtinyxml-dev
#   windows: built for mingw from Debian's source packages into QYX_THIRDPARTY_DIR
#            (scripts/build-thirdparty.sh)
# Both end as the imported targets qyx::jpeg and qyx::tinyxml.
if(WIN32)
  set(QYX_THIRDPARTY_DIR "$ENV{HOME}/.cache/vellmora/mingw" CACHE PATH "mingw builds of libjpeg-turbo and TinyXML")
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
