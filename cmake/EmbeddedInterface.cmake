# The embedded interface and the application context. Neither links GTK, so
# the sanitizer tree builds and tests them too.
#
#   sondrel_pack_assets  build-time tool: dist/ -> one blob of Brotli streams
#                        plus a C++ index (tools/pack_assets.cpp)
#   sondrel_assets       the asset map, its lookup and the page serving rules,
#                        with the blob embedded by an assembler .incbin
#   sondrel_app_context  the application configuration and build_context()
pkg_check_modules(BROTLI_ENC REQUIRED IMPORTED_TARGET libbrotlienc)
pkg_check_modules(BROTLI_DEC REQUIRED IMPORTED_TARGET libbrotlidec)

add_executable(sondrel_pack_assets ${CMAKE_SOURCE_DIR}/tools/pack_assets.cpp)
target_link_libraries(sondrel_pack_assets PRIVATE PkgConfig::BROTLI_ENC)
sondrel_warnings(sondrel_pack_assets)

set(SONDREL_DIST_DIR ${CMAKE_SOURCE_DIR}/dist)
set(SONDREL_EMBED_DIR ${CMAKE_BINARY_DIR}/embedded_assets)
set(SONDREL_ASSET_BLOB ${SONDREL_EMBED_DIR}/assets.blob)
set(SONDREL_ASSET_INDEX ${SONDREL_EMBED_DIR}/embedded_asset_index.cpp)
set(SONDREL_ASSET_ASM ${SONDREL_EMBED_DIR}/embedded_assets.S)
file(MAKE_DIRECTORY ${SONDREL_EMBED_DIR})

# Re-packed whenever a file of the page changes, appears or goes.
file(GLOB_RECURSE SONDREL_DIST_FILES CONFIGURE_DEPENDS ${SONDREL_DIST_DIR}/*)
add_custom_command(
  OUTPUT ${SONDREL_ASSET_BLOB} ${SONDREL_ASSET_INDEX}
  COMMAND sondrel_pack_assets ${SONDREL_DIST_DIR} ${SONDREL_ASSET_BLOB} ${SONDREL_ASSET_INDEX}
  DEPENDS sondrel_pack_assets ${SONDREL_DIST_FILES}
  COMMENT "Compressing the page into the embedded asset blob"
  VERBATIM)
configure_file(${CMAKE_SOURCE_DIR}/cmake/embedded_assets.S.in ${SONDREL_ASSET_ASM} @ONLY)
# The assembler reads the blob itself, so its object depends on it.
set_source_files_properties(${SONDREL_ASSET_ASM} PROPERTIES OBJECT_DEPENDS ${SONDREL_ASSET_BLOB})

add_library(sondrel_assets STATIC
  ${CMAKE_SOURCE_DIR}/app/src/lib/asset_map.cpp
  ${CMAKE_SOURCE_DIR}/app/src/lib/embedded_assets.cpp
  ${CMAKE_SOURCE_DIR}/app/src/lib/asset_serving.cpp
  ${SONDREL_ASSET_INDEX}
  ${SONDREL_ASSET_ASM})
target_include_directories(sondrel_assets PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(sondrel_assets PUBLIC ais_core PRIVATE PkgConfig::BROTLI_DEC)
sondrel_warnings(sondrel_assets)

add_library(sondrel_app_context STATIC
  ${CMAKE_SOURCE_DIR}/app/src/lib/app_context.cpp
  ${CMAKE_SOURCE_DIR}/app/src/lib/default_window_icon.cpp)
target_include_directories(sondrel_app_context PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(sondrel_app_context PUBLIC sondrel_assets)
sondrel_warnings(sondrel_app_context)
