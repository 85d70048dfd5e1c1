# Writes OUTPUT, a C++ source that holds the built-in pictures' pixels (the
# .pixels files in PIXELS, as tools/make_artwork writes them: width, height,
# rows) as read-only arrays, each named by its file's name without the suffix.
#   cmake -DOUTPUT=<source> -DPIXELS=<file;file...> -P embed_pixels.cmake
set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS PIXELS)
  get_filename_component(name "${file}" NAME_WE)
  file(READ "${file}" hex HEX)
  set(edges "")
  foreach(at 0 8)
    string(SUBSTRING "${hex}" ${at} 8 le)
    string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" be "${le}")
    math(EXPR edge "0x${be}")
    list(APPEND edges ${edge})
  endforeach()
  list(GET edges 0 width)
  list(GET edges 1 height)
  string(SUBSTRING "${hex}" 16 -1 rows)
  string(LENGTH "${rows}" digits)
  math(EXPR expected "${width} * ${height} * 8")
  if(NOT digits EQUAL expected)
    message(FATAL_ERROR "${file}: ${width} x ${height} pixels need ${expected} hex digits, it holds ${digits}")
  endif()
  string(REGEX REPLACE "(................................................................)" "\\1\n" rows "${rows}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," rows "${rows}")
  string(APPEND arrays "alignas(16) const unsigned char pixels${index}[] = {\n${rows}};\n\n")
  string(APPEND entries "    {\"${name}\", ${width}, ${height}, pixels${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(CONFIGURE OUTPUT "${OUTPUT}" @ONLY CONTENT "// Made at build time by cmake/embed_pixels.cmake; not to be edited.

#include \"ui/built_in_pixels.h\"

namespace mozaika::ui {

namespace {

@arrays@} // namespace

const DecodedArtwork kDecodedArtwork[] = {
@entries@};
const int kDecodedArtworkCount = int(sizeof kDecodedArtwork / sizeof kDecodedArtwork[0]);

} // namespace mozaika::ui
")
