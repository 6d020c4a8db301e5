# The web build (`make web`): the desktop's layers compiled by emscripten, on the libraries of
# scripts/build-web-deps, under the same target names the desktop build finds on Debian.
# irontap_web_page() then links the page's program and lays out the site in build-web/.

set(IRONTAP_WEB_DEPS "${CMAKE_SOURCE_DIR}/build-web-deps/prefix" CACHE PATH "prefix made by scripts/build-web-deps")
set(IRONTAP_WEB_SITE "${CMAKE_SOURCE_DIR}/build-web" CACHE PATH "where the page and its files go")
if(NOT EXISTS "${IRONTAP_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in ${IRONTAP_WEB_DEPS}: run scripts/build-web-deps first")
endif()

# Symmetric transfer between routines needs wasm tail calls (Chromium 112, Firefox 121, Safari 18.2);
# exceptions work as on the desktop only with wasm exceptions.
set(IRONTAP_WEB_FLAGS -fwasm-exceptions -mtail-call)
# The coroutine types come from std::experimental (compat/coroutine), which clang 14 frowns on.
add_compile_options(${IRONTAP_WEB_FLAGS} -Wno-deprecated-experimental-coroutine)
add_link_options(${IRONTAP_WEB_FLAGS})
# What the browser's C++ library lacks (compat/: <coroutine>, float to_chars), then the header-only libraries, one folder each.
include_directories(BEFORE SYSTEM "${CMAKE_CURRENT_LIST_DIR}/compat")
include_directories(SYSTEM "${IRONTAP_WEB_DEPS}/include")
# The renderer speaks OpenGL ES 3.0, which is WebGL 2.
set(IRONTAP_GLES ON CACHE BOOL "" FORCE)

find_package(SDL2 CONFIG REQUIRED PATHS "${IRONTAP_WEB_DEPS}/lib/cmake/SDL2" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

foreach(t nlohmann_json::nlohmann_json glm::glm CLI11::CLI11 Threads::Threads PkgConfig::HTTPLIB spdlog::spdlog)
  add_library(${t} INTERFACE IMPORTED)
endforeach()
# Debian's spdlog takes fmt from outside; on the web both are header-only.
set_target_properties(spdlog::spdlog PROPERTIES INTERFACE_COMPILE_DEFINITIONS "FMT_HEADER_ONLY;SPDLOG_FMT_EXTERNAL")

set(BULLET_INCLUDE_DIRS "${IRONTAP_WEB_DEPS}/include/bullet")
set(BULLET_LIBRARIES)
foreach(l BulletDynamics BulletCollision LinearMath)
  list(APPEND BULLET_LIBRARIES "${IRONTAP_WEB_DEPS}/lib/lib${l}.a")
endforeach()

# Debian's stb is a compiled library; on the web its code is compiled here.
add_library(irontap_web_stb STATIC "${CMAKE_CURRENT_LIST_DIR}/stb.cpp")
target_include_directories(irontap_web_stb SYSTEM PUBLIC "${IRONTAP_WEB_DEPS}/include/stb")
add_library(PkgConfig::STB INTERFACE IMPORTED)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_LINK_LIBRARIES irontap_web_stb)

function(irontap_web_page)
  set(dir "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  file(GLOB web_src CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(REMOVE_ITEM web_src "${dir}/stb.cpp")
  add_executable(irontap_web ${web_src})
  target_link_libraries(irontap_web PRIVATE irontap_front)
  # Linked beside the objects; make-site.mjs copies the files into the site under hashed names.
  set(out "${CMAKE_CURRENT_BINARY_DIR}/web-out")
  set_target_properties(irontap_web PROPERTIES OUTPUT_NAME irontap SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY "${out}")
  set(font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
  # The page's font holds only what the glyph atlas bakes (render/font.h), cut by fonttools.
  file(STRINGS "${CMAKE_SOURCE_DIR}/render/font.h" font_consts REGEX "constexpr int (FIRST_CHAR|CHAR_COUNT) = ")
  string(REGEX MATCH "FIRST_CHAR = ([0-9]+)" _ "${font_consts}")
  set(first_char ${CMAKE_MATCH_1})
  string(REGEX MATCH "CHAR_COUNT = ([0-9]+)" _ "${font_consts}")
  math(EXPR last_char "${first_char} + ${CMAKE_MATCH_1} - 1")
  math(EXPR first_hex "${first_char}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR last_hex "${last_char}" OUTPUT_FORMAT HEXADECIMAL)
  string(REPLACE "0x" "" first_hex "${first_hex}")  # pyftsubset takes bare hexadecimal
  string(REPLACE "0x" "" last_hex "${last_hex}")
  find_program(PYFTSUBSET pyftsubset REQUIRED)
  set(cut_font "${CMAKE_CURRENT_BINARY_DIR}/web-font/DejaVuSans-Bold.ttf")
  add_custom_command(OUTPUT "${cut_font}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/web-font"
    COMMAND "${PYFTSUBSET}" "${font}" "--unicodes=${first_hex}-${last_hex}" --no-hinting --drop-tables+=FFTM
            "--output-file=${cut_font}"
    DEPENDS "${font}" "${CMAKE_SOURCE_DIR}/render/font.h"
    COMMENT "the web's font: characters ${first_char} to ${last_char}"
    VERBATIM)
  add_custom_target(irontap_web_font DEPENDS "${cut_font}")
  add_dependencies(irontap_web irontap_web_font)
  set_property(TARGET irontap_web APPEND PROPERTY LINK_DEPENDS "${cut_font}")
  target_link_options(irontap_web PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=1
    -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sFETCH=1 -sFETCH_SUPPORT_INDEXEDDB=0 -lidbfs.js
    "-sEXPORTED_FUNCTIONS=_main,_irontap_dump,_irontap_locate,_irontap_stats,_irontap_clipboard_text,_irontap_clipboard_refused,_irontap_may_keep_storage,_irontap_storage_answer,_irontap_focus,_irontap_crash,_irontap_save,_irontap_recording,_irontap_replay,_irontap_replay_result,_malloc"
    "-sEXPORTED_RUNTIME_METHODS=ccall"
    # SDL's own audio back-end for the page calls two of emscripten's library functions; named in
    # a file, since their names begin with a dollar sign.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${dir}/page/library_funcs.json"
    "--preload-file=${cut_font}@${font}"
    "--pre-js=${dir}/page/pre.js" "--pre-js=${dir}/page/layer.js")
  set_property(TARGET irontap_web APPEND PROPERTY LINK_DEPENDS "${dir}/page/pre.js" "${dir}/page/layer.js"
    "${dir}/page/library_funcs.json")
  # The page, its manifest and icons, and the service worker stamped with this build's files: laid
  # out again whenever the program or a file of the page changes (make web builds irontap_site).
  file(GLOB page_files CONFIGURE_DEPENDS "${dir}/page/*")
  add_custom_command(OUTPUT "${IRONTAP_WEB_SITE}/sw.js" "${IRONTAP_WEB_SITE}/index.html"
    COMMAND node "${dir}/page/make-site.mjs" "${dir}/page" "${CMAKE_SOURCE_DIR}/app/settings.json"
            "${out}" "${IRONTAP_WEB_SITE}"
    DEPENDS irontap_web ${page_files} "${CMAKE_SOURCE_DIR}/app/settings.json"
    VERBATIM)
  add_custom_target(irontap_site ALL DEPENDS "${IRONTAP_WEB_SITE}/sw.js")
endfunction()
