# Writes the assembler file that carries the page's blob (see
# embedded_assets.S.in), run by the build each time the blob is packed.
# The blob's SHA-256 is written into the file, so that the file's text
# changes with the blob: a compiler cache that keys on the text (the
# .incbin'd blob is not part of it) never hands back an object holding
# an older page.
#
#   cmake -DBLOB=... -DTEMPLATE=... -DOUT=... -P write_embedded_assets_asm.cmake
file(SHA256 "${BLOB}" SONDREL_ASSET_BLOB_SHA256)
set(SONDREL_ASSET_BLOB "${BLOB}")
configure_file("${TEMPLATE}" "${OUT}" @ONLY)
