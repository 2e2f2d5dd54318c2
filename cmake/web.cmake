# The browser build: emscripten's toolchain, with the C libraries scripts/web-deps.sh built from
# Debian's sources into one sysroot, and the header-only libraries copied there from Debian's headers.
set(SORTIE_WEB_SYSROOT "${PROJECT_SOURCE_DIR}/build/web-deps/sysroot"
    CACHE PATH "Where scripts/web-deps.sh put the libraries built for the browser")
if(NOT DEFINED ENV{EM_CACHE})
  message(FATAL_ERROR "The web preset needs the environment of scripts/web-env.sh: run scripts/web.sh, "
                      "or `source scripts/web-env.sh` first")
endif()
if(NOT EXISTS "${SORTIE_WEB_SYSROOT}/lib/libSDL2.a")
  message(FATAL_ERROR "No browser libraries in ${SORTIE_WEB_SYSROOT}: run scripts/web.sh")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${SORTIE_WEB_SYSROOT}")
list(APPEND CMAKE_PREFIX_PATH "${SORTIE_WEB_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${SORTIE_WEB_SYSROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The ads SDK runs its own thread, so every object is built for shared memory; the game throws.
add_compile_options(-pthread -fexceptions)
# The toolchain's compiler finds the coroutine types only under their experimental names
# (src/platform/web/compat/coroutine) and says so at every coroutine.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_link_options(-pthread -fexceptions)
# What the toolchain's C++ library lacks of C++20, found before its own headers.
include_directories(BEFORE "${PROJECT_SOURCE_DIR}/src/platform/web/compat")

# The page reads the font from its packaged files.
set(SORTIE_FONT_FILE "/fonts/DejaVuSans.ttf"
    CACHE FILEPATH "The TrueType font the window draws its texts with")
set(SORTIE_WEB_FONT_SOURCE "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    CACHE FILEPATH "The font file packaged for the page")

function(sortie_web_header_library target)
  add_library(${target} INTERFACE IMPORTED)
  target_include_directories(${target} SYSTEM INTERFACE "${SORTIE_WEB_SYSROOT}/include")
  target_compile_definitions(${target} INTERFACE ${ARGN})
endfunction()
sortie_web_header_library(nlohmann_json::nlohmann_json)
sortie_web_header_library(CLI11::CLI11)
sortie_web_header_library(spdlog::spdlog SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)

function(sortie_web_static_library target file)
  add_library(${target} STATIC IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${SORTIE_WEB_SYSROOT}/lib/${file}")
  target_include_directories(${target} SYSTEM INTERFACE "${SORTIE_WEB_SYSROOT}/include")
endfunction()
sortie_web_static_library(SQLite::SQLite3 libsqlite3.a)
sortie_web_static_library(sortie_web::nettle libnettle.a)

set(SORTIE_WEB_DIR "${PROJECT_SOURCE_DIR}/src/platform/web")

# Links `target` as a page in `dir`: index.html (our own shell), its script, the WebAssembly, the
# packaged content and font.
function(sortie_web_link target dir)
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/*)
  list(FILTER content_files EXCLUDE REGEX "(\\.py|/content/desktop/.*)$")
  set(page_files ${SORTIE_WEB_DIR}/shell.html ${SORTIE_WEB_DIR}/pre.js ${SORTIE_WEB_DIR}/library.js
                 ${content_files})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${dir}"
    LINK_DEPENDS "${page_files}")
  target_link_options(${target} PRIVATE
    # Threads start only from the pool made before the game runs: a new one would wait for the
    # page's next turn, which a thread joined at once never gives it. The pool holds the ads SDK's,
    # the music's, three that draw the art, and one spare; past that a thread is refused (and the
    # work done without it) instead of hanging the page.
    -sUSE_PTHREADS=1 -sPTHREAD_POOL_SIZE=6 -sPTHREAD_POOL_SIZE_STRICT=2
    # 128 MiB holds the game several times over; growth stays allowed so a bigger scene cannot abort
    # the page (the script side reads memory a little slower for it, which the toolchain warns of).
    -sINITIAL_MEMORY=134217728 -sALLOW_MEMORY_GROWTH=1 -Wno-pthreads-mem-growth
    -sDISABLE_EXCEPTION_CATCHING=0 -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1
    -sMINIFY_HTML=0 -sENVIRONMENT=web,worker -lidbfs.js
    # SDL's sound code calls this runtime helper from its inline script.
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[sortie_runtime_helpers]
    "SHELL:--shell-file ${SORTIE_WEB_DIR}/shell.html"
    "SHELL:--pre-js ${SORTIE_WEB_DIR}/pre.js"
    "SHELL:--js-library ${SORTIE_WEB_DIR}/library.js"
    # All of content/ (scenes, and whatever pictures or sounds join them), not its generators nor
    # the desktop's menu entry, where an installed game keeps it (pre.js names the program).
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/usr/share/sortie" "SHELL:--exclude-file *.py"
    "SHELL:--exclude-file */content/desktop/*"
    "SHELL:--preload-file ${SORTIE_WEB_FONT_SOURCE}@${SORTIE_FONT_FILE}")
  # The game's icon is the page's.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/content/desktop/sortie.svg ${dir}/icon.svg)
endfunction()

# `target` as the players' page in <build>/page, and the same program with the browser test's
# probe (tests/web) linked in as `target`-probe, in <build>/probe-page: the test reads the screen
# through it, and the players' page carries no such thing.
function(sortie_web_page target)
  sortie_web_link(${target} "${CMAKE_BINARY_DIR}/page")
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  list(TRANSFORM sources PREPEND "${source_dir}/")
  get_target_property(libraries ${target} LINK_LIBRARIES)
  add_executable(${target}-probe ${sources} ${PROJECT_SOURCE_DIR}/tests/web/page_probe.cpp)
  target_link_libraries(${target}-probe PRIVATE ${libraries} sortie_client sortie_core sortie_kits
                                                sortie_ads sortie_engine sortie_storage sortie_device)
  sortie_web_link(${target}-probe "${CMAKE_BINARY_DIR}/probe-page")
  add_dependencies(${target} ${target}-probe)
endfunction()
